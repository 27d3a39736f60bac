/*
 * Filters typed or pasted text one character at a time, and derives keys from it by also trimming
 * the blanks around it.
 */
#include "platform/sys/Text.h"

QString TypeableText(const QString& typed, bool multiLine)
{
    QString kept;
    kept.reserve(typed.size());
    for (const QChar c : typed)
    {
        const char16_t u = c.unicode();
        // Some programs copy a line break as a Unicode line or paragraph separator.
        if (multiLine && (u == 0x2028 || u == 0x2029))
        {
            kept += QLatin1Char('\n');
            continue;
        }
        const bool bidiControl = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        const bool lineBreakOrTab = u == u'\r' || u == u'\n' || u == u'\t';
        // U+2028 and U+2029 count as control characters here, so a single-line field drops them
        // instead of keeping them as text.
        const bool control = c.category() == QChar::Other_Control || u == 0x2028 || u == 0x2029;
        if (bidiControl || (control && !(multiLine && lineBreakOrTab)))
            continue;
        kept += c;
    }
    return kept;
}

QString KeyText(const QString& typed)
{
    return TypeableText(typed, false).trimmed();
}
