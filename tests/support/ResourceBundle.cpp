/*
 * Builds a binary Qt resource file from strings and bitmaps held in memory: each is written to a
 * temporary folder under an alias, a .qrc lists them, and rcc compiles it to `path`.
 */
#include "ResourceBundle.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>

bool WriteResourceBundle(const QString& path, const ResourceBundleContent& content)
{
    QTemporaryDir sources;
    QString qrc = QStringLiteral("<RCC><qresource prefix=\"/\">\n");
    for (auto it = content.strings.cbegin(); it != content.strings.cend(); ++it)
    {
        // A string with key 7 goes to string7.txt and is found in the bundle as strings/7.
        const QString file = QStringLiteral("string%1.txt").arg(it.key());
        QFile out(sources.filePath(file));
        if (!out.open(QIODevice::WriteOnly) || out.write(it.value()) != it.value().size())
            return false;
        qrc += QStringLiteral("<file alias=\"strings/%1\">%2</file>\n").arg(it.key()).arg(file);
    }
    for (auto it = content.bitmaps.cbegin(); it != content.bitmaps.cend(); ++it)
    {
        const QString file = QStringLiteral("bitmap-%1.png").arg(it.key());
        if (!it.value().save(sources.filePath(file), "PNG"))
            return false;
        qrc += QStringLiteral("<file alias=\"bitmaps/%1\">%2</file>\n").arg(it.key(), file);
    }
    qrc += QStringLiteral("</qresource></RCC>\n");
    QFile qrcFile(sources.filePath(QStringLiteral("bundle.qrc")));
    if (!qrcFile.open(QIODevice::WriteOnly))
        return false;
    qrcFile.write(qrc.toUtf8());
    qrcFile.close();

    const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
    QProcess process;
    process.setWorkingDirectory(sources.path());
    // The output path is made absolute because rcc runs in the temporary folder, where a relative
    // path would land.
    process.start(rcc, {QStringLiteral("--binary"), QStringLiteral("-o"), QDir(path).absolutePath(),
                        qrcFile.fileName()});
    // The temporary folder and its files go when sources does, whether the build worked or not.
    if (!process.waitForFinished() || process.exitCode() != 0)
    {
        qWarning("rcc failed: %s", process.readAllStandardError().constData());
        return false;
    }
    return true;
}
