/*
 * Builds version information only for this program's own file, from build-time constants: one
 * translation and seven string values, each filed under its query path. Any other file name yields
 * an object without translations, which IsEmpty reports. Value then looks a string up by the path
 * that StringQueryPath forms from the translation and the key.
 */
#include "platform/sys/VersionInfo.h"

#include "ProgramVersion.h"

#include <QFileInfo>

namespace
{

bool IsProgramFile(const QString& fileName)
{
    // Only the last path component counts, so this program's file matches in any folder.
    QString name = QFileInfo(fileName).fileName();
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name.compare(QStringLiteral(PROGRAM_FILE_NAME), Qt::CaseInsensitive) == 0;
}

} // namespace

TVersionInfo TVersionInfo::OfFile(const QString& fileName)
{
    TVersionInfo info;
    if (!IsProgramFile(fileName))
        return info;
    const Translation translation{PROGRAM_VERSION_LANGUAGE, PROGRAM_VERSION_CODE_PAGE};
    info.m_translations.append(translation);
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("FileVersion"), QStringLiteral(PROGRAM_FILE_VERSION)},
        {QStringLiteral("ProductVersion"), QStringLiteral(PROGRAM_PRODUCT_VERSION)},
        {QStringLiteral("ProductName"), QStringLiteral(PROGRAM_PRODUCT_NAME)},
        {QStringLiteral("FileDescription"), QStringLiteral(PROGRAM_FILE_DESCRIPTION)},
        {QStringLiteral("Comments"), QStringLiteral(PROGRAM_COMMENTS)},
        {QStringLiteral("CompanyName"), QStringLiteral(PROGRAM_COMPANY_NAME)},
        {QStringLiteral("LegalCopyright"), QStringLiteral(PROGRAM_LEGAL_COPYRIGHT)},
    };
    for (const auto& [key, value] : values)
        info.m_values.insert(StringQueryPath(translation, key), value);
    return info;
}

QString TVersionInfo::StringQueryPath(Translation translation, const QString& key)
{
    // Each number is padded with zeros to four hexadecimal digits, so language 0x409 becomes 0409.
    return QStringLiteral("\\StringFileInfo\\%1%2\\")
               .arg(translation.language, 4, 16, QLatin1Char('0'))
               .arg(translation.codePage, 4, 16, QLatin1Char('0')) +
           key;
}
