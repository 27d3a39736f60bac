/*
 * Stores rows compactly in one byte buffer, with a separate list giving the offset where each row
 * starts. A row is a 4-byte value count followed by tagged values: an integer or a float takes 8
 * bytes, text and blobs take a 4-byte length plus their bytes, a null is the tag alone, and any
 * other variant goes into a side list and only its index is stored. Inserting, reversing and
 * removing rows only change the offset list; replacing a row writes it anew at the end, so unused
 * bytes stay until the rows are cleared. Readers walk a row's values with skip to reach a field,
 * and cachedRow keeps the last decoded row.
 */
#include "platform/db/PackedRows.h"

#include <algorithm>
#include <cstring>

namespace DbSupport
{

namespace
{

template <typename T> T Read(const char* at)
{
    // memcpy rather than a pointer cast, because values follow tags and lengths at any byte offset
    // and so are usually unaligned.
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T> void Write(std::vector<char>& bytes, T value)
{
    const char* raw = reinterpret_cast<const char*>(&value);
    // Appends the value's raw bytes in the machine's own byte order.
    bytes.insert(bytes.end(), raw, raw + sizeof value);
}

void WriteBytes(std::vector<char>& bytes, char tag, const void* data, int size)
{
    // Layout is tag, 4-byte length, then the bytes: the text "abc" takes 1 + 4 + 3 = 8 bytes.
    bytes.push_back(tag);
    Write<quint32>(bytes, quint32(size));
    const char* raw = static_cast<const char*>(data);
    bytes.insert(bytes.end(), raw, raw + size);
}

} // namespace

void PackedRows::clear()
{
    // Swapping with empty vectors gives back their memory, which clear() alone would keep;
    // clearKeepingRoom keeps it for refilling.
    std::vector<char>().swap(m_bytes);
    std::vector<qsizetype>().swap(m_starts);
    m_kept.clear();
    m_cachedRow.clear();
    changed();
}

void PackedRows::clearKeepingRoom()
{
    m_bytes.clear();
    m_starts.clear();
    m_kept.clear();
    m_cachedRow.clear();
    changed();
}

void PackedRows::reserve(int rows, qsizetype bytes)
{
    m_starts.reserve(size_t(rows));
    m_bytes.reserve(size_t(bytes));
}

void PackedRows::squeeze()
{
    // Giving back copies the rows, holding both buffers for a moment: only worth it for much to spare.
    if (m_starts.capacity() - m_starts.size() > m_starts.size() / 8)
        m_starts.shrink_to_fit();
    if (m_bytes.capacity() - m_bytes.size() > m_bytes.size() / 8)
        m_bytes.shrink_to_fit();
}

void PackedRows::appendFromStatement(sqlite3_stmt* stmt, const QList<int>& columns)
{
    m_starts.push_back(qsizetype(m_bytes.size()));
    // The row takes the listed statement columns in the list's order, so its value count is the
    // list's size.
    Write<quint32>(m_bytes, quint32(columns.size()));
    for (int column : columns)
    {
        // The value itself, asked once: each of the statement's column calls checks the statement anew.
        sqlite3_value* value = sqlite3_column_value(stmt, column);
        switch (sqlite3_value_type(value))
        {
        case SQLITE_INTEGER:
            m_bytes.push_back(kInteger);
            Write<qint64>(m_bytes, sqlite3_value_int64(value));
            break;
        case SQLITE_FLOAT:
            m_bytes.push_back(kFloat);
            Write<double>(m_bytes, sqlite3_value_double(value));
            break;
        case SQLITE_TEXT:
        {
            // The text is fetched before its byte count, so the count is the length of the UTF-8
            // text just returned.
            const unsigned char* text = sqlite3_value_text(value);
            WriteBytes(m_bytes, kText, text, sqlite3_value_bytes(value));
            break;
        }
        case SQLITE_BLOB:
        {
            const void* blob = sqlite3_value_blob(value);
            WriteBytes(m_bytes, kBlob, blob, sqlite3_value_bytes(value));
            break;
        }
        default:
            m_bytes.push_back(kNull);
        }
    }
}

void PackedRows::appendRowBytes(std::string_view row)
{
    // The bytes must already be one encoded row, such as one returned by rowBytes; they are copied
    // without checking.
    m_starts.push_back(qsizetype(m_bytes.size()));
    m_bytes.insert(m_bytes.end(), row.begin(), row.end());
}

void PackedRows::appendValue(const QVariant& value)
{
    // Only an invalid variant becomes a null tag; a valid variant of any type other than qlonglong
    // and double goes into the kept list.
    if (!value.isValid())
        m_bytes.push_back(kNull);
    else if (value.typeId() == QMetaType::LongLong)
    {
        m_bytes.push_back(kInteger);
        Write<qint64>(m_bytes, value.toLongLong());
    }
    else if (value.typeId() == QMetaType::Double)
    {
        m_bytes.push_back(kFloat);
        Write<double>(m_bytes, value.toDouble());
    }
    else
    {
        m_bytes.push_back(kKept);
        Write<quint32>(m_bytes, quint32(m_kept.size()));
        m_kept << value;
    }
}

qsizetype PackedRows::appendRow(const QVariantList& row)
{
    // Only writes the bytes and returns their offset; insert and replace put that offset into the
    // row list.
    const qsizetype start = qsizetype(m_bytes.size());
    Write<quint32>(m_bytes, quint32(row.size()));
    for (const QVariant& value : row)
        appendValue(value);
    changed();
    return start;
}

void PackedRows::insert(int at, const QVariantList& row)
{
    const qsizetype start = appendRow(row);
    // Rows from `at` on move down one position; their bytes do not move.
    m_starts.insert(m_starts.begin() + at, start);
}

void PackedRows::replace(int at, const QVariantList& row)
{
    // The old bytes stay unused until the rows are cleared: rows are written one at a time, by hand.
    m_starts[at] = appendRow(row);
}

void PackedRows::removeAt(int at)
{
    // Only the offset goes; the row's bytes remain in the buffer until the rows are cleared.
    m_starts.erase(m_starts.begin() + at);
    changed();
}

std::string PackedRows::encode(const QVariantList& values)
{
    std::vector<char> bytes;
    // Uses the same layout as appendFromStatement, with no kept values, so the result can be
    // compared with such rows byte for byte.
    Write<quint32>(bytes, quint32(values.size()));
    for (const QVariant& value : values)
    {
        if (!value.isValid() || value.isNull())
            bytes.push_back(kNull);
        else if (value.typeId() == QMetaType::LongLong)
        {
            bytes.push_back(kInteger);
            Write<qint64>(bytes, value.toLongLong());
        }
        else if (value.typeId() == QMetaType::Double)
        {
            bytes.push_back(kFloat);
            Write<double>(bytes, value.toDouble());
        }
        else if (value.typeId() == QMetaType::QByteArray)
        {
            const QByteArray blob = value.toByteArray();
            WriteBytes(bytes, kBlob, blob.constData(), int(blob.size()));
        }
        else
        {
            const QByteArray text = value.toString().toUtf8();
            WriteBytes(bytes, kText, text.constData(), int(text.size()));
        }
    }
    return std::string(bytes.begin(), bytes.end());
}

std::string_view PackedRows::rowBytes(int at) const
{
    if (at < 0 || at >= size())
        return {};
    // A row ends where its last value does: rows need not lie in order in the buffer.
    const char* start = m_bytes.data() + m_starts[at];
    // No row length is stored, so the end is found by skipping each of the row's values in turn.
    const int count = int(Read<quint32>(start));
    const char* end = start + 4;
    for (int i = 0; i < count; ++i)
        end = skip(end);
    return std::string_view(start, size_t(end - start));
}

void PackedRows::reverse()
{
    std::reverse(m_starts.begin(), m_starts.end());
    changed();
}

int PackedRows::find(const QVariantList& values) const
{
    // A match needs identical bytes, so the integer 1 and the float 1.0 differ, and so do text and
    // a blob with the same bytes.
    const std::string wanted = encode(values);
    for (int row = 0; row < size(); ++row)
    {
        if (rowBytes(row) == wanted)
            return row;
    }
    return -1;
}

const char* PackedRows::skip(const char* value)
{
    switch (*value)
    {
    case kInteger:
    case kFloat:
        // Sizes include the 1-byte tag: 9 bytes for a number, 5 plus the length for text or a
        // blob, 5 for a kept index, 1 for a null.
        return value + 1 + 8;
    case kText:
    case kBlob:
        return value + 1 + 4 + Read<quint32>(value + 1);
    case kKept:
        return value + 1 + 4;
    default:
        return value + 1;
    }
}

QVariant PackedRows::decode(const char* value) const
{
    switch (*value)
    {
    case kInteger:
        return qlonglong(Read<qint64>(value + 1));
    case kFloat:
        return Read<double>(value + 1);
    case kText:
        return QString::fromUtf8(value + 1 + 4, qsizetype(Read<quint32>(value + 1)));
    case kBlob:
        return QByteArray(value + 1 + 4, qsizetype(Read<quint32>(value + 1)));
    case kKept:
        // An index beyond the kept list gives a null variant.
        return m_kept.value(Read<quint32>(value + 1));
    default:
        return QVariant();
    }
}

std::string_view PackedRows::textAt(int row, int field) const
{
    if (row < 0 || row >= size() || field < 0)
        return {};
    const char* at = m_bytes.data() + m_starts[row];
    if (field >= int(Read<quint32>(at)))
        return {};
    at += 4;
    for (int i = 0; i < field; ++i)
        at = skip(at);
    // Gives the field's UTF-8 bytes without decoding them, skipping the tag and the 4-byte length;
    // any field that is not text gives an empty view.
    return *at == kText ? std::string_view(at + 5, Read<quint32>(at + 1)) : std::string_view();
}

QVariant PackedRows::value(int row, int field) const
{
    if (row < 0 || row >= size() || field < 0)
        return QVariant();
    const char* at = m_bytes.data() + m_starts[row];
    // A field past this row's own count reads as null, since rows may hold different numbers of
    // values.
    if (field >= int(Read<quint32>(at)))
        return QVariant();
    at += 4;
    for (int i = 0; i < field; ++i)
        at = skip(at);
    return decode(at);
}

QVariantList PackedRows::row(int at) const
{
    QVariantList values;
    if (at < 0 || at >= size())
        return values;
    const char* value = m_bytes.data() + m_starts[at];
    const int count = int(Read<quint32>(value));
    value += 4;
    values.reserve(count);
    for (int i = 0; i < count; ++i, value = skip(value))
        values << decode(value);
    return values;
}

const QVariantList& PackedRows::cachedRow(int at) const
{
    static const QVariantList none;
    if (at < 0 || at >= size())
        return none;
    // Only one decoded row is kept, so the returned reference holds this row only until a
    // different row is asked for.
    if (at != m_cachedAt)
    {
        m_cachedRow = row(at);
        m_cachedAt = at;
    }
    return m_cachedRow;
}

} // namespace DbSupport
