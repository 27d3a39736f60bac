#include "core/UFiles.h"

#include "platform/sys/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace UFiles
{

QString AppPath()
{
    const QString home = qEnvironmentVariable("BRENWICK_HOME");
    QString folder;
    if (!home.isEmpty())
        folder = QDir(home).absolutePath();
    else if (QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    else
        folder = QDir::currentPath();
    while (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    return IncludeTrailingPathDelimiter(folder);
}

QString DataPath()
{
    if (!qEnvironmentVariable("BRENWICK_HOME").isEmpty())
        return AppPath();
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return IncludeTrailingPathDelimiter(QDir(base).absolutePath() + QStringLiteral("/Brenwick"));
}

} // namespace UFiles
