#include "platform/db/DbSupport.h"
#include "platform/db/PackedRows.h"

#include <QCache>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

using namespace DbSupport;

namespace
{

// `:name` parameters in order of first use, skipping literals, quoted names and comments.
QStringList ParameterNames(const QString& sql)
{
    QStringList names;
    const int size = sql.size();
    auto skipTo = [&](int from, const QString& end)
    {
        const int at = sql.indexOf(end, from);
        return at < 0 ? size : at + int(end.size()) - 1;
    };
    for (int i = 0; i < size; ++i)
    {
        const QChar c = sql[i];
        const QChar next = i + 1 < size ? sql[i + 1] : QChar();
        if (c == '\'' || c == '"' || c == '`')
            i = skipTo(i + 1, QString(c));
        else if (c == '[')
            i = skipTo(i + 1, QStringLiteral("]"));
        else if (c == '-' && next == '-')
            i = skipTo(i + 2, QStringLiteral("\n"));
        else if (c == '/' && next == '*')
            i = skipTo(i + 2, QStringLiteral("*/"));
        else if (c == ':' && next == ':')
            ++i;
        else if (c == ':' && (next.isLetter() || next == '_'))
        {
            int end = i + 1;
            while (end < size && (sql[end].isLetterOrNumber() || sql[end] == '_'))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1);
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
            i = end - 1;
        }
    }
    return names;
}

// Named parameters from `named` (by lower-case name), anonymous ones from `anonymous` in order.
void BindParameters(sqlite3_stmt* stmt, const QVariantMap& named, const QVariantList& anonymous)
{
    int nextAnonymous = 0;
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i)
    {
        const char* name = sqlite3_bind_parameter_name(stmt, i);
        if (!name)
            BindValue(stmt, i, anonymous.value(nextAnonymous++));
        else
            BindValue(stmt, i, named.value(QString::fromUtf8(name + 1).toLower()));
    }
}

QString WithoutTrailingSemicolons(const QString& sql)
{
    QString text = sql.trimmed();
    while (text.endsWith(QLatin1Char(';')))
    {
        text.chop(1);
        text = text.trimmed();
    }
    return text;
}

TFieldType TypeOfValue(const QVariant& value)
{
    switch (value.typeId())
    {
    case QMetaType::LongLong:
        return TFieldType::ftInteger;
    case QMetaType::Double:
        return TFieldType::ftFloat;
    default:
        return TFieldType::ftString;
    }
}

bool NamesOneColumn(const QStringList& columnNames, const QString& name)
{
    return std::count_if(columnNames.cbegin(), columnNames.cend(),
                         [&](const QString& column)
                         { return column.compare(name, Qt::CaseInsensitive) == 0; }) == 1;
}

// Rows read ahead by a search before it asks the engine whether anything further on matches: a match
// near the top is found without the cost of that question.
const int kLocateReadAhead = 256;

// One Locate: the fields' indexes and types, the texts wanted in them, the options.
struct LocateSearch
{
    QList<int> fields;
    QList<TFieldType> types;
    QStringList wanted;
    TLocateOptions options;

    bool matches(const PackedRows& rows, int row) const
    {
        for (int f = 0; f < fields.size(); ++f)
        {
            if (!TextMatches(TextForm(rows.value(row, fields[f]), types[f]), wanted[f], options))
                return false;
        }
        return true;
    }

    bool matches(const QVariantList& row) const
    {
        if (row.isEmpty())
            return false;
        for (int f = 0; f < fields.size(); ++f)
        {
            if (!TextMatches(TextForm(row.value(fields[f]), types[f]), wanted[f], options))
                return false;
        }
        return true;
    }

    // A partial search whose texts extend those of `wider` matches only rows that `wider` matches.
    bool narrows(const LocateSearch& wider) const
    {
        if (!options.testFlag(loPartialKey) || options != wider.options || fields != wider.fields ||
            types != wider.types)
            return false;
        for (int f = 0; f < wanted.size(); ++f)
        {
            if (!wanted[f].startsWith(wider.wanted[f]))
                return false;
        }
        return true;
    }
};

// Rows of a windowed query read at a time, and the rows at the top of the list a search looks at before
// it asks the engine; a search that finds more matches than it can sort out in memory asks for the first
// in the list's order.
const int kWindowRows = 128;
const int kWindowsKept = 16;
const int kSearchedInMemory = 256;
const int kMatchesSortedInMemory = 4096;

bool IsAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 128; });
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether a text as SQLite stores it (UTF-8) matches the ASCII text `wanted` as TextMatches says: 1 or 0,
// or -1 when a character outside ASCII comes first, which letter case folding might make equal to an
// ASCII letter (the Kelvin sign folds to "k").
int AsciiTextMatches(std::string_view text, const QByteArray& wanted, TLocateOptions options)
{
    const bool anyCase = options.testFlag(loCaseInsensitive);
    const size_t common = std::min(text.size(), size_t(wanted.size()));
    for (size_t i = 0; i < common; ++i)
    {
        const char t = text[i];
        if (static_cast<unsigned char>(t) >= 0x80)
            return anyCase ? -1 : 0;
        if (t != wanted[i] && !(anyCase && AsciiLower(t) == AsciiLower(wanted[i])))
            return 0;
    }
    // A shorter text is all ASCII here, so it has fewer characters; a longer one has more.
    if (text.size() < size_t(wanted.size()))
        return 0;
    return options.testFlag(loPartialKey) || text.size() == size_t(wanted.size()) ? 1 : 0;
}

// A condition that an index can serve and that every row the search matches meets: the engine's LIKE
// ignores the letter case of ASCII letters only, so it stands in only for searches in ASCII.
QString IndexedCondition(const QString& column, TFieldType type, const QString& wanted,
                         TLocateOptions options, QVariantList& values)
{
    if (type != TFieldType::ftString || wanted.isEmpty())
        return QString();
    if (!options.testFlag(loCaseInsensitive))
    {
        if (options.testFlag(loPartialKey))
            return QString();
        values << wanted;
        return column + QStringLiteral(" = ?");
    }
    if (!IsAscii(wanted))
        return QString();
    QString pattern = wanted;
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    if (options.testFlag(loPartialKey))
        pattern += QLatin1Char('%');
    values << pattern;
    return column + QStringLiteral(" LIKE ? ESCAPE '\\'");
}

} // namespace

// The rows are read from an open statement as far as they are needed and kept; the statement is given up
// (after reading the rest) when the session closes its connection.
struct TQuery::Private : TCursorClient
{
    TDatabaseSession* session = nullptr;
    sqlite3_stmt* stmt = nullptr;
    PackedRows rows;
    bool allFetched = true;
    int current = -1;
    QList<int> fieldColumn;

    // What the open statement runs, so the engine can answer for the rows not read yet, and the change
    // count of the session when it started: after a change those rows may differ from what it yields.
    QString view;
    QVariantMap params;
    QVariantList filterValues;
    QStringList columnNames;
    quint64 openedAt = 0;
    // The last search that found nothing, and the session's change count then: until the rows change, a
    // longer text for a partial search cannot find anything either.
    std::optional<LocateSearch> lastMiss;
    quint64 lastMissAt = 0;

    // A streaming query gives its statement up once the program is idle, so no table file stays locked,
    // and starts it again where it stopped when more rows are wanted.
    QObject* owner = nullptr;
    bool parkPending = false;

    // A windowed query: the keys of its rows in the list's order, the rows of one window, the current row.
    bool windowed = false;
    QString inner;          // the query's own SQL
    QStringList windowKeys; // quoted output columns of the key
    QList<int> keyIndexes;  // the key's fields
    QString keyOrder;       // " ORDER BY ..." giving the list's order
    QString filterSql;      // the filter's condition, empty when none
    int sortColumn = -1;    // the output column of the sort field; -1: in key order
    bool ascending = true;
    // The keys of the rows from keysFrom on. A list opened (or sorted) on a long table first holds only the
    // keys around the row it stands on, and reads the rest once its page is painted or anything needs them:
    // until then rowCount counts every row all the same.
    PackedRows keys;
    int keysFrom = 0;
    int rowCount = 0;
    // How many keys the list had when last read, and about their bytes; closing the query keeps these.
    int keysRead = 0;
    qsizetype keyBytesRead = 0;
    // The rows of the key's table last counted, and the session's change count then: a sort does not
    // change them.
    QString countedTable;
    int countedRows = 0;
    quint64 countedAt = 0;
    // Whether every key is one ASCII text and the keys stand in the byte order of those texts, either way:
    // a search on the key then halves the keys instead of passing over them. Worked out on the first search.
    enum class KeyTextOrder
    {
        Unknown,
        None,
        Ascending,
        Descending
    };
    KeyTextOrder keyTextOrder = KeyTextOrder::Unknown;
    // While keys are read, whoever hears of its progress may paint: nothing then reads rows of the list.
    bool readingKeys = false;
    // Windows read, by their first row: a row once read keeps its values until the query runs again,
    // as a streamed row does.
    QCache<int, QList<QVariantList>> windows{kWindowsKept};
    QVariantList currentRow;
    // The record a query opened again stands on, by its key, else by its place.
    QVariantList keepKey;
    int keepPlace = 0;
    // The table column each output column shows as it is, by database and table; empty for a computed one.
    struct Origin
    {
        QString schema;
        QString table;
        QString column;
    };
    QList<Origin> origins;
    TQuery* self = nullptr;

    // A live query's table, the table column of each field (empty when computed) and the key's fields.
    bool live = false;
    QString baseTable;
    QStringList originColumns;
    QStringList keyColumns;
    QList<int> keyFields;

    ~Private() override { finish(); }

    struct KeyTable;
    std::optional<KeyTable> keyTable();
    QStringList opcodes(const QString& sql);
    qint64 number(const QString& sql, const QVariantList& values);
    void readKeys(const QString& sql, const QVariantList& values, PackedRows& into, int expected);
    void loadKeys(const QVariantList& keepKey, int keepPlace);
    bool readAround(const KeyTable& table, const QVariantList& keepKey, int keepPlace);
    void readAllKeys(const KeyTable* table, int expected);
    bool keysPartial() const { return keysFrom != 0 || keys.size() != rowCount; }
    std::string currentKeyBytes() const;
    void keepOnly(const std::string& currentKey);
    void ensureKeys();
    void readWhole(const QVariantList& currentKey);
    void reverseKeys();
    QVariantList windowRow(int recNo);
    void setCurrent(int recNo);
    int locateWindowed(const LocateSearch& search);
    int locateInKeys(const LocateSearch& search);
    int locateInSortedKeys(const QString& wanted, TLocateOptions options);
    static KeyTextOrder textOrderOf(const PackedRows& keys);

    void ReleaseCursor() override
    {
        try
        {
            fetchAll();
        }
        catch (...)
        {
            finish();
        }
    }

    void start(sqlite3_stmt* opened)
    {
        finish();
        rows.clear();
        current = -1;
        stmt = opened;
        allFetched = false;
        session->d->cursors << this;
        parkWhenIdle();
    }

    void finish()
    {
        const bool reading = !allFetched;
        allFetched = true;
        if (stmt)
        {
            sqlite3_finalize(stmt);
            stmt = nullptr;
        }
        if (reading)
            session->d->cursors.removeOne(this);
    }

    void parkWhenIdle()
    {
        if (parkPending || !owner || !QCoreApplication::instance())
            return;
        parkPending = true;
        QTimer::singleShot(0, owner,
                           [this]
                           {
                               parkPending = false;
                               park();
                           });
    }

    // Ends the statement; the rows read so far stay, and reading goes on later from the next one.
    void park()
    {
        if (!stmt || allFetched)
            return;
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }

    void resume()
    {
        const QString sql =
            QStringLiteral("SELECT * FROM (\n") + view + QStringLiteral("\n) LIMIT -1 OFFSET ?");
        sqlite3* db = session->Handle();
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
            Fail(db, sql);
        QVariantList anonymous = filterValues;
        anonymous << rows.size();
        BindParameters(raw, params, anonymous);
        stmt = raw;
        parkWhenIdle();
    }

    bool fetchOne()
    {
        if (allFetched)
            return false;
        if (!stmt)
            resume();
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
        {
            rows.appendFromStatement(stmt, fieldColumn);
            return true;
        }
        // The statement ends either way, once its failure has been put into words. Rows that another
        // program's lock kept out are not the end of the list: the next fetch reads on from there.
        const int code = sqlite3_extended_errcode(sqlite3_db_handle(stmt)) & 0xff;
        const bool keptOut = rc != SQLITE_DONE && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
        const auto ending = qScopeGuard([this, keptOut] { keptOut ? park() : finish(); });
        if (rc != SQLITE_DONE)
            FailStatement(stmt);
        return false;
    }

    void fetchUpTo(int count)
    {
        while (rows.size() < count && fetchOne())
        {
        }
    }

    void fetchAll()
    {
        while (fetchOne())
        {
        }
    }

    // The first row whose fields hold exactly these stored values; -1 when none.
    int find(const QList<int>& fields, const QVariantList& values)
    {
        for (int i = 0;; ++i)
        {
            if (i >= rows.size() && !fetchOne())
                return -1;
            bool same = true;
            for (int f = 0; f < fields.size() && same; ++f)
                same = SameStored(rows.value(i, fields[f]), values.value(f));
            if (same)
                return i;
        }
    }

    // The first row the search matches, reading on as far as needed; -1 when none. Past a short read-ahead
    // the engine is asked first whether any row matches, so a search that finds nothing does not read
    // every row.
    int locate(const LocateSearch& search)
    {
        if (knownMiss(search))
            return -1;
        const int askAt = rows.size() + kLocateReadAhead;
        for (int row = 0;; ++row)
        {
            if (row >= rows.size())
            {
                if (row == askAt && !allFetched && !mayMatch(search))
                    return noMatch(search);
                if (!fetchOne())
                    return noMatch(search);
            }
            if (search.matches(rows, row))
                return row;
        }
    }

    // Whether the search narrows the last one that found nothing, with no change to the rows since.
    bool knownMiss(const LocateSearch& search) const
    {
        return lastMiss && lastMissAt == session->ChangeCount() && search.narrows(*lastMiss);
    }

    int noMatch(const LocateSearch& search)
    {
        lastMiss = search;
        lastMissAt = session->ChangeCount();
        return -1;
    }

    // False when the engine finds no row of the open statement that the search matches; true when it finds
    // one or cannot answer for those rows. It matches by the same function as a search in memory.
    bool mayMatch(const LocateSearch& search) const
    {
        if (openedAt != session->ChangeCount())
            return true;
        QStringList conditions;
        for (int f = 0; f < search.fields.size(); ++f)
        {
            const QString& name = columnNames.value(fieldColumn.value(search.fields[f]));
            if (!NamesOneColumn(columnNames, name))
                return true; // the outer query could not tell it from another
            conditions << MatchCondition(QuoteIdentifier(name), search.types[f], search.options);
        }
        const QString sql = QStringLiteral("SELECT 1 FROM (\n") + view + QStringLiteral("\n) WHERE ") +
                            conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" LIMIT 1");
        try
        {
            CachedStatement stmt = session->d->prepare(sql);
            QVariantList anonymous = filterValues;
            for (const QString& text : search.wanted)
                anonymous << text;
            BindParameters(stmt.get(), params, anonymous);
            return stmt.Step();
        }
        catch (const EDatabaseError&)
        {
            return true;
        }
    }
};

// ---------------------------------------------------------------------------------------------------
// Windows

namespace
{

// A long list first reads the keys of the windows around the row it stands on, this many rows each side;
// a list of up to kReadWhole rows is read whole at once.
const int kKeysAroundPlace = kWindowRows;
const int kReadWhole = 8 * kWindowRows;
// The engine's steps between two reports of a long read's progress.
const int kProgressSteps = 50000;
// Ways of writing a searched text's letters, with letter case ignored, that a search looks up one by one.
const int kMostCaseVariants = 64;

struct ProgressReport
{
    sqlite3_stmt* stmt;
    const PackedRows* rows;
    int rowsBefore;
    double expected;
    TDatabaseSession::Private* session;
};

// How far a read of about `expected` rows is: the rows the engine has passed over while scanning (which for
// a sort is all it does before the first row comes out), and the rows it gave.
int ReportProgress(void* context)
{
    const auto* report = static_cast<const ProgressReport*>(context);
    const double scanned = sqlite3_stmt_status(report->stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
    const double given = report->rows->size() - report->rowsBefore;
    // Nothing may leave through the engine's C code, nor use the connection amid the statement.
    report->session->reportingRead = true;
    try
    {
        report->session->readProgress(
            int(qMin(1.0, (0.9 * scanned + 0.1 * given) / report->expected) * 1000));
    }
    catch (...)
    {
        // Only a display: the read goes on.
    }
    report->session->reportingRead = false;
    return 0;
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// The first position in [from, to) at which `holds` is false, for a test that is true up to some point
// and false from there on.
template <typename Test> int FirstNotHolding(int from, int to, Test holds)
{
    while (from < to)
    {
        const int middle = from + (to - from) / 2;
        if (holds(middle))
            from = middle + 1;
        else
            to = middle;
    }
    return from;
}

} // namespace

// The key's table, when the engine shows that the list's rows are that table's rows, one each, whatever
// else the list joins: the keys are then read from the table alone, through an index that holds the sort
// column and the key, instead of through the list's joins.
struct TQuery::Private::KeyTable
{
    QString from; // "schema"."table"
    QString key;  // the key's column
    QString sort; // the sort field's column; empty when the list is in the key's order
    bool ascending = true;

    QString order(bool up) const
    {
        const QString direction = up ? QString() : QStringLiteral(" DESC");
        return QStringLiteral(" ORDER BY ") +
               (sort.isEmpty() ? QString() : sort + direction + QStringLiteral(", ")) + key + direction;
    }

    // Conditions that pick, in the table's ascending order, the rows before the record with this sort value
    // and key (nearest first: read them in descending order) or the rows from it on, one statement a part.
    // The engine puts a NULL sort value first; a key is never NULL here.
    QList<QPair<QString, QVariantList>> before(const QVariant& value, const QVariant& keyValue) const
    {
        if (sort.isEmpty())
            return {{key + QStringLiteral(" < ?"), {keyValue}}};
        if (IsNullValue(value))
            return {{sort + QStringLiteral(" IS NULL AND ") + key + QStringLiteral(" < ?"), {keyValue}}};
        return {{QStringLiteral("(%1, %2) < (?, ?)").arg(sort, key), {value, keyValue}},
                {sort + QStringLiteral(" IS NULL"), {}}};
    }
    QList<QPair<QString, QVariantList>> atOrAfter(const QVariant& value, const QVariant& keyValue) const
    {
        if (sort.isEmpty())
            return {{key + QStringLiteral(" >= ?"), {keyValue}}};
        if (IsNullValue(value))
            return {{sort + QStringLiteral(" IS NULL AND ") + key + QStringLiteral(" >= ?"), {keyValue}},
                    {sort + QStringLiteral(" IS NOT NULL"), {}}};
        return {{QStringLiteral("(%1, %2) >= (?, ?)").arg(sort, key), {value, keyValue}}};
    }
};

std::optional<TQuery::Private::KeyTable> TQuery::Private::keyTable()
{
    if (windowKeys.size() != 1 || !filterSql.isEmpty())
        return std::nullopt;
    const Origin key = origins.value(fieldColumn.value(keyIndexes.value(0), -1));
    const Origin sort = sortColumn >= 0 ? origins.value(sortColumn) : key;
    if (key.column.isEmpty() || sort.column.isEmpty() || sort.schema != key.schema || sort.table != key.table)
        return std::nullopt;
    KeyTable table;
    table.from = QuoteIdentifier(key.schema) + QLatin1Char('.') + QuoteIdentifier(key.table);
    table.key = QuoteIdentifier(key.column);
    if (sort.column.compare(key.column, Qt::CaseInsensitive) != 0)
        table.sort = QuoteIdentifier(sort.column);
    table.ascending = ascending;
    // The engine drops a left join on a unique key when nothing uses the joined columns, as the row it
    // finds or misses cannot add or remove a row; the list's keys are then read by the same steps as the
    // table's own. A join that could add or remove rows, and any condition, grouping or limit in the list,
    // take steps of their own.
    try
    {
        if (opcodes(QStringLiteral("SELECT ") + windowKeys.first() + QStringLiteral(" FROM (\n") + inner +
                    QStringLiteral("\n)")) !=
            opcodes(QStringLiteral("SELECT ") + table.key + QStringLiteral(" FROM ") + table.from))
            return std::nullopt;
    }
    catch (const EDatabaseError&)
    {
        return std::nullopt;
    }
    return table;
}

// The engine's steps for a statement, by name, in their order.
QStringList TQuery::Private::opcodes(const QString& sql)
{
    CachedStatement stmt = session->d->prepare(QStringLiteral("EXPLAIN ") + sql);
    QStringList names;
    while (stmt.Step())
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1)));
    return names;
}

qint64 TQuery::Private::number(const QString& sql, const QVariantList& values)
{
    CachedStatement stmt = session->d->prepare(sql);
    BindAll(stmt.get(), values);
    return stmt.Step() ? sqlite3_column_int64(stmt.get(), 0) : 0;
}

// Appends the keys a statement gives; a listener of the session hears how far a read of about `expected`
// keys has come.
void TQuery::Private::readKeys(const QString& sql, const QVariantList& values, PackedRows& into, int expected)
{
    CachedStatement stmt = session->d->prepare(sql);
    BindParameters(stmt.get(), params, values);
    QList<int> columns;
    for (int i = 0; i < windowKeys.size(); ++i)
        columns << i;
    sqlite3* db = session->Handle();
    readingKeys = true;
    const auto doneReading = qScopeGuard([this] { readingKeys = false; });
    const ProgressReport report{stmt.get(), &into, int(into.size()), double(expected), session->d.get()};
    const bool reporting = expected > 0 && session->d->readProgress;
    if (reporting)
        sqlite3_progress_handler(db, kProgressSteps, ReportProgress, const_cast<ProgressReport*>(&report));
    const auto stopReporting = qScopeGuard(
        [&]
        {
            if (reporting)
                sqlite3_progress_handler(db, 0, nullptr, nullptr);
        });
    while (stmt.Step())
        into.appendFromStatement(stmt.get(), columns);
}

// Reads the list's keys and stands on the row of the key `keepKey`, else on the row at `keepPlace`. A long
// list whose keys come from its table alone first reads only those around that row.
void TQuery::Private::loadKeys(const QVariantList& keepKey, int keepPlace)
{
    windows.clear();
    keyTextOrder = KeyTextOrder::Unknown;
    openedAt = session->ChangeCount();
    const std::optional<KeyTable> table = keyTable();
    if (table && readAround(*table, keepKey, keepPlace))
        return;
    readAllKeys(table ? &*table : nullptr, keysRead);
    const int found = keepKey.isEmpty() ? -1 : keys.find(keepKey);
    setCurrent(found >= 0 ? found : keepPlace);
}

// The keys of the windows around the row to stand on, from the table alone: the record's place in the new
// order is counted through the index of its sort column, so nothing before it is read. False when the list
// is better read whole.
bool TQuery::Private::readAround(const KeyTable& table, const QVariantList& keepKey, int keepPlace)
{
    if (countedTable != table.from || countedAt != session->ChangeCount())
    {
        countedRows = int(number(QStringLiteral("SELECT COUNT(*) FROM ") + table.from, {}));
        countedTable = table.from;
        countedAt = session->ChangeCount();
    }
    const int total = countedRows;
    if (total <= kReadWhole ||
        number(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE %2 IS NULL)").arg(table.from, table.key),
               {}))
        return false;
    // The record's sort value as it is stored now; a record that is gone leaves its place.
    const QVariant key = keepKey.value(0);
    QVariant value;
    bool anchored = false;
    if (keepKey.size() == 1 && !IsNullValue(key))
    {
        CachedStatement stmt = session->d->prepare(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                .arg(table.sort.isEmpty() ? table.key : table.sort, table.from, table.key));
        BindAll(stmt.get(), {key});
        anchored = stmt.Step();
        if (anchored)
            value = ColumnValue(stmt.get(), 0);
    }
    int place = qBound(0, keepPlace, total - 1);
    int placeUp = 0; // the place in the table's ascending order
    if (anchored)
    {
        for (const auto& [condition, values] : table.before(value, key))
            placeUp += int(number(QStringLiteral("SELECT COUNT(*) FROM ") + table.from +
                                      QStringLiteral(" WHERE ") + condition,
                                  values));
        place = table.ascending ? placeUp : total - 1 - placeUp;
    }
    const int windowStart = place - place % kWindowRows;
    const int first = qMax(0, windowStart - kKeysAroundPlace);
    const int last = qMin(total, windowStart + kWindowRows + kKeysAroundPlace);

    // Into the room the keys took before, if any: the rest of them is read into it after the page.
    const std::string standingOn = currentKeyBytes();
    keys.clearKeepingRoom();
    auto failed = qScopeGuard([&] { keepOnly(standingOn); });
    if (!anchored)
        readKeys(QStringLiteral("SELECT ") + table.key + QStringLiteral(" FROM ") + table.from +
                     table.order(table.ascending) + QStringLiteral(" LIMIT ? OFFSET ?"),
                 {last - first, first}, keys, 0);
    else
    {
        // In ascending order: the rows before the record, nearest first, then the record and those after it.
        const int firstUp = table.ascending ? first : total - last;
        const int lastUp = table.ascending ? last : total - first;
        auto read =
            [&](const QList<QPair<QString, QVariantList>>& parts, bool up, int wanted, PackedRows& into)
        {
            const int had = int(into.size());
            for (const auto& [condition, values] : parts)
            {
                const int still = wanted - (int(into.size()) - had);
                if (still <= 0)
                    break;
                readKeys(QStringLiteral("SELECT ") + table.key + QStringLiteral(" FROM ") + table.from +
                             QStringLiteral(" WHERE ") + condition + table.order(up) +
                             QStringLiteral(" LIMIT ?"),
                         QVariantList(values) << still, into, 0);
            }
        };
        PackedRows before;
        read(table.before(value, key), false, placeUp - firstUp, before);
        for (int i = int(before.size()) - 1; i >= 0; --i)
            keys.appendRowBytes(before.rowBytes(i));
        read(table.atOrAfter(value, key), true, lastUp - placeUp, keys);
        if (!table.ascending)
            keys.reverse();
    }
    // A table that changed between the count and the reading, or an order the counts do not follow, is
    // read whole; the keys read meanwhile do not stand for the list.
    if (keys.size() != last - first || (anchored && keys.row(place - first) != QVariantList{key}))
        return false;
    failed.dismiss();
    keysFrom = first;
    rowCount = total;
    keysRead = total;
    keyBytesRead = keys.byteSize() / keys.size() * total;
    setCurrent(place);
    return true;
}

// The key of the row the list stands on, as the keys hold it; empty when it holds none for that row.
std::string TQuery::Private::currentKeyBytes() const
{
    const int at = current - keysFrom;
    return at >= 0 && at < keys.size() ? std::string(keys.rowBytes(at)) : std::string();
}

// What a read of keys that fails (a file another program holds) leaves: the key of the record the list
// stands on, at its place, the rows still counted. The next use reads the rest again and finds that record
// by its key, whatever rows came or went meanwhile.
void TQuery::Private::keepOnly(const std::string& currentKey)
{
    keys.clearKeepingRoom();
    keysFrom = 0;
    windows.clear();
    if (currentKey.empty())
        return;
    keys.appendRowBytes(currentKey);
    keysFrom = current;
}

// Reads every key, from the key's table alone when `table` is given, else through the list's own query.
void TQuery::Private::readAllKeys(const KeyTable* table, int expected)
{
    const QString sql =
        table ? QStringLiteral("SELECT ") + table->key + QStringLiteral(" FROM ") + table->from +
                    table->order(table->ascending)
              : QStringLiteral("SELECT ") + windowKeys.join(QStringLiteral(", ")) +
                    QStringLiteral(" FROM (\n") + inner + QStringLiteral("\n)") +
                    (filterSql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filterSql) + keyOrder;
    // The room for about as many keys as expected is taken at once, with a little to spare, after the old
    // keys are given back: grown step by step, the buffers would hold the old one and one twice its size at
    // once, and give the rest back by copying.
    const qsizetype bytesEach = keysRead > 0 ? keyBytesRead / keysRead : 16;
    const std::string standingOn = currentKeyBytes();
    keys.clearKeepingRoom();
    auto failed = qScopeGuard([&] { keepOnly(standingOn); });
    keys.reserve(expected + expected / 64, (expected + expected / 64) * bytesEach);
    readKeys(sql, table ? QVariantList() : filterValues, keys, expected);
    failed.dismiss();
    keys.squeeze();
    keysFrom = 0;
    rowCount = int(keys.size());
    keysRead = rowCount;
    keyBytesRead = keys.byteSize();
    windows.clear();
    if (table)
    {
        countedTable = table->from;
        countedRows = rowCount;
        countedAt = session->ChangeCount();
    }
    // Worked out now, as the list is read, rather than on the first keystroke of a search.
    keyTextOrder = windowKeys.size() == 1 ? textOrderOf(keys) : KeyTextOrder::None;
}

// Reads the keys a list opened with only some of them still lacks.
void TQuery::Private::ensureKeys()
{
    if (!windowed || !keysPartial() || readingKeys)
        return;
    readWhole(keys.row(current - keysFrom));
}

// Reads every key of a list that stands on the record of `currentKey`. Nothing the user sees changes,
// unless the rows changed since the first keys were read: then the list stands on the same record and its
// views are told once the program is back in its loop (this may run while one of them paints).
void TQuery::Private::readWhole(const QVariantList& currentKey)
{
    const int expected = rowCount;
    const bool unchanged = openedAt == session->ChangeCount();
    const std::optional<KeyTable> table = keyTable();
    readAllKeys(table ? &*table : nullptr, expected);
    if (unchanged && rowCount == expected && keys.row(current) == currentKey)
        return;
    openedAt = session->ChangeCount();
    const int found = keys.find(currentKey);
    setCurrent(found >= 0 ? found : current);
    QTimer::singleShot(0, self,
                       [query = self]
                       {
                           if (!query->Active())
                               return;
                           query->NotifyRowsChanged();
                           query->NotifyRecordChanged();
                       });
}

// The same keys the other way round, also when only some of them are read.
void TQuery::Private::reverseKeys()
{
    keys.reverse();
    keysFrom = rowCount - (keysFrom + int(keys.size()));
    ascending = !ascending;
    windows.clear();
    if (keyTextOrder == KeyTextOrder::Ascending)
        keyTextOrder = KeyTextOrder::Descending;
    else if (keyTextOrder == KeyTextOrder::Descending)
        keyTextOrder = KeyTextOrder::Ascending;
}

// The values of the row at `recNo`, read with the rest of its window; empty when out of range or gone.
QVariantList TQuery::Private::windowRow(int recNo)
{
    if (recNo < 0 || recNo >= rowCount || readingKeys)
        return {};
    const int start = recNo - recNo % kWindowRows;
    if (const QList<QVariantList>* window = windows.object(start))
        return window->value(recNo - start);
    if (start < keysFrom || qMin(start + kWindowRows, rowCount) > keysFrom + keys.size())
    {
        ensureKeys();
        if (recNo >= rowCount)
            return {};
    }
    const int count = qMin(kWindowRows, rowCount - start);
    const int first = start - keysFrom;
    QStringList alternatives;
    QVariantList values;
    QStringList marks;
    const bool single = windowKeys.size() == 1;
    for (int i = 0; i < kWindowRows; ++i)
    {
        // Always as many values, so the statement is prepared once; a NULL finds nothing.
        const QVariantList key = i < count ? keys.row(first + i) : QVariantList(windowKeys.size());
        if (single)
        {
            marks << QStringLiteral("?");
            values << key.value(0);
            continue;
        }
        QStringList parts;
        for (int k = 0; k < windowKeys.size(); ++k)
        {
            parts << windowKeys[k] + QStringLiteral(" = ?");
            values << key.value(k);
        }
        alternatives << QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    const QString condition =
        single ? windowKeys[0] + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')')
               : alternatives.join(QStringLiteral(" OR "));
    CachedStatement stmt = session->d->prepare(QStringLiteral("SELECT * FROM (\n") + inner +
                                               QStringLiteral("\n) WHERE ") + condition);
    BindParameters(stmt.get(), params, values);
    auto* window = new QList<QVariantList>(count);
    while (stmt.Step())
    {
        QVariantList row;
        row.reserve(fieldColumn.size());
        for (int column : std::as_const(fieldColumn))
            row << ColumnValue(stmt.get(), column);
        QVariantList key;
        for (int index : std::as_const(keyIndexes))
            key << row.value(index);
        const std::string bytes = PackedRows::encode(key);
        for (int i = 0; i < count; ++i)
        {
            if ((*window)[i].isEmpty() && keys.rowBytes(first + i) == bytes)
            {
                (*window)[i] = row;
                break;
            }
        }
    }
    const QVariantList result = window->value(recNo - start);
    windows.insert(start, window);
    return result;
}

void TQuery::Private::setCurrent(int recNo)
{
    // The row is read before anything moves: when it cannot be read, the query stays on its record
    // rather than showing the old record's values at the new place.
    const int row = rowCount == 0 ? -1 : qBound(0, recNo, rowCount - 1);
    QVariantList values = row < 0 ? QVariantList() : windowRow(row);
    current = row;
    currentRow = std::move(values);
}

// Returned by locateInKeys when the keys in memory cannot answer the search.
const int kKeysCannotTell = -2;

// The position of the first row, in the list's order, that a search on texts of the key's own fields
// matches, found among the keys in memory without asking the engine: one pass over bytes, the slower
// comparison only for values that are not plain ASCII texts. -1 when none; kKeysCannotTell for a search on
// other fields, on fields of other types, or for texts outside ASCII.
int TQuery::Private::locateInKeys(const LocateSearch& search)
{
    QList<int> places;
    QList<QByteArray> wanted;
    for (int f = 0; f < search.fields.size(); ++f)
    {
        const int place = keyIndexes.indexOf(search.fields[f]);
        if (place < 0 || search.types[f] != TFieldType::ftString || !IsAscii(search.wanted[f]))
            return kKeysCannotTell;
        places << place;
        wanted << search.wanted[f].toLatin1();
    }
    const auto fieldMatches = [&](int row, int f, std::string_view text)
    {
        const int match = text.data() ? AsciiTextMatches(text, wanted.at(f), search.options) : -1;
        if (match >= 0)
            return match == 1;
        return TextMatches(TextForm(keys.value(row, places.at(f)), search.types.at(f)), search.wanted.at(f),
                           search.options);
    };
    // After a write a listed row may be gone or hold other values: a key that matches is only taken once
    // its row, read as it is now, matches too.
    const bool changed = openedAt != session->ChangeCount();
    if (places.size() == 1 && keyIndexes.size() == 1)
    {
        const int found = locateInSortedKeys(search.wanted.first(), search.options);
        if (found == -1 || (found >= 0 && (!changed || search.matches(windowRow(found)))))
            return found;
    }
    for (int row = 0;; ++row)
    {
        row = keys.findFrom(row, places.at(0),
                            [&](int at, std::string_view text) { return fieldMatches(at, 0, text); });
        if (row < 0)
            return -1;
        bool all = true;
        for (int f = 1; f < places.size() && all; ++f)
        {
            const QVariant value = keys.value(row, places.at(f));
            all = TextMatches(TextForm(value, search.types.at(f)), search.wanted.at(f), search.options);
        }
        if (all && (!changed || search.matches(windowRow(row))))
            return row;
    }
}

// Whether every key is one ASCII text, and the texts stand in their bytes' order one way or the other.
TQuery::Private::KeyTextOrder TQuery::Private::textOrderOf(const PackedRows& keys)
{
    bool up = true;
    bool down = true;
    std::string_view previous;
    for (int row = 0; row < keys.size(); ++row)
    {
        const std::string_view text = keys.textAt(row, 0);
        if (!text.data() || !std::all_of(text.cbegin(), text.cend(),
                                         [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            return KeyTextOrder::None;
        if (row > 0)
        {
            const int order = previous.compare(text);
            up = up && order <= 0;
            down = down && order >= 0;
            if (!up && !down)
                return KeyTextOrder::None;
        }
        previous = text;
    }
    return up ? KeyTextOrder::Ascending : KeyTextOrder::Descending;
}

// The first row, in the list's order, whose key the text `wanted` matches under the options, found by
// halving the keys when they are ASCII texts in their bytes' order (a list in the order of its key): the
// keys a text matches then stand together. With letter case ignored, each way of writing the text's
// letters is looked up. -1 when none; kKeysCannotTell when the keys are not so ordered, the text is not
// ASCII or has too many letters.
int TQuery::Private::locateInSortedKeys(const QString& wanted, TLocateOptions options)
{
    if (keyTextOrder == KeyTextOrder::Unknown)
        keyTextOrder = textOrderOf(keys);
    if (keyTextOrder == KeyTextOrder::None || !IsAscii(wanted))
        return kKeysCannotTell;
    QList<QByteArray> variants{wanted.toLatin1()};
    if (options.testFlag(loCaseInsensitive))
    {
        const QByteArray text = variants.first();
        for (int i = 0; i < text.size(); ++i)
        {
            const char lower = AsciiLower(text[i]);
            const char upper = AsciiUpper(text[i]);
            if (lower == upper)
                continue;
            if (variants.size() * 2 > kMostCaseVariants)
                return kKeysCannotTell;
            for (int v = int(variants.size()) - 1; v >= 0; --v)
            {
                QByteArray other = variants[v];
                other[i] = other[i] == lower ? upper : lower;
                variants << other;
            }
        }
    }
    const bool partial = options.testFlag(loPartialKey);
    const int count = int(keys.size());
    const bool up = keyTextOrder == KeyTextOrder::Ascending;
    // The keys in ascending order of their bytes, whichever way the list stands.
    const auto keyAt = [&](int at) { return keys.textAt(up ? at : count - 1 - at, 0); };
    int first = -1;
    for (const QByteArray& variant : std::as_const(variants))
    {
        const std::string_view text(variant.constData(), size_t(variant.size()));
        const auto matches = [&](std::string_view key)
        { return partial ? key.substr(0, text.size()) == text : key == text; };
        const int from = FirstNotHolding(0, count, [&](int at) { return keyAt(at) < text; });
        if (from == count || !matches(keyAt(from)))
            continue;
        // Listed the other way round, the last key it matches comes first.
        const int row =
            up ? from : count - FirstNotHolding(from, count, [&](int at) { return matches(keyAt(at)); });
        first = first < 0 ? row : qMin(first, row);
    }
    return first;
}

// The position of the first row, in the list's order, that the search matches; -1 when none. A search on
// the key's own fields is answered from the keys in memory. Otherwise the rows at the top are looked at
// here; past them the engine finds the matching rows by their indexes.
int TQuery::Private::locateWindowed(const LocateSearch& search)
{
    // A list that holds only some of its keys finds a key's row by its place, and stands there with the
    // keys around it: a list opened again on the record it showed (after an edit, by a bookmark) need not
    // read the whole order.
    if (keysPartial() && !search.options && search.fields == keyIndexes && keyIndexes.size() == 1 &&
        search.types.first() == TFieldType::ftString)
    {
        if (const std::optional<KeyTable> table = keyTable())
        {
            const QVariantList key{search.wanted.first()};
            if (!number(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE %2 = ?)")
                            .arg(table->from, table->key),
                        key))
                return -1;
            // The record it stands on stays current until the caller moves.
            const int was = current;
            const QVariantList wasRow = currentRow;
            const QVariantList wasKey = keys.row(was - keysFrom);
            const bool found = readAround(*table, key, current) && search.matches(currentRow);
            const int place = current;
            current = was;
            currentRow = wasRow;
            if (found)
                return place;
            // The keys may be left half read: the whole list is read.
            readWhole(wasKey);
        }
    }
    ensureKeys();
    // A search for a key is answered from the keys in memory.
    if (!search.options && search.fields == keyIndexes)
    {
        int found = keyIndexes.size() == 1 && search.types.first() == TFieldType::ftString
                        ? locateInSortedKeys(search.wanted.first(), {})
                        : kKeysCannotTell;
        QVariantList key;
        for (int f = 0; f < search.fields.size(); ++f)
        {
            bool ok = search.types[f] == TFieldType::ftString;
            if (ok)
                key << search.wanted[f];
            else if (search.types[f] == TFieldType::ftInteger)
                key << search.wanted[f].toLongLong(&ok);
            if (!ok)
                break;
        }
        if (found == kKeysCannotTell)
            found = key.size() == search.fields.size() ? keys.find(key) : -1;
        if (found >= 0 && search.matches(windowRow(found)))
            return found;
    }
    if (knownMiss(search))
        return -1;
    const int inKeys = locateInKeys(search);
    if (inKeys != kKeysCannotTell)
        return inKeys >= 0 ? inKeys : noMatch(search);
    const int count = keys.size();
    const int top = qMin(count, kSearchedInMemory);
    for (int row = 0; row < top; ++row)
    {
        if (search.matches(windowRow(row)))
            return row;
    }
    if (top == count)
        return noMatch(search);

    QStringList conditions;
    QStringList notNull;
    QVariantList values = filterValues;
    if (!filterSql.isEmpty())
        conditions << filterSql;
    for (int f = 0; f < search.fields.size(); ++f)
    {
        const QString& name = columnNames.value(fieldColumn.value(search.fields[f]));
        if (!NamesOneColumn(columnNames, name))
        {
            // The engine could not tell the column from another: read the rows.
            for (int row = top; row < count; ++row)
            {
                if (search.matches(windowRow(row)))
                    return row;
            }
            return noMatch(search);
        }
        const QString column = QuoteIdentifier(name);
        if (search.types[f] == TFieldType::ftString && !search.wanted[f].isEmpty())
            notNull << column + QStringLiteral(" IS NOT NULL");
        const QString indexed =
            IndexedCondition(column, search.types[f], search.wanted[f], search.options, values);
        if (!indexed.isEmpty())
            conditions << indexed;
        conditions << MatchCondition(column, search.types[f], search.options);
        values << search.wanted[f];
    }
    const QString from = QStringLiteral(" FROM (\n") + inner + QStringLiteral("\n) WHERE ") +
                         conditions.join(QStringLiteral(" AND "));
    const QString keyList = windowKeys.join(QStringLiteral(", "));
    QList<int> columns;
    for (int i = 0; i < windowKeys.size(); ++i)
        columns << i;

    // Few matches: the first of them in the list's order is found among the keys in memory. A column of an
    // outer-joined table is searched through its own index only once the engine knows a match cannot be
    // NULL: until then it must read the list's rows in their order and look at each.
    PackedRows matches;
    {
        CachedStatement stmt = session->d->prepare(
            QStringLiteral("SELECT ") + keyList + QStringLiteral(" FROM (\n") + inner +
            QStringLiteral("\n) WHERE ") + (notNull + conditions).join(QStringLiteral(" AND ")) +
            QStringLiteral(" LIMIT ") + QString::number(kMatchesSortedInMemory + 1));
        BindParameters(stmt.get(), params, values);
        while (stmt.Step())
            matches.appendFromStatement(stmt.get(), columns);
    }
    if (matches.isEmpty())
        return noMatch(search);
    // One pass over the keys below the top finds the first of them, however few there are.
    if (matches.size() <= kMatchesSortedInMemory)
    {
        std::unordered_set<std::string_view> wanted;
        for (int i = 0; i < matches.size(); ++i)
            wanted.insert(matches.rowBytes(i));
        for (int row = top; row < count; ++row)
        {
            if (wanted.count(keys.rowBytes(row)))
                return row;
        }
        return noMatch(search);
    }
    // Many matches: the engine gives the first in the list's order.
    CachedStatement stmt = session->d->prepare(QStringLiteral("SELECT ") + keyList + from + keyOrder +
                                               QStringLiteral(" LIMIT 1"));
    BindParameters(stmt.get(), params, values);
    if (!stmt.Step())
        return noMatch(search);
    QVariantList key;
    for (int i = 0; i < windowKeys.size(); ++i)
        key << ColumnValue(stmt.get(), i);
    return keys.find(key);
}

TQuery::TQuery(QObject* owner) : TDataSet(owner), d(std::make_unique<Private>())
{
    d->owner = this;
    d->self = this;
}

TQuery::~TQuery()
{
    if (Active())
        InternalClose();
    d->finish();
    if (m_master)
        m_master->m_details.removeAll(QPointer<TQuery>(this));
    qDeleteAll(m_params);
}

// ---------------------------------------------------------------------------------------------------
// SQL and parameters

void TQuery::SetSQL(const QStringList& lines)
{
    Close();
    m_sql = lines;
    QList<TParam*> params;
    for (const QString& name : ParameterNames(SQLText()))
    {
        TParam* kept = nullptr;
        for (TParam* param : std::as_const(m_params))
        {
            if (param->Name().compare(name, Qt::CaseInsensitive) == 0)
                kept = param;
        }
        if (kept)
            m_params.removeOne(kept);
        params << (kept ? kept : new TParam(name));
    }
    qDeleteAll(m_params);
    m_params = params;
}

void TQuery::SetSQL(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    SetSQL(lines);
}

QString TQuery::SQLText() const
{
    return m_sql.join(QStringLiteral("\r\n"));
}

TParam* TQuery::ParamByName(const QString& name) const
{
    for (TParam* param : m_params)
    {
        if (param->Name().compare(name, Qt::CaseInsensitive) == 0)
            return param;
    }
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

QVariantMap TQuery::ParamValues() const
{
    QVariantMap values;
    TDataSet* master = m_master ? m_master->DataSet() : nullptr;
    for (const TParam* param : m_params)
    {
        QVariant value = param->Value();
        if (!param->Bound() && master)
            value = master->Active() ? master->FieldValue(master->FieldByName(param->Name())->Index())
                                     : QVariant();
        values.insert(param->Name().toLower(), value);
    }
    return values;
}

void TQuery::SetDataSource(TDataSource* master)
{
    if (m_master == master)
        return;
    if (master && master->DataSet() == this)
        throw EDatabaseError(QStringLiteral("A query cannot be its own master"));
    if (m_master)
        m_master->m_details.removeAll(QPointer<TQuery>(this));
    m_master = master;
    if (master)
        master->m_details << QPointer<TQuery>(this);
}

void TQuery::MasterChanged()
{
    TDataSet* master = m_master ? m_master->DataSet() : nullptr;
    if (!Active() || !master || !master->Active())
        return;
    DisableControls();
    try
    {
        Close();
        Open();
    }
    catch (...)
    {
        EnableControls();
        throw;
    }
    EnableControls();
}

int TQuery::ExecSQL()
{
    TDatabaseSession& session = Session();
    const QVariantMap params = ParamValues();
    return session.d->execute(SQLText(), [&](sqlite3_stmt* stmt) { BindParameters(stmt, params, {}); });
}

// ---------------------------------------------------------------------------------------------------
// Opening

void TQuery::InternalOpen()
{
    d->session = &Session();
    sqlite3* db = d->session->Handle();
    const QVariantMap params = ParamValues();
    const QString inner = WithoutTrailingSemicolons(SQLText());

    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, inner.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
        Fail(db, inner);
    const Statement shape(raw);
    const int columnCount = raw ? sqlite3_column_count(raw) : 0;
    if (columnCount == 0)
        throw EDatabaseError(QStringLiteral("The query returns no rows: %1").arg(m_sql.value(0)));
    QList<TColumnInfo> columns;
    for (int i = 0; i < columnCount; ++i)
    {
        TColumnInfo column;
        column.name = QString::fromUtf8(sqlite3_column_name(raw, i));
        column.type = TypeFromDeclared(QString::fromUtf8(sqlite3_column_decltype(raw, i)), &column.size);
        columns << column;
    }
    d->fieldColumn = BindFields(columns);
    d->origins.clear();
    for (int i = 0; i < columnCount; ++i)
    {
        const char* schema = sqlite3_column_database_name(raw, i);
        const char* table = sqlite3_column_table_name(raw, i);
        const char* column = sqlite3_column_origin_name(raw, i);
        d->origins << (schema && table && column
                           ? Private::Origin{QString::fromUtf8(schema), QString::fromUtf8(table),
                                             QString::fromUtf8(column)}
                           : Private::Origin{});
    }

    d->columnNames.clear();
    for (const TColumnInfo& column : std::as_const(columns))
        d->columnNames << column.name;

    QVariantList filterValues;
    const QString filter = FilterCondition(filterValues);
    d->windowed = OpenWindowed(inner, params, filter, filterValues);
    if (d->windowed)
    {
        for (int i = 0; i < FieldCount(); ++i)
            RefineFieldType(i, TypeOfValue(d->currentRow.value(i)));
        d->live = false;
        return;
    }
    QString view = inner;
    if (!filter.isEmpty() || !m_sortField.isEmpty())
    {
        view = QStringLiteral("SELECT * FROM (\n") + inner + QStringLiteral("\n)");
        if (!filter.isEmpty())
            view += QStringLiteral(" WHERE ") + filter;
        if (!m_sortField.isEmpty())
            view += QStringLiteral(" ORDER BY ") + QuoteIdentifier(FieldByName(m_sortField)->FieldName()) +
                    (m_sortAscending ? QString() : QStringLiteral(" DESC"));
    }
    sqlite3_stmt* opened = nullptr;
    if (sqlite3_prepare_v2(db, view.toUtf8().constData(), -1, &opened, nullptr) != SQLITE_OK)
        Fail(db, view);
    BindParameters(opened, params, filterValues);
    d->start(opened);
    d->view = view;
    d->params = params;
    d->filterValues = filterValues;
    d->openedAt = d->session->ChangeCount();
    d->fetchOne();
    d->current = d->rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < FieldCount(); ++i)
        RefineFieldType(i, TypeOfValue(d->rows.value(0, i)));

    d->live = false;
    if (m_requestLive)
    {
        QString table;
        QString schema;
        bool oneTable = true;
        for (int i = 0; i < columnCount; ++i)
        {
            const char* origin = sqlite3_column_table_name(raw, i);
            if (!origin)
                continue;
            const QString name = QString::fromUtf8(origin);
            const QString database = QString::fromUtf8(sqlite3_column_database_name(raw, i));
            if (table.isEmpty())
            {
                table = name;
                schema = database;
            }
            oneTable = oneTable && name == table && database == schema;
        }
        d->baseTable = table;
        d->originColumns.clear();
        for (int column : std::as_const(d->fieldColumn))
        {
            const char* origin = sqlite3_column_origin_name(raw, column);
            d->originColumns << (origin && sqlite3_column_table_name(raw, column) ? QString::fromUtf8(origin)
                                                                                  : QString());
        }
        d->keyColumns.clear();
        d->keyFields.clear();
        if (oneTable && !table.isEmpty())
        {
            d->keyColumns = PrimaryKeyColumns(d->session->TableColumns(table));
            for (const QString& column : std::as_const(d->keyColumns))
                d->keyFields << d->originColumns.indexOf(column);
            d->live = !d->keyColumns.isEmpty() && !d->keyFields.contains(-1);
        }
    }
}

// A query with a window key whose columns the engine can tell apart reads its rows a window at a time.
bool TQuery::OpenWindowed(const QString& inner, const QVariantMap& params, const QString& filter,
                          const QVariantList& filterValues)
{
    if (m_windowKey.isEmpty() || m_requestLive)
        return false;
    QStringList keyColumns;
    QList<int> keyIndexes;
    for (const QString& name : SplitFieldNames(m_windowKey))
    {
        const TField* field = FindField(name);
        const QString column = field ? d->columnNames.value(d->fieldColumn.value(field->Index())) : QString();
        if (column.isEmpty() || !NamesOneColumn(d->columnNames, column))
            return false;
        keyColumns << QuoteIdentifier(column);
        keyIndexes << field->Index();
    }
    if (keyColumns.isEmpty())
        return false;
    d->finish();
    d->rows.clear();
    d->inner = inner;
    d->params = params;
    d->filterSql = filter;
    d->filterValues = filterValues;
    d->windowKeys = keyColumns;
    d->keyIndexes = keyIndexes;
    d->keyOrder = WindowOrder(m_sortAscending);
    d->sortColumn = m_sortField.isEmpty() ? -1 : d->fieldColumn.value(FieldByName(m_sortField)->Index());
    d->ascending = m_sortField.isEmpty() || m_sortAscending;
    // A query opened again to keep its record (a refresh, a sort) is told which one by InternalRefresh.
    const QVariantList keepKey = std::exchange(d->keepKey, {});
    d->loadKeys(keepKey, std::exchange(d->keepPlace, 0));
    return true;
}

// " ORDER BY ..." of a windowed query: the sort field's column in that direction, then the key's.
QString TQuery::WindowOrder(bool ascending) const
{
    const QString direction = m_sortField.isEmpty() || ascending ? QString() : QStringLiteral(" DESC");
    // The key breaks ties within the sort column; a key column that is the sort column already stands in
    // the order, and naming it twice would keep the engine from reading the order from an index.
    QStringList order;
    QString sortColumn;
    if (!m_sortField.isEmpty())
    {
        sortColumn =
            QuoteIdentifier(d->columnNames.value(d->fieldColumn.value(FieldByName(m_sortField)->Index())));
        order << sortColumn + direction;
    }
    for (const QString& column : std::as_const(d->windowKeys))
    {
        if (column != sortColumn)
            order << column + direction;
    }
    return QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
}

void TQuery::SetWindowKey(const QString& keyFields)
{
    Close();
    m_windowKey = keyFields;
}

void TQuery::InternalClose()
{
    d->windowed = false;
    d->keys.clear();
    d->keysFrom = 0;
    d->rowCount = 0;
    d->windows.clear();
    d->currentRow.clear();
    d->finish();
    d->rows.clear();
    d->current = -1;
    d->live = false;
    d->lastMiss.reset();
}

// ---------------------------------------------------------------------------------------------------
// Navigation

void TQuery::InternalFirst()
{
    if (d->windowed)
    {
        d->setCurrent(0);
        return;
    }
    if (d->rows.isEmpty())
        d->fetchOne();
    d->current = d->rows.isEmpty() ? -1 : 0;
}

void TQuery::InternalLast()
{
    if (d->windowed)
    {
        d->setCurrent(d->rowCount - 1);
        return;
    }
    d->fetchAll();
    d->current = int(d->rows.size()) - 1;
}

bool TQuery::InternalNext()
{
    if (d->windowed)
    {
        if (d->current + 1 >= d->rowCount)
            return false;
        d->setCurrent(d->current + 1);
        return true;
    }
    if (d->current + 1 >= d->rows.size() && !d->fetchOne())
        return false;
    ++d->current;
    return true;
}

bool TQuery::InternalPrior()
{
    if (d->current <= 0)
        return false;
    if (d->windowed)
        d->setCurrent(d->current - 1);
    else
        --d->current;
    return true;
}

bool TQuery::InternalIsEmpty() const
{
    if (d->windowed)
        return d->rowCount == 0;
    return d->rows.isEmpty() && !d->fetchOne();
}

int TQuery::InternalRecordCount() const
{
    if (d->windowed)
        return d->rowCount;
    d->fetchAll();
    return int(d->rows.size());
}

const QVariantList& TQuery::InternalCurrentRow() const
{
    if (d->windowed)
        return d->currentRow;
    return d->rows.cachedRow(d->current);
}

int TQuery::RecNo() const
{
    return Active() ? d->current : -1;
}

void TQuery::SetRecNo(int recNo)
{
    Scroll(
        [&]
        {
            if (d->windowed)
            {
                if (d->rowCount == 0)
                    return false;
                d->setCurrent(recNo);
                SetEofBof(false, false);
                return true;
            }
            d->fetchUpTo(recNo + 1);
            if (d->rows.isEmpty())
                return false;
            d->current = qBound(0, recNo, int(d->rows.size()) - 1);
            SetEofBof(false, false);
            return true;
        });
}

QVariantList TQuery::RowValues(int recNo)
{
    if (!Active() || recNo < 0)
        return {};
    if (d->windowed)
        return d->windowRow(recNo);
    d->fetchUpTo(recNo + 1);
    return d->rows.row(recNo);
}

int TQuery::FetchedRecordCount() const
{
    if (Active() && d->windowed)
        return d->rowCount;
    return Active() ? int(d->rows.size()) : 0;
}

bool TQuery::HasDeferredRows() const
{
    return Active() && d->windowed && d->keysPartial();
}

void TQuery::ReadDeferredRows()
{
    if (Active())
        d->ensureKeys();
}

bool TQuery::CanFetchMore() const
{
    return Active() && !d->allFetched;
}

void TQuery::FetchMore(int count)
{
    if (Active())
        d->fetchUpTo(int(d->rows.size()) + count);
}

// ---------------------------------------------------------------------------------------------------
// Locating, refreshing, the view

bool TQuery::InternalLocate(const QStringList& fields, const QVariantList& values, TLocateOptions options,
                            const std::function<void()>& beforeMove)
{
    LocateSearch search;
    search.options = options;
    for (int i = 0; i < fields.size(); ++i)
    {
        const TField* field = FieldByName(fields[i]);
        search.fields << field->Index();
        search.types << field->DataType();
        search.wanted << WantedText(values[i], field->DataType());
    }
    const int found = d->windowed ? d->locateWindowed(search) : d->locate(search);
    if (found < 0)
        return false;
    beforeMove();
    if (d->windowed)
        d->setCurrent(found);
    else
        d->current = found;
    return true;
}

// Runs the query again and stands on the same record, else on the row at the same place.
void TQuery::InternalRefresh()
{
    QList<int> keyIndexes;
    const QString keys = KeyFields();
    if (keys.isEmpty())
        for (int i = 0; i < FieldCount(); ++i)
            keyIndexes << i;
    else
        for (const QString& name : SplitFieldNames(keys))
            keyIndexes << FieldByName(name)->Index();
    const int was = d->current;
    QVariantList key;
    for (int index : std::as_const(keyIndexes))
        key << InternalCurrentRow().value(index);
    QVariantList windowKey;
    for (int index : std::as_const(d->keyIndexes))
        windowKey << InternalCurrentRow().value(index);
    const bool windowed = d->windowed;
    // The keys read again mostly take as much room as before: it is kept for them.
    PackedRows room = std::move(d->keys);
    room.clearKeepingRoom();
    InternalClose();
    d->keys = std::move(room);
    if (windowed && was >= 0)
    {
        d->keepKey = windowKey;
        d->keepPlace = was;
    }
    const auto forget = qScopeGuard(
        [this]
        {
            d->keepKey.clear();
            d->keepPlace = 0;
        });
    InternalOpen();
    if (was < 0 || d->windowed)
        return;
    const int found = d->find(keyIndexes, key);
    if (found >= 0)
    {
        d->current = found;
        return;
    }
    d->fetchUpTo(was + 1);
    d->current = qMin(was, int(d->rows.size()) - 1);
}

void TQuery::InternalApplyView(bool keepRecord)
{
    // The same column the other way round, with nothing written since the keys were read: the key breaks
    // every tie, so the new order is exactly the old one reversed, and the engine need not read it again.
    if (keepRecord && d->windowed && !m_sortField.isEmpty() && d->openedAt == d->session->ChangeCount() &&
        d->keyOrder == WindowOrder(!m_sortAscending))
    {
        d->reverseKeys();
        d->keyOrder = WindowOrder(m_sortAscending);
        d->setCurrent(d->current < 0 ? 0 : d->rowCount - 1 - d->current);
        return;
    }
    if (keepRecord)
    {
        InternalRefresh();
        return;
    }
    InternalClose();
    InternalOpen();
}

// ---------------------------------------------------------------------------------------------------
// Writing through a live query

void TQuery::InternalPost(bool inserting, const QVariantList& oldRow, const QVariantList& newRow)
{
    // Read the rest first, so the open statement cannot bring the posted row a second time.
    d->fetchAll();
    const TDatabaseSession::Private::TableRef* ref = d->session->d->findTable(d->baseTable);
    if (!ref)
        throw EDatabaseError(QStringLiteral("Table '%1' does not exist.").arg(d->baseTable));
    const QString from = ref->qualified();
    QVariantList newKey;
    QVariantList oldKey;
    for (int index : std::as_const(d->keyFields))
    {
        newKey << newRow.value(index);
        oldKey << oldRow.value(index);
    }
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (int i = 0; i < d->originColumns.size(); ++i)
    {
        if (d->originColumns[i].isEmpty() || (!inserting && SameStored(oldRow.value(i), newRow.value(i))))
            continue;
        columns << QuoteIdentifier(d->originColumns[i]);
        marks << (inserting ? QStringLiteral("?")
                            : QuoteIdentifier(d->originColumns[i]) + QStringLiteral(" = ?"));
        values << (inserting ? NewRowValue(newRow.value(i), Fields()[i]->DataType()) : newRow.value(i));
    }
    QString sql;
    if (inserting)
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(from, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    else if (!columns.isEmpty())
    {
        QStringList conditions;
        for (int k = 0; k < d->keyColumns.size(); ++k)
        {
            conditions << QuoteIdentifier(d->keyColumns[k]) + QStringLiteral(" IS ?");
            values << oldKey[k];
        }
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(from, marks.join(QStringLiteral(", ")), conditions.join(QStringLiteral(" AND ")));
    }
    if (!sql.isEmpty())
    {
        try
        {
            CachedStatement stmt = d->session->d->prepare(sql);
            BindAll(stmt.get(), values);
            stmt.Step();
        }
        catch (const ESqlError& error)
        {
            if (error.IsKeyViolation())
                throw EDatabaseError(KeyViolationMessage(ref->name, d->keyColumns, newKey));
            throw;
        }
        d->session->d->changed();
    }
    if (!inserting)
    {
        d->rows.replace(d->current, newRow);
        return;
    }
    const int at = m_appending || d->current < 0 ? int(d->rows.size()) : d->current;
    d->rows.insert(at, newRow);
    d->current = at;
}

void TQuery::InternalDelete()
{
    d->fetchAll();
    const TDatabaseSession::Private::TableRef* ref = d->session->d->findTable(d->baseTable);
    if (!ref)
        throw EDatabaseError(QStringLiteral("Table '%1' does not exist.").arg(d->baseTable));
    QStringList conditions;
    QVariantList values;
    for (int k = 0; k < d->keyColumns.size(); ++k)
    {
        conditions << QuoteIdentifier(d->keyColumns[k]) + QStringLiteral(" IS ?");
        values << InternalCurrentRow().value(d->keyFields[k]);
    }
    {
        CachedStatement stmt =
            d->session->d->prepare(QStringLiteral("DELETE FROM %1 WHERE %2")
                                       .arg(ref->qualified(), conditions.join(QStringLiteral(" AND "))));
        BindAll(stmt.get(), values);
        stmt.Step();
    }
    d->session->d->changed();
    d->rows.removeAt(d->current);
    if (d->current < d->rows.size())
        SetEofBof(false, false);
    else
    {
        d->current = int(d->rows.size()) - 1;
        SetEofBof(true, d->rows.isEmpty());
    }
}

QStringList TQuery::DefaultKeyFields() const
{
    if (d->windowed)
        return SplitFieldNames(m_windowKey);
    QStringList names;
    if (!d->live)
        return names;
    for (int index : std::as_const(d->keyFields))
        names << Fields()[index]->FieldName();
    return names;
}

bool TQuery::InternalCanModify() const
{
    return d->live;
}
