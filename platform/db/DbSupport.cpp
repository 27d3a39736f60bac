/*
 * Converts program values to the form each field type is stored in, binds them to SQLite
 * statements and reads them back, parses simple filter expressions, and turns SQLite failures into
 * messages that name the table files involved. Storing goes through StorageOrThrow, which uses
 * PlainText and ParseDateTime. TextForm goes the other way, and WantedText joins the two so that a
 * wanted value is compared in the same text shape as a stored one. On failure, Fail and
 * FailStatement call FailureText. It finds the attached files a statement touches (SchemasOf,
 * AttachedFiles), narrows them with PassesQuickCheck or with the kernel lock table
 * (LockedByOthers), and words the message in FileFailureText.
 */
#include "platform/db/DbSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace DbSupport
{

namespace
{

// Date-time fields store their value as text in this fixed 23-character shape, which
// IsCanonicalDateTime recognises and DateTimeText produces.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// Checks only the length and the separator positions, not the digits; text that passes is returned
// by TextForm as it is, without parsing.
bool IsCanonicalDateTime(const QString& text)
{
    return text.size() == 23 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-') &&
           text[10] == QLatin1Char(' ') && text[13] == QLatin1Char(':') && text[19] == QLatin1Char('.');
}

// Bool is not counted as a number here, so callers handle it before any number.
bool IsNumber(const QVariant& value)
{
    switch (value.typeId())
    {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Floating types print with 15 significant digits, so 1.0/3 gives "0.333333333333333"; every other
// numeric type is printed as a 64-bit integer.
QString NumberText(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 15);
    return QString::number(value.toLongLong());
}

// The plain text of a program value, whatever its type.
QString PlainText(const QVariant& value)
{
    // Booleans become "True"/"False", a QDate becomes the canonical text at midnight, and bytes
    // are read as UTF-8; an invalid date or date-time gives empty text, which callers treat as
    // null.
    switch (value.typeId())
    {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
        return DateTimeText(value.toDateTime());
    case QMetaType::QDate:
        return DateTimeText(value.toDate().startOfDay());
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return IsNumber(value) ? NumberText(value) : value.toString();
    }
}

// The message quotes the value's plain text, for example "'abc' is not a valid integer value".
[[noreturn]] void NotValid(const QVariant& value, const char* what)
{
    throw EDatabaseError(QStringLiteral("'%1' is not a valid %2").arg(PlainText(value), QLatin1String(what)));
}

// Null or invalid input is always stored as null. Text is trimmed before it is parsed, and blank
// text becomes null for integer, float, boolean and date fields. `converted` turns false only when
// a conversion fails; with throwOnError off, the untouched input is then returned.
QVariant StorageOrThrow(const QVariant& value, TFieldType type, bool throwOnError, bool* converted)
{
    *converted = true;
    if (!value.isValid() || value.isNull())
        return QVariant();
    const bool isText = value.typeId() == QMetaType::QString;
    const QString text = isText ? value.toString().trimmed() : QString();
    auto fail = [&](const char* what) -> QVariant
    {
        *converted = false;
        if (throwOnError)
            NotValid(value, what);
        return value;
    };
    switch (type)
    {
    // String fields keep the text untrimmed, so "  x " is stored with its blanks.
    case TFieldType::ftString:
        return PlainText(value);
    case TFieldType::ftInteger:
    {
        if (value.typeId() == QMetaType::Bool)
            return qlonglong(value.toBool() ? 1 : 0);
        // Numbers round to the nearest integer with halves away from zero, so 2.5 gives 3 and -2.5
        // gives -3. Text must be a whole number, however: "12" gives 12, but "12.0" fails.
        if (IsNumber(value))
            return qlonglong(std::llround(value.toDouble()));
        if (isText && text.isEmpty())
            return QVariant();
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        return ok ? QVariant(number) : fail("integer value");
    }
    case TFieldType::ftFloat:
    {
        // A Bool is stored as 1.0 or 0.0.
        if (IsNumber(value) || value.typeId() == QMetaType::Bool)
            return value.toDouble();
        if (isText && text.isEmpty())
            return QVariant();
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok ? QVariant(number) : fail("floating point value");
    }
    case TFieldType::ftBoolean:
    {
        // Any nonzero number counts as true (0.2 gives 1); booleans are stored as the integers 0
        // and 1.
        if (value.typeId() == QMetaType::Bool || IsNumber(value))
            return qlonglong(value.toDouble() != 0 ? 1 : 0);
        if (isText && text.isEmpty())
            return QVariant();
        bool ok = false;
        // Text goes through BooleanOf, so "Yes" or " n " are accepted as well as "true"/"false".
        const bool flag = BooleanOf(value, &ok);
        return ok ? QVariant(qlonglong(flag ? 1 : 0)) : fail("boolean value");
    }
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
    {
        // Date values are written in the canonical text; an invalid one gives empty text and is
        // stored as null.
        if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        {
            const QString stored = PlainText(value);
            return stored.isEmpty() ? QVariant() : QVariant(stored);
        }
        if (isText && text.isEmpty())
            return QVariant();
        // PlainText of a text value is the untrimmed text, and ParseDateTime trims it. A number
        // such as 20 fails here because no date format matches its text.
        const QDateTime parsed = ParseDateTime(PlainText(value));
        return parsed.isValid() ? QVariant(DateTimeText(parsed)) : fail("date and time");
    }
    case TFieldType::ftUnknown:
        // Fields of unknown type never fail: Bool becomes 0/1, Double stays a double, other
        // numbers become 64-bit integers, and everything else is stored as plain text.
        break;
    }
    if (value.typeId() == QMetaType::Bool)
        return qlonglong(value.toBool() ? 1 : 0);
    if (IsNumber(value))
        return value.typeId() == QMetaType::Double ? value : QVariant(value.toLongLong());
    return PlainText(value);
}

} // namespace

// Invalid and null QVariants count alike.
bool IsNullValue(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// In a new row, a string field left null starts as empty text; fields of other types keep their
// value, null included.
QVariant NewRowValue(const QVariant& value, TFieldType type)
{
    return type == TFieldType::ftString && IsNullValue(value) ? QVariant(QString(QLatin1String(""))) : value;
}

// Returns the primary-key column names ordered by keyPosition, or an empty list when there are
// none.
QStringList PrimaryKeyColumns(const QList<TColumnInfo>& columns)
{
    QList<TColumnInfo> key;
    for (const TColumnInfo& column : columns)
    {
        if (column.primaryKey)
            key << column;
    }
    std::sort(key.begin(), key.end(),
              [](const TColumnInfo& a, const TColumnInfo& b) { return a.keyPosition < b.keyPosition; });
    QStringList names;
    for (const TColumnInfo& column : key)
        names << column.name;
    return names;
}

// An invalid value gives an empty string rather than any text shaped like a date.
QString DateTimeText(const QDateTime& value)
{
    return value.isValid() ? value.toString(kDateTimeFormat) : QString();
}

// The formats are tried from most to least precise, and an ISO form with a "T" separator is tried
// last. Text holding only a date parses as midnight of that day; a null QDateTime means nothing
// matched.
QDateTime ParseDateTime(const QString& text)
{
    static const QStringList formats{kDateTimeFormat, QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                     QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd")};
    const QString trimmed = text.trimmed();
    for (const QString& format : formats)
    {
        const QDateTime parsed = QDateTime::fromString(trimmed, format);
        if (parsed.isValid())
            return parsed;
    }
    return QDateTime::fromString(trimmed, Qt::ISODateWithMs);
}

// Counts size in characters, where a surrogate pair is one character: cutting "a😀b" to 2 keeps
// three UTF-16 units. A size of zero or less means no limit.
QString CutToCharacters(const QString& text, int size)
{
    if (size <= 0 || text.size() <= size)
        return text;
    int units = 0;
    for (int characters = 0; characters < size && units < text.size(); ++characters)
        units += text[units].isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    // A line break (CR LF, two characters as the column counts them) is kept whole or not at all.
    if (units < text.size() && text[units] == QLatin1Char('\n') && text[units - 1] == QLatin1Char('\r'))
        --units;
    return text.left(units);
}

// Bools and numbers are read directly. Text is trimmed and lowercased, then matched against the
// two word lists. Unrecognised text, the empty string included, returns false with *ok set to
// false.
bool BooleanOf(const QVariant& stored, bool* ok)
{
    *ok = true;
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (IsNumber(stored))
        return stored.toDouble() != 0;
    const QString text = stored.toString().trimmed().toLower();
    static const QStringList yes{QStringLiteral("true"), QStringLiteral("t"), QStringLiteral("1"),
                                 QStringLiteral("yes"), QStringLiteral("y")};
    static const QStringList no{QStringLiteral("false"), QStringLiteral("f"), QStringLiteral("0"),
                                QStringLiteral("no"), QStringLiteral("n")};
    if (yes.contains(text))
        return true;
    *ok = no.contains(text);
    return false;
}

// Gives the display and matching text of a stored value, with null shown as empty text. Booleans
// that are recognised show as True/False. Date text not in the canonical shape is re-parsed and
// rewritten; text that cannot be parsed comes back unchanged.
QString TextForm(const QVariant& stored, TFieldType type)
{
    if (!stored.isValid() || stored.isNull())
        return QString(QLatin1String(""));
    if (type == TFieldType::ftBoolean)
    {
        bool ok = false;
        const bool flag = BooleanOf(stored, &ok);
        if (ok)
            return flag ? QStringLiteral("True") : QStringLiteral("False");
        return PlainText(stored);
    }
    if ((type == TFieldType::ftDate || type == TFieldType::ftDateTime) &&
        stored.typeId() == QMetaType::QString)
    {
        const QString text = stored.toString();
        if (IsCanonicalDateTime(text))
            return text;
        const QDateTime parsed = ParseDateTime(text);
        return parsed.isValid() ? DateTimeText(parsed) : text;
    }
    return PlainText(stored);
}

// Throws EDatabaseError when the value cannot be converted to the field type.
QVariant StorageValue(const QVariant& value, TFieldType type)
{
    bool converted = false;
    return StorageOrThrow(value, type, true, &converted);
}

// Returns the input unchanged when it cannot be converted, so a lookup for an unusable value can
// still compare it as text.
QVariant StorageValueOrSelf(const QVariant& value, TFieldType type)
{
    bool converted = false;
    return StorageOrThrow(value, type, false, &converted);
}

// Strict: the types must match too, so integer 1 and double 1.0 differ. Two nulls are equal, and a
// null never equals a non-null value.
bool SameStored(const QVariant& a, const QVariant& b)
{
    const bool aNull = IsNullValue(a);
    const bool bNull = IsNullValue(b);
    if (aNull || bNull)
        return aNull == bNull;
    return a.typeId() == b.typeId() && a == b;
}

// *size is set only for the CHAR(n) forms: "varchar(40)" gives ftString with size 40. The order of
// the checks decides overlaps: DATETIME and TIMESTAMP come before DATE, and INT comes before the
// text and REAL tests, so "BIGINT" is integer. A bare "VARCHAR" falls through to the CHAR test
// with size 0.
TFieldType TypeFromDeclared(const QString& declared, int* size)
{
    *size = 0;
    const QString type = declared.trimmed().toUpper();
    static const QRegularExpression withSize(
        QStringLiteral("^(?:VAR)?CHAR(?:ACTER)?\\s*\\(\\s*(\\d+)\\s*\\)$"));
    const QRegularExpressionMatch match = withSize.match(type);
    if (match.hasMatch())
    {
        *size = match.captured(1).toInt();
        return TFieldType::ftString;
    }
    if (type.isEmpty())
        return TFieldType::ftUnknown;
    if (type.startsWith(QLatin1String("BOOL")) || type == QLatin1String("LOGICAL"))
        return TFieldType::ftBoolean;
    if (type.startsWith(QLatin1String("DATETIME")) || type.startsWith(QLatin1String("TIMESTAMP")))
        return TFieldType::ftDateTime;
    if (type.startsWith(QLatin1String("DATE")))
        return TFieldType::ftDate;
    if (type.contains(QLatin1String("INT")))
        return TFieldType::ftInteger;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT")) ||
        type.contains(QLatin1String("CLOB")))
        return TFieldType::ftString;
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
        type.contains(QLatin1String("DOUB")) || type.contains(QLatin1String("NUMERIC")) ||
        type.contains(QLatin1String("DECIMAL")))
        return TFieldType::ftFloat;
    return TFieldType::ftUnknown;
}

// Doubles each embedded quote, so my"col becomes "my""col".
QString QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Bool binds as integer 0/1, floating values as double, bytes as blob, other numbers as int64, and
// an invalid date as null. Everything else, valid dates included, binds as PlainText in UTF-8.
// SQLITE_TRANSIENT makes SQLite copy the bytes, because the local arrays are gone once this
// returns.
void BindValue(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
    {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId())
    {
    case QMetaType::Bool:
        sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        return;
    case QMetaType::QByteArray:
    {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        if (PlainText(value).isEmpty())
        {
            sqlite3_bind_null(stmt, index);
            return;
        }
        break;
    default:
        if (IsNumber(value))
        {
            sqlite3_bind_int64(stmt, index, value.toLongLong());
            return;
        }
    }
    const QByteArray text = PlainText(value).toUtf8();
    sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// SQLite parameter indexes start at 1, so values[0] fills "?1".
void BindAll(sqlite3_stmt* stmt, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        BindValue(stmt, i + 1, values[i]);
}

// The mapping follows the storage class of the current row's value, not the declared column type;
// SQL NULL becomes an invalid QVariant.
QVariant ColumnValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column))
    {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                 sqlite3_column_bytes(stmt, column));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                          sqlite3_column_bytes(stmt, column));
    default:
        return QVariant();
    }
}

// Uses the same mapping as ColumnValue, for the argument values SQLite passes to functions.
QVariant SqlValue(sqlite3_value* value)
{
    switch (sqlite3_value_type(value))
    {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                                 sqlite3_value_bytes(value));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_value_blob(value)), sqlite3_value_bytes(value));
    default:
        return QVariant();
    }
}

// Reads the last error message held by the connection, so it must be called before any other call
// on the same connection.
QString ErrorText(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

namespace
{

// The schemas (attached files) whose tables a statement reads or writes, as SQLite resolves them.
QStringList SchemasOf(sqlite3* db, const QString& sql)
{
    // SQLite calls the authorizer once for each table or column access while it prepares a
    // statement. The statement is therefore prepared only to collect the schema names, then
    // finalized without running. The authorizer is cleared afterwards, and a statement that fails
    // to prepare yields whatever was collected before the failure.
    QStringList schemas;
    auto collect = [](void* out, int action, const char*, const char*, const char* schema, const char*) -> int
    {
        if ((action == SQLITE_READ || action == SQLITE_INSERT || action == SQLITE_UPDATE ||
             action == SQLITE_DELETE) &&
            schema)
        {
            auto* list = static_cast<QStringList*>(out);
            const QString name = QString::fromUtf8(schema);
            if (!list->contains(name))
                *list << name;
        }
        return SQLITE_OK;
    };
    sqlite3_set_authorizer(db, collect, &schemas);
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &raw, nullptr);
    sqlite3_finalize(raw);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    return schemas;
}

// schema -> file of every attached table file.
QHash<QString, QString> AttachedFiles(sqlite3* db)
{
    QHash<QString, QString> files;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &raw, nullptr) != SQLITE_OK)
        return files;
    while (sqlite3_step(raw) == SQLITE_ROW)
    {
        const QString schema = ColumnValue(raw, 1).toString();
        const QString file = ColumnValue(raw, 2).toString();
        if (schema != QLatin1String("main") && schema != QLatin1String("temp") && !file.isEmpty())
            files.insert(schema, file);
    }
    sqlite3_finalize(raw);
    return files;
}

// Whether the file's structure checks out; a check that cannot run counts as damage.
bool PassesQuickCheck(sqlite3* db, const QString& schema)
{
    // quick_check(1) stops at the first problem, and its single row reads "ok" only when none is
    // found.
    sqlite3_stmt* raw = nullptr;
    const QByteArray sql = ("PRAGMA " + QuoteIdentifier(schema) + ".quick_check(1)").toUtf8();
    bool ok = sqlite3_prepare_v2(db, sql.constData(), -1, &raw, nullptr) == SQLITE_OK &&
              sqlite3_step(raw) == SQLITE_ROW && ColumnValue(raw, 0).toString() == QLatin1String("ok");
    sqlite3_finalize(raw);
    return ok;
}

// Masking with 0xff reduces an extended code to its primary one: SQLITE_IOERR_READ (266) becomes
// SQLITE_IOERR (10).
bool IsFileFailure(int code)
{
    switch (code & 0xff)
    {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

// How firmly another program holds an SQLite lock on a file: its exclusive or pending lock keeps every
// reader out, its reserved lock keeps writers out, its shared lock only holds up a commit.
enum class LockHold
{
    // Firmest first: std::min over these values picks the firmest hold.
    Exclusive,
    Reserved,
    Shared,
    None
};

// The locks other processes hold on `files`, read from the kernel's lock table; nothing is opened, so no
// lock this program holds is touched (closing any descriptor of a file would drop them all).
QList<LockHold> HoldsOfOthers(const QStringList& files)
{
    // These are SQLite's Unix lock bytes: the pending byte at 1 GiB, the reserved byte after it,
    // then the 510-byte shared range.
    constexpr qint64 kPendingByte = 0x40000000;
    constexpr qint64 kReservedByte = kPendingByte + 1;
    constexpr qint64 kSharedFirst = kPendingByte + 2;
    constexpr qint64 kSharedLast = kSharedFirst + 510 - 1;
    QList<LockHold> holds(files.size(), LockHold::None);
    // The key copies the device:inode field of /proc/locks, with major and minor numbers in
    // two-digit hex. Files that cannot be stat'ed stay None.
    QHash<QString, int> byInode; // "major:minor:inode" as the lock table writes it -> index in files
    for (int i = 0; i < files.size(); ++i)
    {
        struct stat info = {};
        if (::stat(QFile::encodeName(files[i]).constData(), &info) == 0)
            byInode.insert(QString::asprintf("%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                                             static_cast<unsigned long long>(info.st_ino)),
                           i);
    }
    // The table exists on Linux only; without it, or with no file found, every hold stays None.
    QFile table(QStringLiteral("/proc/locks"));
    if (byInode.isEmpty() || !table.open(QIODevice::ReadOnly | QIODevice::Text))
        return holds;
    // Locks of this process are skipped by pid, and so are non-POSIX entries such as FLOCK or
    // OFDLCK.
    const QString self = QString::number(::getpid());
    // "1: POSIX  ADVISORY  WRITE 4242 08:01:1234 1073741824 1073741824"; waiting requests carry "->".
    for (const QByteArray& raw : table.readAll().split('\n'))
    {
        const QStringList parts = QString::fromLatin1(raw).simplified().split(QLatin1Char(' '));
        // After simplification the fields are: id, class, mode, access, pid, dev:inode, start,
        // end. In a waiting request "->" is field 1, which shifts the rest.
        if (parts.size() < 8 || parts[1] == QLatin1String("->") || parts[1] != QLatin1String("POSIX") ||
            parts[4] == self)
            continue;
        const int index = byInode.value(parts[5], -1);
        if (index < 0)
            continue;
        // An end of "EOF" means the lock runs to the end of the file.
        const qint64 first = parts[6].toLongLong();
        const qint64 last =
            parts[7] == QLatin1String("EOF") ? std::numeric_limits<qint64>::max() : parts[7].toLongLong();
        const auto covers = [&](qint64 from, qint64 to) { return first <= to && last >= from; };
        const bool write = parts[3] == QLatin1String("WRITE");
        LockHold hold = LockHold::None;
        // Worked case: the sample line, a WRITE lock on byte 1073741824, covers the pending byte
        // and gives Exclusive. A READ lock on the shared range gives Shared, and a READ lock on
        // the pending byte alone gives None.
        if (write && (covers(kPendingByte, kPendingByte) || covers(kSharedFirst, kSharedLast)))
            hold = LockHold::Exclusive;
        else if (write && covers(kReservedByte, kReservedByte))
            hold = LockHold::Reserved;
        else if (covers(kSharedFirst, kSharedLast))
            hold = LockHold::Shared;
        // A file can appear on several lines, so the firmest hold found across all of them is
        // kept.
        holds[index] = std::min(holds[index], hold);
    }
    return holds;
}

// Of the files a statement needed, those another program holds most firmly: the ones that kept it out.
// Empty when no other program is seen holding any of them. `readersKeptOut` tells whether those locks keep
// every reader out.
QStringList LockedByOthers(const QStringList& files, bool* readersKeptOut)
{
    // Only files held at the firmest level seen are named. readersKeptOut is true only when that
    // level is Exclusive.
    const QList<LockHold> holds = HoldsOfOthers(files);
    const LockHold firmest =
        holds.isEmpty() ? LockHold::None : *std::min_element(holds.cbegin(), holds.cend());
    *readersKeptOut = firmest == LockHold::Exclusive;
    QStringList locked;
    if (firmest == LockHold::None)
        return locked;
    for (int i = 0; i < files.size(); ++i)
        if (holds[i] == firmest)
            locked << files[i];
    return locked;
}

QString Quoted(const QString& path)
{
    return QLatin1Char('\'') + QDir::toNativeSeparators(path) + QLatin1Char('\'');
}

} // namespace

// The engine text is returned unchanged unless the code is a file failure and there is a file or
// folder to name. For several files the subject reads "the table files 'a', 'b' and 'c'". Example:
// SQLITE_BUSY on one file gives "The table file '…' is in use by another program (database is
// locked)."
QString FileFailureText(int code, const QString& engineText, const QStringList& files, const QString& folder)
{
    if (!IsFileFailure(code) || (files.isEmpty() && folder.isEmpty()))
        return engineText;
    QString subject;
    bool plural = false;
    if (files.size() == 1)
        subject = QStringLiteral("the table file ") + Quoted(files.first());
    else if (!files.isEmpty())
    {
        QStringList quoted;
        for (const QString& file : files)
            quoted << Quoted(file);
        const QString last = quoted.takeLast();
        subject = QStringLiteral("the table files ") + quoted.join(QStringLiteral(", ")) +
                  QStringLiteral(" and ") + last;
        plural = true;
    }
    else
        subject = QStringLiteral("a table file in the database folder ") + Quoted(folder);
    // The verb agrees with the subject: "is" for one file or the folder, "are" for several.
    const QString is = plural ? QStringLiteral("are") : QStringLiteral("is");
    QString sentence;
    switch (code & 0xff)
    {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        sentence = subject + QLatin1Char(' ') + is + QStringLiteral(" damaged");
        break;
    case SQLITE_READONLY:
        sentence =
            subject + QStringLiteral(" cannot be written: the file or the database folder is read-only");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        sentence = subject + QLatin1Char(' ') + is + QStringLiteral(" in use by another program");
        break;
    case SQLITE_FULL:
        sentence = QStringLiteral("The disk is full, so ") + subject + QStringLiteral(" cannot grow");
        break;
    case SQLITE_IOERR:
        sentence = subject + QStringLiteral(" could not be read or written");
        break;
    case SQLITE_CANTOPEN:
        sentence = subject + QStringLiteral(" could not be opened");
        break;
    // SQLITE_PERM, which IsFileFailure accepts but no case above names, ends up here.
    default:
        sentence = subject + QStringLiteral(" may not be used");
        break;
    }
    // Capitalises the leading "the" or "a"; "The disk…" is already capitalised.
    sentence[0] = sentence[0].toUpper();
    return sentence + QStringLiteral(" (") + engineText + QStringLiteral(").");
}

// Failures that are not file failures keep the engine text. The one exception is "no such table",
// with or without a schema prefix: there BrokenTableText may give the reason the table is missing.
QString FailureText(sqlite3* db, int code, const QString& engineText, const QString& sql)
{
    if (!IsFileFailure(code))
    {
        // A table whose file could not be attached is missing to SQLite; say why instead.
        static const QRegularExpression noSuchTable(QStringLiteral("^no such table: (?:\\w+\\.)?(\\w+)$"));
        const QRegularExpressionMatch match = noSuchTable.match(engineText);
        if (match.hasMatch())
        {
            const QString broken = BrokenTableText(db, match.captured(1));
            if (!broken.isEmpty())
                return broken;
        }
        return engineText;
    }
    // Only attached files are ever named. Schemas the statement touches that are main or temp are
    // dropped here.
    const QHash<QString, QString> attached = AttachedFiles(db);
    QStringList schemas;
    if (!sql.isEmpty())
        for (const QString& schema : SchemasOf(db, sql))
            if (attached.contains(schema))
                schemas << schema;
    // When several files could hold the damage, each one gets a quick check and only those failing
    // it are named; if all of them pass, all stay named.
    if (schemas.size() > 1 && ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB))
    {
        QStringList damaged;
        for (const QString& schema : std::as_const(schemas))
            if (!PassesQuickCheck(db, schema))
                damaged << schema;
        if (!damaged.isEmpty())
            schemas = damaged;
    }
    QStringList files;
    for (const QString& schema : std::as_const(schemas))
        files << attached.value(schema);
    const bool busy = (code & 0xff) == SQLITE_BUSY;
    bool readersKeptOut = false;
    // With SQLITE_BUSY, kernel lock holds narrow the list to files another process really holds.
    // When no holder is found, the list stays as it was.
    if (busy)
    {
        // Name only the files another program really holds; a commit names none itself, so look at all.
        QStringList candidates = files;
        if (candidates.isEmpty())
        {
            candidates = attached.values();
            candidates.sort();
        }
        const QStringList locked = LockedByOthers(candidates, &readersKeptOut);
        if (!locked.isEmpty())
            files = locked;
    }
    QString folder;
    // The folder of any attached file serves, because FileFailureText names it only when no file
    // is named.
    if (!attached.isEmpty())
        folder = QFileInfo(attached.cbegin().value()).absolutePath();
    const QString text = FileFailureText(code, engineText, files, folder);
    // NoteLockFailure receives the final message and whether readers were kept out.
    if (busy)
        NoteLockFailure(db, files, readersKeptOut, text);
    return text;
}

// The extended code and the engine message are read before FailureText runs, because FailureText
// runs more statements on the same connection, which replace the connection's error state.
void Fail(sqlite3* db, const QString& sql)
{
    const int code = sqlite3_extended_errcode(db);
    throw ESqlError(FailureText(db, code, ErrorText(db), sql), code);
}

// sqlite3_sql gives the statement's own SQL, so FailureText can find the schemas that statement
// touches.
void FailStatement(sqlite3_stmt* stmt)
{
    Fail(sqlite3_db_handle(stmt), QString::fromUtf8(sqlite3_sql(stmt)));
}

// A statement without an in-use flag is finalized. A flagged statement is instead reset, has its
// bindings cleared, and its flag set false, so it can be used again.
CachedStatement::~CachedStatement()
{
    if (!m_stmt)
        return;
    if (!m_inUse)
    {
        sqlite3_finalize(m_stmt);
        return;
    }
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    *m_inUse = false;
}

// The moved-from object is left null, so its destructor does nothing.
CachedStatement::CachedStatement(CachedStatement&& other) noexcept
    : m_stmt(other.m_stmt), m_inUse(other.m_inUse)
{
    other.m_stmt = nullptr;
    other.m_inUse = nullptr;
}

// Returns true for a row and false when the statement is done; any other result throws through
// FailStatement, which never returns.
bool CachedStatement::Step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    FailStatement(m_stmt);
}

// The grammar is: name (= or <>) 'value', joined by "and" in any case. A doubled quote inside a
// value stands for one quote, and blank input gives no terms. Example: "Name = 'O''Hara' and Kind
// <> 'x'" gives two terms, the first with the value O'Hara.
QList<FilterTerm> ParseFilter(const QString& filter)
{
    QList<FilterTerm> terms;
    int pos = 0;
    const int size = filter.size();
    auto invalid = [&]() -> EDatabaseError
    { return EDatabaseError(QStringLiteral("Invalid filter expression: %1").arg(filter)); };
    auto skipBlanks = [&]()
    {
        while (pos < size && filter[pos].isSpace())
            ++pos;
    };
    auto isNameChar = [&](int at)
    { return at < size && (filter[at].isLetterOrNumber() || filter[at] == '_'); };
    skipBlanks();
    if (pos == size)
        return terms;
    for (;;)
    {
        FilterTerm term;
        skipBlanks();
        const int nameStart = pos;
        while (isNameChar(pos))
            ++pos;
        term.field = filter.mid(nameStart, pos - nameStart);
        if (term.field.isEmpty())
            throw invalid();
        skipBlanks();
        // "<>" is tested before "=".
        if (filter.mid(pos, 2) == QLatin1String("<>"))
        {
            term.equal = false;
            pos += 2;
        }
        else if (pos < size && filter[pos] == '=')
            ++pos;
        else
            throw invalid();
        skipBlanks();
        if (pos >= size || filter[pos] != '\'')
            throw invalid();
        for (++pos;; ++pos)
        {
            // A value with no closing quote is rejected.
            if (pos >= size)
                throw invalid();
            if (filter[pos] != '\'')
                term.value += filter[pos];
            else if (pos + 1 < size && filter[pos + 1] == '\'')
                term.value += filter[++pos];
            else
                break;
        }
        // Steps past the closing quote.
        ++pos;
        terms << term;
        skipBlanks();
        if (pos == size)
            return terms;
        if (filter.mid(pos, 3).compare(QLatin1String("and"), Qt::CaseInsensitive) != 0)
            throw invalid();
        pos += 3;
    }
}

// Splits on ';', trims each part and drops blank ones: " a; ;b " gives ["a", "b"].
QStringList SplitFieldNames(const QString& names)
{
    QStringList fields;
    for (const QString& part : names.split(QLatin1Char(';')))
    {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            fields << name;
    }
    return fields;
}

// loPartialKey means a prefix match; loCaseInsensitive applies to both the prefix match and the
// full match.
bool TextMatches(const QString& text, const QString& wanted, TLocateOptions options)
{
    const Qt::CaseSensitivity cs =
        options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (options.testFlag(loPartialKey))
        return text.startsWith(wanted, cs);
    return text.compare(wanted, cs) == 0;
}

// The wanted value goes through the same steps as stored data. A boolean field searched for "yes"
// is stored as 1, which TextForm shows as "True", the same text a stored true gives.
QString WantedText(const QVariant& value, TFieldType type)
{
    return TextForm(StorageValueOrSelf(value, type), type);
}

// Builds an SQL call to the function brenwick_match. The type and the options go in as integers,
// and the wanted value is left as a "?" parameter for the caller to bind.
QString MatchCondition(const QString& quotedColumn, TFieldType type, TLocateOptions options)
{
    return QStringLiteral("brenwick_match(%1, ?, %2, %3)")
        .arg(quotedColumn)
        .arg(int(type))
        .arg(options.toInt());
}

// Each value is shown through TextForm as of unknown type, and a missing value shows as empty
// text. Example: table Parts, columns Code and Rev, values "A1" and 2 give "Key violation: Parts
// already has a record with Code 'A1' and Rev '2'."
QString KeyViolationMessage(const QString& table, const QStringList& columns, const QVariantList& values)
{
    QStringList parts;
    for (int i = 0; i < columns.size(); ++i)
        parts << QStringLiteral("%1 '%2'").arg(columns[i], TextForm(values.value(i), TFieldType::ftUnknown));
    return QStringLiteral("Key violation: %1 already has a record with %2.")
        .arg(table, parts.join(QStringLiteral(" and ")));
}

} // namespace DbSupport
