/*
 * Translates caption HTML into Qt rich text in a single left-to-right pass: plain characters are
 * escaped, tags are parsed into a name and attributes, and each recognised tag becomes a Qt
 * element. Unknown tags vanish but keep their content. Translator keeps a stack of open elements,
 * so closing tags may come out of order, and anything still open is closed at the end.
 * ExpandFieldPlaceholders has to run on the raw HTML first, because the translator drops a
 * <#Field> tag as unknown.
 */
#include "platform/ui/Html.h"

#include "platform/db/DB.h"
#include "platform/ui/DataLink.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QRegularExpression>

namespace
{

struct Tag
{
    // Set when the tag body starts with "/".
    bool closing = false;
    QString name;                       // upper case
    QHash<QString, QString> attributes; // names in lower case
};

struct OpenElement
{
    QString name;
    QString open;
    QString close;
};

bool IsNameChar(QChar c)
{
    // Treating "#" as a name character lets a placeholder such as <#Name> parse as one name.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('#');
}

// "<" starts a tag only when a name, "/", "#" or "!" follows; otherwise it is text.
bool StartsTag(const QString& html, int at)
{
    if (at >= html.size())
        return false;
    const QChar c = html[at];
    // A digit, a space or any other character after "<" leaves it as text, so "a < b" and "x<3"
    // come out as written.
    return c.isLetter() || c == QLatin1Char('/') || c == QLatin1Char('#') || c == QLatin1Char('!');
}

Tag ParseTag(QStringView body)
{
    Tag tag;
    int i = 0;
    const int n = int(body.size());
    // For the body `font color="red" size=10` the result is name FONT, color red and size 10.
    if (i < n && body[i] == QLatin1Char('/'))
    {
        tag.closing = true;
        ++i;
    }
    const int nameStart = i;
    while (i < n && IsNameChar(body[i]))
        ++i;
    tag.name = body.mid(nameStart, i - nameStart).toString().toUpper();
    while (i < n)
    {
        // Slashes between attributes are skipped, so "<br/>" and "<hr />" parse like "<br>".
        while (i < n && (body[i].isSpace() || body[i] == QLatin1Char('/')))
            ++i;
        const int attrStart = i;
        while (i < n && IsNameChar(body[i]))
            ++i;
        if (i == attrStart)
        {
            // A character that cannot start a name, such as a stray quote or "=", is skipped one
            // at a time, so the loop always advances.
            ++i;
            continue;
        }
        const QString attr = body.mid(attrStart, i - attrStart).toString().toLower();
        while (i < n && body[i].isSpace())
            ++i;
        QString value;
        if (i < n && body[i] == QLatin1Char('='))
        {
            ++i;
            while (i < n && body[i].isSpace())
                ++i;
            if (i < n && (body[i] == QLatin1Char('"') || body[i] == QLatin1Char('\'')))
            {
                const QChar quote = body[i++];
                const int valueStart = i;
                while (i < n && body[i] != quote)
                    ++i;
                // If the closing quote is missing, the value runs to the end of the body; the
                // increment past the end just ends the loop.
                value = body.mid(valueStart, i - valueStart).toString();
                ++i;
            }
            else
            {
                const int valueStart = i;
                // An unquoted value runs to the next space, so in <font size=10/> the value is
                // "10/", which then fails toInt and sets no size.
                while (i < n && !body[i].isSpace())
                    ++i;
                value = body.mid(valueStart, i - valueStart).toString();
            }
        }
        // A repeated attribute keeps its last value; an attribute without "=" gets an empty value.
        tag.attributes.insert(attr, value);
    }
    return tag;
}

// Colours may be written as "#RRGGBB", as names, or with the class library's "cl" prefix ("clRed").
QString ColorValue(const QString& value)
{
    // "clRed" becomes "red" because "Red" is a valid colour name. "#FF0000", or a value whose
    // remainder is not a colour name, passes unchanged.
    if (value.startsWith(QLatin1String("cl"), Qt::CaseInsensitive) && QColor::isValidColorName(value.mid(2)))
        return value.mid(2).toLower();
    return value;
}

QString FontStyle(const QHash<QString, QString>& attributes)
{
    QStringList style;
    if (attributes.contains(QStringLiteral("color")))
        style << QStringLiteral("color:") + ColorValue(attributes.value(QStringLiteral("color")));
    if (attributes.contains(QStringLiteral("bgcolor")))
        style << QStringLiteral("background-color:") +
                     ColorValue(attributes.value(QStringLiteral("bgcolor")));
    bool sized = false;
    // Size is read as points: size=12 gives font-size:12pt. A zero, negative or non-numeric size
    // adds nothing.
    const int points = attributes.value(QStringLiteral("size")).trimmed().toInt(&sized);
    if (sized && points > 0)
        style << QStringLiteral("font-size:%1pt").arg(points);
    // A face attribute, when present, wins over name even if it is empty; name is used only when
    // face is absent.
    const QString face = attributes.value(QStringLiteral("face"), attributes.value(QStringLiteral("name")));
    if (!face.isEmpty())
        style << QStringLiteral("font-family:'%1'").arg(face);
    // The style is escaped because it goes inside a double-quoted attribute.
    return style.join(QLatin1Char(';')).toHtmlEscaped();
}

QString ParagraphOpen(const QHash<QString, QString>& attributes)
{
    static const QStringList alignments = {QStringLiteral("left"), QStringLiteral("center"),
                                           QStringLiteral("right"), QStringLiteral("justify")};
    // Only the four known alignments are kept; any other value, or no align at all, gives a plain
    // <p>.
    const QString align = attributes.value(QStringLiteral("align")).trimmed().toLower();
    if (!alignments.contains(align))
        return QStringLiteral("<p>");
    return QStringLiteral("<p align=\"%1\">").arg(align);
}

// An indent of x pixels, in spaces that do not collapse (about four pixels each).
QString Indent(const QHash<QString, QString>& attributes)
{
    // x=20 gives five spaces. A missing x, or any value below 8, still gives one space because of
    // qMax(1, ...).
    const int pixels = attributes.value(QStringLiteral("x")).trimmed().toInt();
    QString spaces;
    for (int i = 0; i < qMax(1, pixels / 4); ++i)
        spaces += QStringLiteral("&nbsp;");
    return spaces;
}

// The element a tag opens, or an empty name when the tag has no counterpart (its content stays).
OpenElement ElementFor(const Tag& tag)
{
    // These four tags map to Qt's tags of the same letter in lower case.
    static const QHash<QString, QString> simple = {{QStringLiteral("B"), QStringLiteral("b")},
                                                   {QStringLiteral("I"), QStringLiteral("i")},
                                                   {QStringLiteral("U"), QStringLiteral("u")},
                                                   {QStringLiteral("S"), QStringLiteral("s")}};
    if (simple.contains(tag.name))
    {
        const QString qt = simple.value(tag.name);
        return {tag.name, QStringLiteral("<%1>").arg(qt), QStringLiteral("</%1>").arg(qt)};
    }
    if (tag.name == QLatin1String("P"))
        return {tag.name, ParagraphOpen(tag.attributes), QStringLiteral("</p>")};
    if (tag.name == QLatin1String("FONT"))
    {
        const QString style = FontStyle(tag.attributes);
        return {tag.name,
                style.isEmpty() ? QStringLiteral("<span>") : QStringLiteral("<span style=\"%1\">").arg(style),
                QStringLiteral("</span>")};
    }
    if (tag.name == QLatin1String("A"))
    {
        // The href is escaped because it is placed inside a quoted attribute.
        const QString href = tag.attributes.value(QStringLiteral("href")).toHtmlEscaped();
        return {tag.name, QStringLiteral("<a href=\"%1\">").arg(href), QStringLiteral("</a>")};
    }
    // Any other tag, including a placeholder left unexpanded, gets an empty name, and Handle drops
    // it.
    return {};
}

// Tags that stand alone: a line break, a rule, an indent.
QString StandAlone(const Tag& tag)
{
    // Stand-alone tags never go on the open stack, so a closing </BR> finds nothing to close and
    // is ignored.
    if (tag.name == QLatin1String("BR"))
        return QStringLiteral("<br />");
    if (tag.name == QLatin1String("HR"))
        return QStringLiteral("<hr />");
    if (tag.name == QLatin1String("IND"))
        return Indent(tag.attributes);
    return {};
}

bool IsEntityAt(const QString& html, int at)
{
    static const QRegularExpression entity(
        QStringLiteral("^&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);"));
    // Only the next 12 characters are tested, so an entity longer than that (counting "&" and ";")
    // is not recognised and its "&" becomes &amp;.
    return entity.match(html.mid(at, 12)).hasMatch();
}

class Translator
{
public:
    QString Run(const QString& html)
    {
        int i = 0;
        while (i < html.size())
        {
            const QChar c = html[i];
            if (c == QLatin1Char('<'))
            {
                // The first ">" after "<" ends the tag, even when it sits inside a quoted value.
                // When no ">" is left, indexOf gives -1 and the "<" is written as &lt;.
                const int end = html.indexOf(QLatin1Char('>'), i + 1);
                if (end > i && StartsTag(html, i + 1))
                {
                    Handle(ParseTag(QStringView(html).mid(i + 1, end - i - 1)));
                    i = end + 1;
                    continue;
                }
                m_out += QStringLiteral("&lt;");
            }
            else if (c == QLatin1Char('&'))
                m_out += IsEntityAt(html, i) ? QStringLiteral("&") : QStringLiteral("&amp;");
            else if (c == QLatin1Char('>'))
                m_out += QStringLiteral("&gt;");
            else
                m_out += c;
            ++i;
        }
        // Elements still open at the end are closed innermost first, so every element the
        // translator opens is closed in the output.
        while (!m_open.isEmpty())
            m_out += m_open.takeLast().close;
        return m_out;
    }

private:
    void Handle(const Tag& tag)
    {
        if (tag.closing)
            return Close(tag.name);
        const QString alone = StandAlone(tag);
        if (!alone.isEmpty())
        {
            m_out += alone;
            return;
        }
        const OpenElement element = ElementFor(tag);
        if (element.name.isEmpty())
            return;
        m_out += element.open;
        m_open.append(element);
    }

    // Closes the latest element of that name; elements opened inside it and left open go on after it.
    void Close(const QString& name)
    {
        int at = int(m_open.size()) - 1;
        while (at >= 0 && m_open[at].name != name)
            --at;
        // A closing tag whose name has no open element is ignored.
        if (at < 0)
            return;
        const QList<OpenElement> inner = m_open.mid(at + 1);
        for (int k = int(inner.size()) - 1; k >= 0; --k)
            m_out += inner[k].close;
        m_out += m_open[at].close;
        m_open.remove(at, m_open.size() - at);
        for (const OpenElement& element : inner)
        {
            m_out += element.open;
            m_open.append(element);
        }
    }

    QString m_out;
    QList<OpenElement> m_open;
};

} // namespace

QString HtmlToRichText(const QString& html)
{
    return Translator().Run(html);
}

QString ExpandFieldPlaceholders(const QString& html, const TDataSet* dataSet)
{
    // The placeholder name cannot contain "<" or ">", so a match never spans two tags.
    static const QRegularExpression placeholder(QStringLiteral("<#([^<>]*)>"));
    // The record is checked once. Without a current record every placeholder is still removed, but
    // nothing replaces it.
    const bool readable = HasCurrentRecord(dataSet);
    QString out;
    int last = 0;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(html))
    {
        out += QStringView(html).mid(last, match.capturedStart() - last);
        // The name is trimmed, so "<# Name >" finds the field Name.
        const TField* field = readable ? dataSet->FindField(match.captured(1).trimmed()) : nullptr;
        if (field)
            out += field->AsString().toHtmlEscaped();
        last = int(match.capturedEnd());
    }
    // The text after the last placeholder, or the whole HTML when there is no placeholder, is
    // copied unchanged.
    out += QStringView(html).mid(last);
    return out;
}
