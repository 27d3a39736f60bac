/*
 * Splits a text into lines at CR LF, lone CR or lone LF, and joins them back with CR LF after each
 * line.
 */
#include "core/UStrings.h"

namespace UStrings
{

ListStr& ListStr::SetText(const QString& text)
{
    m_lines.clear();
    int start = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i)
    {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        m_lines.append(text.mid(start, i - start));
        // A CR LF pair is one break, not two, so it adds no empty line.
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // A final break adds no empty line: "a\r\n" gives one line.
    if (start < n)
        m_lines.append(text.mid(start));
    return *this;
}

QString ListStr::Text() const
{
    QString text;
    for (const QString& line : m_lines)
    {
        text += line;
        // The last line gets CR LF too, so "a\nb" comes back as "a\r\nb\r\n".
        text += QStringLiteral("\r\n");
    }
    return text;
}

} // namespace UStrings
