#pragma once
// A program file's version information: its translations and, for each, string values that are read by a
// query path such as "\StringFileInfo\040904e4\FileVersion".
#include <QList>
#include <QMap>
#include <QString>

class TVersionInfo
{
public:
    struct Translation
    {
        quint16 language;
        quint16 codePage;
    };

    // The version information of the program file of that name: this program's own when the name is its
    // file's (letters in any case, with or without ".exe"); none for any other file.
    static TVersionInfo OfFile(const QString& fileName);

    bool IsEmpty() const { return m_translations.isEmpty(); }
    // The entries of "\VarFileInfo\Translation", in order.
    QList<Translation> Translations() const { return m_translations; }
    // The value at a query path; empty when there is none.
    QString Value(const QString& queryPath) const { return m_values.value(queryPath); }
    // "\StringFileInfo\" + language and code page as four lower-case hexadecimal digits each + "\" + key.
    static QString StringQueryPath(Translation translation, const QString& key);

private:
    QList<Translation> m_translations;
    QMap<QString, QString> m_values;
};
