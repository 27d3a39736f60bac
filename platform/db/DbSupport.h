#pragma once
// Pieces the data engine's classes share: value conversions between Qt and SQLite, statements, the
// session's internals, filter and locate matching. Not for use outside platform/db.
#include "platform/db/DB.h"

#include <QHash>
#include <QSet>
#include <sqlite3.h>

namespace DbSupport
{

// ---- values

// NULL: no value at all, or a null variant.
bool IsNullValue(const QVariant& value);
// What a new row stores for a field's value: a text field never stores NULL but the empty text.
QVariant NewRowValue(const QVariant& value, TFieldType type);
// The names of the primary key's columns, in the key's order; empty when the table has no key.
QStringList PrimaryKeyColumns(const QList<TColumnInfo>& columns);
// "yyyy-MM-dd HH:mm:ss.zzz": text order is time order.
QString DateTimeText(const QDateTime& value);
QDateTime ParseDateTime(const QString& text);
// The first `size` characters (code points, so a surrogate pair is never split; CR LF counts two and is
// never split either); size 0 keeps all.
QString CutToCharacters(const QString& text, int size);
// A value as stored (NULL, qlonglong, double, QString, QByteArray) turned into the type's text form:
// NULL "", booleans "True"/"False", dates "yyyy-MM-dd HH:mm:ss.zzz".
QString TextForm(const QVariant& stored, TFieldType type);
// A boolean read from a stored value; nullopt-like: `ok` false for text that is no boolean.
bool BooleanOf(const QVariant& stored, bool* ok);
// A program value turned into what a column of the type stores; throws EDatabaseError on a text that is no
// number, boolean or date. An empty text is NULL for every type but text.
QVariant StorageValue(const QVariant& value, TFieldType type);
// Like StorageValue, but a value that does not convert stays as it is (for comparisons).
QVariant StorageValueOrSelf(const QVariant& value, TFieldType type);
bool SameStored(const QVariant& a, const QVariant& b);
TFieldType TypeFromDeclared(const QString& declared, int* size);

// ---- statements

QString QuoteIdentifier(const QString& name);
void BindValue(sqlite3_stmt* stmt, int index, const QVariant& value);
void BindAll(sqlite3_stmt* stmt, const QVariantList& values); // positional, from 1
QVariant ColumnValue(sqlite3_stmt* stmt, int column);
QVariant SqlValue(sqlite3_value* value);
QString ErrorText(sqlite3* db);

// A failed SQLite call; the extended result code tells a key violation from other failures.
class ESqlError : public EDatabaseError
{
public:
    ESqlError(const QString& message, int code) : EDatabaseError(message), m_code(code) {}
    int Code() const { return m_code; }
    bool IsKeyViolation() const { return m_code == SQLITE_CONSTRAINT_PRIMARYKEY; }

private:
    int m_code;
};
// Throws the engine's last error on `db`. When a table file is at fault (damaged, read-only, in use, the
// disk full), the message says so in plain words and names the files that `sql` reads or writes, followed
// by the engine's own text.
[[noreturn]] void Fail(sqlite3* db, const QString& sql = QString());
[[noreturn]] void FailStatement(sqlite3_stmt* stmt);
// The message Fail gives, for the engine's `code` and `engineText`.
QString FailureText(sqlite3* db, int code, const QString& engineText, const QString& sql);
// The same for failures of the named table `files` of the database `folder` (files may be empty).
QString FileFailureText(int code, const QString& engineText, const QStringList& files, const QString& folder);
// Why the table could not be attached when the session connected; empty when nothing is known against it.
// A statement that names such a table fails with this text instead of "no such table".
QString BrokenTableText(sqlite3* db, const QString& table);
// A statement on `db` failed because other programs lock `files`; `readersKeptOut` when their locks keep
// every reader out. `text` is the failure in words. The session then knows the files held (see
// TDatabaseSession::HeldByOthers).
void NoteLockFailure(sqlite3* db, const QStringList& files, bool readersKeptOut, const QString& text);

// Finalises on destruction.
class Statement
{
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(Statement&& other) noexcept : m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }
    sqlite3_stmt* release()
    {
        sqlite3_stmt* stmt = m_stmt;
        m_stmt = nullptr;
        return stmt;
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// A statement borrowed from the session's cache: reset and unbound when returned.
class CachedStatement
{
public:
    CachedStatement(sqlite3_stmt* stmt, bool* inUse) : m_stmt(stmt), m_inUse(inUse) {}
    ~CachedStatement();
    CachedStatement(CachedStatement&& other) noexcept;
    CachedStatement(const CachedStatement&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }
    // Steps once: true for a row, false when done; throws on an error.
    bool Step();

private:
    sqlite3_stmt* m_stmt;
    bool* m_inUse; // nullptr for a statement of its own, finalised here
};

// ---- filters and locating

struct FilterTerm
{
    QString field;
    bool equal = true; // `=`, else `<>`
    QString value;
};
// Parses `Field='text'` / `Field<>'text'` joined by `and`; throws EDatabaseError on anything else.
QList<FilterTerm> ParseFilter(const QString& filter);
QStringList SplitFieldNames(const QString& names);
// True when the stored value's text form matches the wanted text under the options.
bool TextMatches(const QString& text, const QString& wanted, TLocateOptions options);
// The wanted text of a Locate value for a field of the type.
QString WantedText(const QVariant& value, TFieldType type);
// The SQL condition that a column's value matches a wanted text bound at its `?`, giving exactly the
// answer of TextMatches on the value's TextForm (it runs them).
QString MatchCondition(const QString& quotedColumn, TFieldType type, TLocateOptions options);

// "Key violation: Call already has a record with CallNr '000012'."
QString KeyViolationMessage(const QString& table, const QStringList& columns, const QVariantList& values);

} // namespace DbSupport

// A holder of a pending statement that must give it up before the connection closes.
class TCursorClient
{
public:
    virtual ~TCursorClient() = default;
    virtual void ReleaseCursor() = 0;
};

struct TDatabaseSession::Private
{
    struct TableRef
    {
        QString schema; // the attached file's name in SQL
        QString name;   // the table's own spelling
        QString file;
        // "schema"."name", for use in SQL.
        QString qualified() const
        {
            return DbSupport::QuoteIdentifier(schema) + QLatin1Char('.') + DbSupport::QuoteIdentifier(name);
        }
    };

    QString folder; // absolute, ending in '/'
    sqlite3* db = nullptr;
    QString mainFile;
    QHash<QString, TableRef> tables;                 // by lower-case name
    QHash<QString, QList<TColumnInfo>> columnsCache; // by lower-case name
    QHash<QString, QString> broken;                  // lower-case table name -> why its file is unusable
    QSet<QString> emptyFiles; // lower-case names of broken tables whose files hold nothing at all
    // Files that another program holds so that nothing can read them, and the failure that said so.
    QStringList heldFiles;
    QString heldText;
    QHash<QString, sqlite3_stmt*> cache;
    QHash<QString, bool*> cacheInUse;
    QHash<QString, quint64> cacheTaken; // when each was last taken, by the count of takings
    quint64 takings = 0;
    QList<TCursorClient*> cursors;
    // Told how far a long read of a list has come, and set while that report runs.
    TDatabaseSession::TProgress readProgress;
    bool reportingRead = false;
    quint64 changes = 0;
    int depth = 0;
    // The folder may not be written: its tables are attached for reading only.
    bool readOnly = false;
    // Told how far an index being made has come, while Exec runs with one.
    const TDatabaseSession::TProgress* progress = nullptr;
    // Set while that report runs: the connection is in the middle of a statement and may not be used.
    bool reporting = false;

    sqlite3* handle();
    void connect();
    void disconnect();
    void attach(const QString& file, const QString& schema, bool create);
    void loadTables();
    const TableRef* findTable(const QString& name);
    // A statement for the text, from the cache while it is free. With `more`, says whether the text holds
    // more than its first statement (such a text is never kept); without, the rest is not looked at.
    DbSupport::CachedStatement prepare(const QString& sql, bool* more = nullptr);
    // Runs every statement of the text; `bind` binds each one. Returns the rows changed by the last.
    int execute(const QString& sql, const std::function<void(sqlite3_stmt*)>& bind);
    int runStatements(const QString& sql, const std::function<void(sqlite3_stmt*)>& bind);
    // Binds one prepared statement and runs it to its end; sets `changedRows` when it writes.
    void runStatement(sqlite3_stmt* stmt, const std::function<void(sqlite3_stmt*)>& bind, int* changedRows);
    bool createTable(const QString& sql, const std::function<void(sqlite3_stmt*)>& bind, int* changed);
    bool createIndex(const QString& sql, const std::function<void(sqlite3_stmt*)>& bind);
    void simpleExec(const QString& sql);
    // Whether any held file still keeps readers out, tried without waiting; forgets those that are free.
    bool stillHeld();
    void dropCache();
    // Makes room in a full cache by dropping the statement taken longest ago that is not in use; false
    // when every one is in use.
    bool dropLeastRecentlyTaken();
    void changed() { ++changes; }
};
