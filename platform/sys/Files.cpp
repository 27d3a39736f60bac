#include "platform/sys/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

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


bool ForceDirectories(const QString& path) { return QDir().mkpath(path); }

QString IncludeTrailingPathDelimiter(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString ExtractFilePath(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString ExtractFileName(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return path.mid(slash + 1);
}

QString FindFileNoCase(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (dir.exists(name) && QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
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
