/*
 * Turns a vCard file's bytes into cards of properties. ReadVCards removes a UTF-8 byte-order mark
 * or converts UTF-16 to UTF-8. ContentLines then joins folded and soft-broken lines, and ParseLine
 * splits each content line into group, name, types and decoded value. BEGIN and END markers open
 * and close the cards. Values are decoded from quoted-printable and then from their named
 * character set through iconv converters kept for the program's run, falling back to UTF-8,
 * windows-1252 and Latin-1; backslash escapes stay in the value until Text or Components resolve
 * them.
 */
#include "platform/addressbook/VCard.h"

#include <QHash>
#include <QStringDecoder>
#include <cctype>
#include <iconv.h>
#include <optional>

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Where the name and parameters of a content line end: the first ':' outside a quoted parameter value;
// -1 when there is none.
qsizetype ValueStart(QByteArrayView line)
{
    // Each '"' flips the quoted state, so in `X;LABEL="a:b":v` the colon inside the quotes is
    // passed over and the one after them is returned.
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i)
    {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

bool IsQuotedPrintableLine(QByteArrayView line)
{
    const qsizetype colon = ValueStart(line);
    if (colon < 0)
        return false;
    // Only the part before the value is searched, upper-cased, so both ENCODING=QUOTED-PRINTABLE
    // and the bare 2.1 form match, while the word inside a value does not.
    return line.first(colon).toByteArray().toUpper().contains("QUOTED-PRINTABLE");
}

// Splits the physical lines into content lines. A line that begins with a blank continues the one
// before it (version 2.1 keeps that blank, later versions drop it); a quoted-printable value that ends
// with '=' goes on in the next line.
QList<QByteArray> ContentLines(QByteArrayView data)
{
    QList<QByteArray> lines;
    // Reset by every BEGIN:VCARD and set by a VERSION line, so the 2.1 folding rule holds per
    // card, for lines after its VERSION.
    bool version21 = false;
    bool quotedPrintable = false;
    qsizetype pos = 0;
    while (pos < data.size())
    {
        qsizetype end = pos;
        // CR LF, a lone CR and a lone LF all end a line: the steps below consume at most one CR
        // and then one LF.
        while (end < data.size() && data[end] != '\r' && data[end] != '\n')
            ++end;
        const QByteArrayView line = data.sliced(pos, end - pos);
        pos = end;
        if (pos < data.size() && data[pos] == '\r')
            ++pos;
        if (pos < data.size() && data[pos] == '\n')
            ++pos;

        const bool folded = !line.isEmpty() && IsBlank(line[0]);
        const bool softBreak = quotedPrintable && !lines.isEmpty() && lines.back().endsWith('=');
        // A previous line that is empty is never continued, so an empty line ends any folding.
        if (!lines.isEmpty() && !lines.back().isEmpty() && (folded || softBreak))
        {
            QByteArray& previous = lines.back();
            if (softBreak)
            {
                // The '=' goes and so do the next line's leading blanks:
                // "NOTE;ENCODING=QUOTED-PRINTABLE:ab=" followed by "  cd" becomes "...:abcd".
                previous.chop(1);
                QByteArrayView rest = line;
                while (!rest.isEmpty() && IsBlank(rest[0]))
                    rest = rest.sliced(1);
                previous.append(rest);
            }
            else
            {
                // "FN:John" followed by " Smith" gives "FN:John Smith" under 2.1 and
                // "FN:JohnSmith" otherwise, where the one blank only marks the fold.
                previous.append(version21 ? line : line.sliced(1));
            }
            continue;
        }
        lines.append(line.toByteArray());
        // Set only from a line that starts a content line; lines joined to it leave it as it was.
        quotedPrintable = IsQuotedPrintableLine(line);
        const QByteArray upper = line.trimmed().toByteArray().toUpper();
        if (upper == "BEGIN:VCARD")
            version21 = false;
        else if (upper.startsWith("VERSION:"))
            version21 = upper.mid(8).trimmed() == "2.1";
    }
    return lines;
}

// Splits at each `separator` outside double quotes.
QList<QByteArrayView> SplitOutsideQuotes(QByteArrayView text, char separator)
{
    QList<QByteArrayView> parts;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted)
        {
            parts.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    // The tail is always added, so n separators give n+1 parts and an empty text gives one empty
    // part.
    parts.append(text.sliced(start));
    return parts;
}

QByteArray Unquoted(QByteArrayView value)
{
    QByteArray text = value.trimmed().toByteArray();
    // Only one pair of outer quotes is removed, and only after trimming.
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
        text = text.mid(1, text.size() - 2);
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray DecodeQuotedPrintable(QByteArrayView value)
{
    QByteArray bytes;
    bytes.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i)
    {
        // An escape needs both hex digits present: "caf=C3=A9" gives the bytes of "caf" then 0xC3
        // 0xA9, while "=4" at the end is copied as it stands.
        if (value[i] == '=' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 &&
            HexDigit(value[i + 2]) >= 0)
        {
            bytes.append(char(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2])));
            i += 2;
        }
        else if (value[i] == '=' && i + 1 == value.size())
        {
            // a soft line break left at the end
        }
        else
        {
            bytes.append(value[i]);
        }
    }
    return bytes;
}

// The value iconv_open returns when it cannot open a converter.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Opening a converter loads its module, so each character set's converter is opened once and kept for
// the program's run; a file names only a handful of them, and at most a few dozen are kept.
struct ConverterCache
{
    QHash<QByteArray, iconv_t> converters;
    ~ConverterCache()
    {
        for (iconv_t converter : std::as_const(converters))
            if (converter != kNoConverter)
                iconv_close(converter);
    }
};

iconv_t Converter(const QByteArray& charset)
{
    static ConverterCache cache;
    QHash<QByteArray, iconv_t>& converters = cache.converters;
    const auto found = converters.constFind(charset);
    if (found != converters.constEnd())
        return *found;
    // A failed open is kept too, so an unknown character set is not looked up again.
    const iconv_t converter = iconv_open("UTF-8", charset.constData());
    // At most 64 entries are kept; once full, a new set's converter is closed and the lookup below
    // gives kNoConverter for it.
    if (converters.size() < 64)
        converters.insert(charset, converter);
    else if (converter != kNoConverter)
        iconv_close(converter); // not kept: this call goes without it
    return converters.value(charset, kNoConverter);
}

// Converts with the C library's converters, which know the character sets phones use (Shift_JIS,
// windows-1252, ISO-8859-x...); nothing when the set is unknown or the bytes are not in it.
std::optional<QString> FromCharset(const QByteArray& bytes, const QByteArray& charset)
{
    // Only plain names reach the converter.
    if (charset.isEmpty() || charset.size() > 40)
        return std::nullopt;
    // Only names of letters, digits and - _ . : up to 40 characters reach iconv_open.
    for (char c : charset)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':'))
            return std::nullopt;
    // Upper-casing makes "utf-16" and "UTF-16" share one cache entry.
    iconv_t converter = Converter(charset.toUpper());
    if (converter == kNoConverter)
        return std::nullopt;
    // A kept converter may still hold shift state from an earlier call; this resets it before the
    // new input.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // The output gets four bytes for each input byte plus 16: 10 input bytes get 56. Any iconv
    // failure, a full buffer included, gives nothing.
    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    if (result == size_t(-1))
        return std::nullopt;
    // Keeps only the bytes iconv wrote.
    out.truncate(out.size() - qsizetype(outLeft));
    return QString::fromUtf8(out);
}

QString DecodeText(const QByteArray& bytes, const QByteArray& charset)
{
    // A named set other than UTF-8 is tried first; when it fails the UTF-8, windows-1252 and
    // Latin-1 steps follow, and Latin-1 maps every byte, so some text always comes back.
    if (!charset.isEmpty() && charset.toUpper() != "UTF-8")
    {
        if (std::optional<QString> text = FromCharset(bytes, charset))
            return *text;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Files without a character set that are not UTF-8 come from Windows programs.
    if (std::optional<QString> windows = FromCharset(bytes, "WINDOWS-1252"))
        return *windows;
    return QString::fromLatin1(bytes);
}

bool IsEncodingName(const QByteArray& upper)
{
    // Only QUOTED-PRINTABLE is decoded further down; any other encoding name leaves the bytes as
    // they are.
    return upper == "QUOTED-PRINTABLE" || upper == "BASE64" || upper == "8BIT" || upper == "7BIT" ||
           upper == "B";
}

// Reads one content line; false when it is not one ("name:value" with a name).
bool ParseLine(QByteArrayView line, TVCardProperty& property)
{
    const qsizetype colon = ValueStart(line);
    // Zero means an empty name, as in ":x"; -1 means no colon at all.
    if (colon <= 0)
        return false;
    const QList<QByteArrayView> head = SplitOutsideQuotes(line.first(colon), ';');
    QByteArray name = head.front().trimmed().toByteArray();
    // The last dot splits, so "a.b.TEL" gives group "a.b" and name "TEL".
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0)
    {
        property.group = QString::fromUtf8(name.left(dot));
        name = name.mid(dot + 1);
    }
    if (name.isEmpty())
        return false;
    property.name = QString::fromUtf8(name).toUpper();

    QByteArray encoding;
    QByteArray charset;
    for (qsizetype i = 1; i < head.size(); ++i)
    {
        const QByteArrayView parameter = head[i];
        const qsizetype equals = parameter.indexOf('=');
        const QByteArray key =
            (equals < 0 ? parameter : parameter.first(equals)).trimmed().toByteArray().toUpper();
        // "TEL;WORK;FAX;QUOTED-PRINTABLE:..." gives types WORK and FAX and the encoding
        // QUOTED-PRINTABLE.
        if (equals < 0)
        {
            // Version 2.1 gives types and encodings by their bare names.
            if (IsEncodingName(key))
                encoding = key;
            else if (!key.isEmpty())
                property.types.append(QString::fromUtf8(key));
            continue;
        }
        // Parameters with other keys are passed over.
        const QByteArray value = Unquoted(parameter.sliced(equals + 1));
        if (key == "ENCODING")
            encoding = value.toUpper();
        else if (key == "CHARSET")
            charset = value;
        else if (key == "PREF")
            property.types.append(QStringLiteral("PREF"));
        else if (key == "TYPE")
        {
            // TYPE="work,voice" loses its outer quotes first, then splits into WORK and VOICE.
            for (const QByteArrayView type : SplitOutsideQuotes(value, ','))
            {
                const QByteArray upper = Unquoted(type).toUpper();
                if (!upper.isEmpty())
                    property.types.append(QString::fromUtf8(upper));
            }
        }
    }

    const QByteArrayView raw = line.sliced(colon + 1);
    const QByteArray bytes = encoding == "QUOTED-PRINTABLE" ? DecodeQuotedPrintable(raw) : raw.toByteArray();
    property.value = DecodeText(bytes, charset);
    return true;
}

bool IsVCardMarker(const TVCardProperty& property, const char* name)
{
    // The name is already upper case; the value "vcard" matches in any letter case.
    return property.name == QLatin1String(name) &&
           property.value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString UnescapeVCardText(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const QChar c = text[i];
        // A backslash at the very end is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == text.size())
        {
            result.append(c);
            continue;
        }
        const QChar next = text[++i];
        if (next == QLatin1Char('n') || next == QLatin1Char('N'))
            result.append(QLatin1Char('\n'));
        else
            result.append(next); // "\,", "\;", "\\", "\:" and stray escapes stand for the character
    }
    return result;
}

QString TVCardProperty::Text() const
{
    return UnescapeVCardText(value);
}

QStringList TVCardProperty::Components() const
{
    QStringList parts;
    qsizetype start = 0;
    // A backslash skips the character after it, so "\;" never splits: "Doe;John;;;" gives the five
    // parts "Doe", "John", "", "", "".
    for (qsizetype i = 0; i < value.size(); ++i)
    {
        if (value[i] == QLatin1Char('\\'))
            ++i;
        else if (value[i] == QLatin1Char(';'))
        {
            parts.append(UnescapeVCardText(QStringView(value).sliced(start, i - start)));
            start = i + 1;
        }
    }
    parts.append(UnescapeVCardText(QStringView(value).sliced(qMin(start, value.size()))));
    return parts;
}

const TVCardProperty* TVCard::Find(const QString& name) const
{
    // Scans in file order, so the first of repeated properties wins.
    for (const TVCardProperty& property : properties)
        if (property.name == name)
            return &property;
    return nullptr;
}

QList<const TVCardProperty*> TVCard::All(const QString& name) const
{
    QList<const TVCardProperty*> found;
    for (const TVCardProperty& property : properties)
        if (property.name == name)
            found.append(&property);
    return found;
}

QList<TVCard> ReadVCards(const QByteArray& data)
{
    QByteArray text = data;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    else if (text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF"))
    {
        // Some Windows programs write UTF-16.
        QStringDecoder utf16(text.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = QString(utf16(QByteArrayView(text).sliced(2))).toUtf8();
    }

    QList<TVCard> cards;
    std::optional<TVCard> current;
    for (const QByteArray& line : ContentLines(text))
    {
        // Empty lines and lines that are not "name:value" are skipped.
        if (line.trimmed().isEmpty())
            continue;
        TVCardProperty property;
        if (!ParseLine(line, property))
            continue;
        // A property outside any open card is dropped; an END with no open card does nothing.
        if (IsVCardMarker(property, "BEGIN"))
        {
            // A card still open here was never closed: it is dropped.
            current.emplace();
        }
        else if (IsVCardMarker(property, "END"))
        {
            // Cards are added at their END, which keeps them in file order.
            if (current)
                cards.append(std::move(*current));
            current.reset();
        }
        else if (current)
        {
            current->properties.append(std::move(property));
        }
    }
    return cards;
}
