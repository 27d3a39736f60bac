/*
 * Works out the program's files folder and the user's data and backup folders, each returned with
 * a trailing delimiter. A non-empty BRENWICK_HOME overrides both, and data then lives in the same
 * folder as the program files.
 */
#include "core/UFiles.h"

#include "platform/sys/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace UFiles
{

namespace
{

// An installed program lives in <prefix>/bin and its own files in <prefix>/share/brenwick; a built one has
// its files beside it.
QString InstalledFilesFolder(const QString& programFolder)
{
    // A marker file beside the executable means the files sit there; otherwise the shared folder
    // is used when it exists.
    if (QFileInfo::exists(programFolder + QStringLiteral("/Ostrel.rcc")))
        return programFolder;
    const QString shared = QDir::cleanPath(programFolder + QStringLiteral("/../share/brenwick"));
    return QFileInfo(shared).isDir() ? shared : programFolder;
}

} // namespace

QString AppPath()
{
    const QString home = qEnvironmentVariable("BRENWICK_HOME");
    QString folder;
    if (!home.isEmpty())
        folder = QDir(home).absolutePath();
    else if (QCoreApplication::instance())
        folder = InstalledFilesFolder(QCoreApplication::applicationDirPath());
    else
        folder = QDir::currentPath();
    // Trailing slashes are stripped but a bare "/" is kept, so the delimiter is added exactly
    // once.
    while (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    return IncludeTrailingPathDelimiter(folder);
}

QString DataPath()
{
    if (!qEnvironmentVariable("BRENWICK_HOME").isEmpty())
        return AppPath();
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG Base Directory rules require, and the
    // default under the home folder is used instead.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return IncludeTrailingPathDelimiter(QDir(base).absolutePath() + QStringLiteral("/Brenwick"));
}

QString BackupPath()
{
    return DataPath() + QStringLiteral("backups/");
}

} // namespace UFiles
