#pragma once
// The rows a query has read, kept packed: one byte buffer for all values instead of a list of variants a
// row. A query may hold a hundred thousand rows; packed they take a fraction of the memory and are given
// back at once, where a variant a value means a million small allocations to make and to free.
#include <QList>
#include <QVariant>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

namespace DbSupport
{

class PackedRows
{
public:
    int size() const { return int(m_starts.size()); }
    bool isEmpty() const { return m_starts.empty(); }
    // Drops every row and gives the memory back.
    void clear();
    // Drops every row but keeps the room they took, for about as many rows read again at once.
    void clearKeepingRoom();
    // Room for about `rows` rows of `bytes` bytes in all, so reading them does not grow the buffers step by
    // step (each step holds the old buffer and one twice its size at once); `squeeze` gives back what the
    // rows read did not need.
    void reserve(int rows, qsizetype bytes);
    void squeeze();
    qsizetype byteSize() const { return qsizetype(m_bytes.size()); }

    // Appends the current row of the statement: the values of `columns`, in that order, as stored.
    void appendFromStatement(sqlite3_stmt* stmt, const QList<int>& columns);
    // Appends a row read from a statement, as rowBytes gives it.
    void appendRowBytes(std::string_view row);
    // Rows written by the program keep their values exactly as given.
    void insert(int at, const QVariantList& row);
    void replace(int at, const QVariantList& row);
    void removeAt(int at);
    // The rows in the opposite order, without copying their values.
    void reverse();

    // What ColumnValue gives for a stored value: NULL, qlonglong, double, QString or QByteArray.
    // Out of range: an invalid variant, an empty row.
    QVariant value(int row, int field) const;
    QVariantList row(int at) const;
    // The bytes of value `field` of row `at` when SQLite gave it as a text (UTF-8); null for any other value.
    std::string_view textAt(int at, int field) const;
    // The first row whose values are exactly `values` (as ColumnValue gives them), among rows read from
    // statements; -1 when none. Compares bytes, so a million rows take milliseconds.
    int find(const QVariantList& values) const;
    // The first row from `from` on for which `test(row, text)` is true, where `text` holds the bytes of
    // value `field` when SQLite gave it as a text (UTF-8) and is null otherwise; -1 when none. One pass
    // over the buffer, for a million rows.
    template <typename Test> int findFrom(int from, int field, Test test) const
    {
        const char* bytes = m_bytes.data();
        const int rows = size();
        for (int row = qMax(0, from); row < rows; ++row)
        {
            const char* value = bytes + m_starts[size_t(row)];
            if (field >= int(Read32(value)))
                continue;
            value += 4;
            for (int i = 0; i < field; ++i)
                value = skip(value);
            const std::string_view text =
                *value == kText ? std::string_view(value + 5, Read32(value + 1)) : std::string_view();
            if (test(row, text))
                return row;
        }
        return -1;
    }
    // The bytes of a row read from a statement, as `find` compares them.
    std::string_view rowBytes(int at) const;
    static std::string encode(const QVariantList& values);

    // The same, decoded once and kept until another row is asked for this way or the rows change: the
    // reference holds only until then.
    const QVariantList& cachedRow(int at) const;

private:
    // Each value is a tag, then its bytes: numbers in 8 bytes, texts and blobs as a 4-byte length and their
    // bytes (texts in the UTF-8 SQLite gives), other values as a 4-byte index into the kept values.
    enum Tag : char
    {
        kNull,
        kInteger,
        kFloat,
        kText,
        kBlob,
        kKept
    };
    static quint32 Read32(const char* at)
    {
        quint32 value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    static const char* skip(const char* value);
    QVariant decode(const char* value) const;
    void appendValue(const QVariant& value);
    qsizetype appendRow(const QVariantList& row);
    void changed() { m_cachedAt = -1; }

    // Each row: its number of values, then the values; rows one after the other.
    std::vector<char> m_bytes;
    std::vector<qsizetype> m_starts;  // where each row's values begin, in row order
    QVariantList m_kept;              // values of written rows that are not plain numbers
    mutable QVariantList m_cachedRow; // the row last decoded
    mutable int m_cachedAt = -1;
};

} // namespace DbSupport
