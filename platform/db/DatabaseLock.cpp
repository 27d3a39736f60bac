#include "platform/db/DB.h"
#include "platform/sys/Files.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const QString TDatabaseLock::FileName = QStringLiteral(".brenwick-lock");

namespace
{

// Why the lock file could not be used, with the system's reason: starting without the lock would let a
// second copy write the same tables unnoticed.
EDatabaseError Unusable(const QString& folder, const QString& file, const char* failed, int error)
{
    return EDatabaseError(
        QStringLiteral("Brenwick cannot tell whether another copy is using the database "
                       "in\r\n%1\r\n\r\nIts lock file\r\n%2\r\n%3: %4.\r\n\r\nGive your user "
                       "account the right to read that file, then start Brenwick again.")
            .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(file),
                 QString::fromLatin1(failed), qt_error_string(error)));
}

EDatabaseError HeldByAnotherCopy(const QString& folder)
{
    return EDatabaseError(
        QStringLiteral("Another copy of Brenwick is already using the database in\r\n%1\r\n\r\n"
                       "Only one copy at a time can work on a database: use the copy that "
                       "is already running.")
            .arg(QDir::toNativeSeparators(folder)));
}

// 0 when the lock is taken, else the system's reason (EWOULDBLOCK: another holder has it).
int LockExclusively(int fd)
{
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

void Close(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

TDatabaseLock::TDatabaseLock(const QString& folder)
{
    const QString absolute = QDir(folder).absolutePath();
    const QString file = IncludeTrailingPathDelimiter(absolute) + FileName;
    const QByteArray path = QFile::encodeName(file);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file that another user account made may refuse writing: flock() locks through a descriptor
    // open for reading just as well.
    if (m_fd < 0)
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    // No lock file and no way to make one (a read-only folder) leaves the folder's own lock below.
    if (m_fd < 0 && errno != ENOENT)
        throw Unusable(absolute, file, "cannot be opened", errno);
    if (m_fd >= 0)
    {
        const int error = LockExclusively(m_fd);
        if (error != 0)
        {
            Close(m_fd);
            if (error != EWOULDBLOCK)
                throw Unusable(absolute, file, "cannot be locked", error);
            throw HeldByAnotherCopy(absolute);
        }
    }
    // The folder itself is locked too, through a descriptor open for reading: that needs no right to write
    // and works on a read-only disk, so copies that cannot make the lock file still keep each other off,
    // and one that can make it meets one that could not. It is the folder's inode that is locked, whatever
    // path reaches it. Where the file system cannot lock a folder (some network disks), the lock file alone
    // serves; a missing folder has nothing to keep.
    m_folderFd = ::open(QFile::encodeName(absolute).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0)
        return;
    const int error = LockExclusively(m_folderFd);
    if (error == 0)
        return;
    Close(m_folderFd);
    if (error == EWOULDBLOCK)
    {
        Close(m_fd);
        throw HeldByAnotherCopy(absolute);
    }
}

TDatabaseLock::~TDatabaseLock()
{
    Close(m_folderFd);
    Close(m_fd);
}
