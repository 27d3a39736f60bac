/*
 * Path helpers, case-blind lookups, bounded reads, size text and writes that must reach the disk.
 * Every write that changes the disk first asks SimulatedWriteError, whose two file-level counters
 * are shared by all of them, so a test can make a full disk appear at a chosen write. Failures
 * throw Exception with the system's reason and the native path. WriteFileToDisk writes the whole
 * buffer and then calls SyncToDisk before it returns.
 */
#include "platform/sys/Files.h"

#include "platform/sys/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FileExists(const QString& path)
{
    QFileInfo info(path);
    return info.exists() && info.isFile();
}

bool DirectoryExists(const QString& path)
{
    QFileInfo info(path);
    return info.exists() && info.isDir();
}

bool ForceDirectories(const QString& path)
{
    return QDir().mkpath(path);
}

QString IncludeTrailingPathDelimiter(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString ExtractFilePath(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // The trailing slash is kept: "a/b/c.txt" gives "a/b/"; a path without a slash gives an empty
    // string.
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString ExtractFileName(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // With no slash lastIndexOf gives -1, so mid(0) returns the whole path.
    return path.mid(slash + 1);
}

QString FindFileNoCase(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    // The exact name is tried first so the folder is listed only on a miss; a folder of that name
    // does not count.
    if (dir.exists(name) && QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    // Hidden is included so dot files are found; when several names differ only in case, the first
    // one listed wins.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries)
    {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return QString();
}

QStringList FindFilesNoCase(const QString& folder, const QString& mask)
{
    // The wildcard becomes an anchored pattern, so the mask must match the whole name, not part of
    // it.
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(mask),
                                     QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& entry : entries)
    {
        if (pattern.match(entry).hasMatch())
            found << dir.filePath(entry);
    }
    return found;
}

TLimitedRead ReadLimitedFile(const QString& path, qint64 limit, QByteArray& contents)
{
    contents.clear();
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return TLimitedRead::Unreadable;
    if (file.size() > limit)
        return TLimitedRead::TooLarge;
    // The size a device reports may be wrong (a pipe, a file still being written): read one byte past it.
    contents = file.read(limit + 1);
    // With a limit of 100 up to 101 bytes are read; getting all 101 means the file held more than
    // the limit.
    if (contents.size() > limit)
    {
        contents.clear();
        return TLimitedRead::TooLarge;
    }
    return TLimitedRead::Read;
}

QString FileSizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024, 0, 'f', 1);
    if (bytes < 1024LL * 1024 * 1024)
        return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(double(bytes) / (1024 * 1024 * 1024), 0, 'f', 1);
}

bool WriteWhole(QIODevice& device, QByteArrayView data)
{
    for (qsizetype written = 0; written < data.size();)
    {
        // Each write resumes after the bytes already taken; 0 or -1 ends the loop, leaving the
        // device's errorString to explain.
        const qint64 count = device.write(data.constData() + written, data.size() - written);
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

namespace
{
QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The write number set by FillDiskAtWrite at which the simulated disk fills.
int s_fullDiskAtWrite = 0; // 0: the disk is left alone
// How many writes have asked since FillDiskAtWrite, which resets it.
int s_writesCounted = 0;
} // namespace

void FillDiskAtWrite(int write)
{
    s_fullDiskAtWrite = write;
    s_writesCounted = 0;
}

int SimulatedWriteError(bool takesRoom)
{
    if (s_fullDiskAtWrite <= 0)
        return 0;
    ++s_writesCounted;
    // After FillDiskAtWrite(3), writes 1 and 2 go ahead, write 3 fails whatever it is, and from
    // write 4 on only writes that take room fail.
    if (s_writesCounted == s_fullDiskAtWrite || (takesRoom && s_writesCounted > s_fullDiskAtWrite))
        return ENOSPC;
    return 0;
}

void SyncToDisk(const QString& path)
{
    int error = SimulatedWriteError(false);
    if (!error)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        // open is tested first, so fsync never gets -1; errno is from whichever call failed.
        error = fd < 0 || ::fsync(fd) != 0 ? errno : 0;
        if (fd >= 0)
            ::close(fd);
    }
    if (error)
        throw Exception(QStringLiteral("Unable to write '%1' to the disk: %2")
                            .arg(QDir::toNativeSeparators(path), SystemReason(error)));
}

void MoveInPlace(const QString& from, const QString& to)
{
    int error = SimulatedWriteError(false);
    if (!error && std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return;
    // errno is read only when the simulated disk did not refuse, so its ENOSPC is reported as is.
    if (!error)
        error = errno;
    throw Exception(
        QStringLiteral("Unable to move '%1' to '%2': %3")
            .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), SystemReason(error)));
}

QString MakeUniqueFolder(const QString& pathTemplate)
{
    QByteArray path = QFile::encodeName(pathTemplate);
    int error = SimulatedWriteError(true);
    // mkdtemp rewrites the trailing XXXXXX in the buffer itself, so the buffer then names the
    // folder it made.
    if (!error && ::mkdtemp(path.data()))
        return QFile::decodeName(path);
    if (!error)
        error = errno;
    throw Exception(QStringLiteral("Unable to make the folder '%1': %2")
                        .arg(QDir::toNativeSeparators(pathTemplate), SystemReason(error)));
}

void MakeNewFolder(const QString& path)
{
    int error = SimulatedWriteError(true);
    if (!error && ::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
        return;
    if (!error)
        error = errno;
    throw Exception(QStringLiteral("Unable to make the folder '%1': %2")
                        .arg(QDir::toNativeSeparators(path), SystemReason(error)));
}

void WriteFileToDisk(const QString& path, QByteArrayView data)
{
    // The simulated failure comes before the open, so a file already at `path` is left untouched.
    if (const int error = SimulatedWriteError(true))
        throw Exception(QStringLiteral("Unable to write '%1': %2")
                            .arg(QDir::toNativeSeparators(path), SystemReason(error)));
    QFile file(path);
    // Unbuffered: a disk that takes only part of the data gives its reason on the next write.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
        !WriteWhole(file, data))
        throw Exception(QStringLiteral("Unable to write '%1': %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    // The file is closed before SyncToDisk, which opens the path again with a descriptor of its
    // own.
    file.close();
    SyncToDisk(path);
}
