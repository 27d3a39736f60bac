#include "platform/db/DbSupport.h"
#include "platform/sys/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>
#include <utility>

using namespace DbSupport;

namespace
{

// The connection's own main database. Commits that touch several table files need a named main database
// for SQLite to record them as one (its super-journal); the file holds nothing and goes when released.
const QString kSessionFileName = QStringLiteral(".brenwick-session");
const int kStatementCacheLimit = 200;
// Why a table file that is a folder cannot be used.
const QString kFolderNotFile = QStringLiteral("it is a folder, not a file");
int lockWaitMs = 1500;
bool waitedForLock = false;
quint64 heldFailures = 0;
// A wait longer than this is shown (the busy cursor).
const int kWaitShownAfterMs = 100;
// How often files held by another program are looked at.
const int kHeldPollMs = 250;

// SQLite's own waiting (short sleeps at first, then longer ones, for at most the lock wait in all), and a
// note that the program was held up, so the input that came meanwhile can be looked after. A file the
// session already knows held is not waited for: the statement fails at once.
int WaitForLock(void* session, int count)
{
    if (!static_cast<const TDatabaseSession::Private*>(session)->heldFiles.isEmpty())
        return 0;
    static const int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    static const int totals[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
    constexpr int steps = int(std::size(delays));
    waitedForLock = true;
    int delay = delays[std::min(count, steps - 1)];
    const int prior = count < steps ? totals[count] : totals[steps - 1] + delay * (count - (steps - 1));
    if (prior + delay > lockWaitMs)
    {
        delay = lockWaitMs - prior;
        if (delay <= 0)
            return 0;
    }
    if (prior < kWaitShownAfterMs && prior + delay >= kWaitShownAfterMs)
        emit TLockWatch::Instance().Waiting();
    sqlite3_sleep(delay);
    return 1;
}

struct Registry
{
    QHash<QString, TDatabaseSession*> sessions;
    QHash<QString, QString> knownTables; // lower-case name -> the name as the table spells it
};

// Never freed: datasets of global objects may still reach their session while the program ends.
Registry& TheRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

// Nothing in the program asks SQLite how much memory it holds, and keeping that count takes a lock shared by
// every connection at each allocation: it is turned off before SQLite starts, which is before main.
[[maybe_unused]] const int memoryStatusOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

// Closes every connection when the program ends, so no session file stays behind.
struct ReleaseAtExit
{
    ~ReleaseAtExit() { TDatabaseSession::ReleaseAll(); }
} releaseAtExit;

QString FolderKey(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath());
}

// "'Call.db'", "[CALL]", "Call.DB" -> "Call"
QString StripTableName(const QString& name)
{
    QString bare = name.trimmed();
    if (bare.size() >= 2)
    {
        const QChar first = bare.front();
        const QChar last = bare.back();
        if ((first == '\'' && last == '\'') || (first == '"' && last == '"') ||
            (first == '[' && last == ']') || (first == '`' && last == '`'))
            bare = bare.mid(1, bare.size() - 2).trimmed();
    }
    if (bare.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        bare.chop(3);
    return bare;
}

QString SchemaFor(const QString& bareName)
{
    return QStringLiteral("t_") + bareName.toLower();
}

bool IsTableFileName(const QString& bare)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(bare).hasMatch();
}

QString BareFileName(const QString& file)
{
    QString name = QFileInfo(file).fileName();
    if (name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        name.chop(3);
    return name;
}

void TextFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    const QByteArray text =
        TextForm(SqlValue(args[0]), static_cast<TFieldType>(sqlite3_value_int(args[1]))).toUtf8();
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// The wanted text is the same for every row of one search: it is converted once and kept with the
// statement while SQLite keeps it.
QString WantedArgument(sqlite3_context* context, sqlite3_value* arg)
{
    if (const auto* kept = static_cast<const QString*>(sqlite3_get_auxdata(context, 1)))
        return *kept;
    const QString wanted = SqlValue(arg).toString();
    sqlite3_set_auxdata(context, 1, new QString(wanted),
                        [](void* kept) { delete static_cast<QString*>(kept); });
    return wanted;
}

void MatchFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    const QString text = TextForm(SqlValue(args[0]), static_cast<TFieldType>(sqlite3_value_int(args[2])));
    const QString wanted = WantedArgument(context, args[1]);
    const TLocateOptions options = TLocateOptions::fromInt(sqlite3_value_int(args[3]));
    sqlite3_result_int(context, TextMatches(text, wanted, options) ? 1 : 0);
}

// "UNIQUE constraint failed: Call.CallNr" -> "Key violation: Call already has a record with that CallNr."
QString KeyViolationFromEngine(const QString& message)
{
    const int colon = message.lastIndexOf(QLatin1Char(':'));
    QStringList tables;
    QStringList columns;
    for (const QString& part : message.mid(colon + 1).split(QLatin1Char(',')))
    {
        const QStringList names = part.trimmed().split(QLatin1Char('.'));
        tables << names.first();
        columns << names.last();
    }
    return QStringLiteral("Key violation: %1 already has a record with that %2.")
        .arg(tables.value(0), columns.join(QStringLiteral(" and ")));
}

// Why the folder may not be written, in the system's words; empty when it may (or is missing, which is
// no reason to read only).
QString FolderReadOnlyReason(const QString& folder)
{
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK, AT_EACCESS) == 0 ||
        errno == ENOENT)
        return QString();
    return qt_error_string(errno);
}

// An index's share of the engine's work for each row of its table: SQLite 3.40 runs eight steps a row
// and one more for each indexed term, and some more where a condition picks the rows. An estimate.
qint64 IndexStepsPerRow(const QString& afterOpeningBracket)
{
    qint64 terms = 1;
    int depth = 0;
    qsizetype i = 0;
    for (; i < afterOpeningBracket.size() && depth >= 0; ++i)
    {
        const QChar c = afterOpeningBracket[i];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0)
            ++terms;
    }
    const bool condition = afterOpeningBracket.mid(i).contains(QLatin1String("WHERE"), Qt::CaseInsensitive);
    return 8 + terms + (condition ? 4 : 0);
}

// How many engine steps pass between two looks at an index's progress.
constexpr int kStepsPerProgressLook = 1000;

struct IndexProgress
{
    TDatabaseSession::Private* session = nullptr;
    qint64 expectedSteps = 1;
    qint64 steps = 0;
    int told = -1;
    std::exception_ptr failure;
};

int TellIndexProgress(void* context)
{
    auto* progress = static_cast<IndexProgress*>(context);
    progress->steps += kStepsPerProgressLook;
    const int permille = int(std::min<qint64>(999, progress->steps * 1000 / progress->expectedSteps));
    if (permille == progress->told)
        return 0;
    progress->told = permille;
    // Nothing may leave through the engine's C code: a failure stops the statement and is raised after it.
    progress->session->reporting = true;
    try
    {
        (*progress->session->progress)(permille);
    }
    catch (...)
    {
        progress->failure = std::current_exception();
    }
    progress->session->reporting = false;
    return progress->failure ? 1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Connecting

sqlite3* TDatabaseSession::Private::handle()
{
    if (reporting)
        throw EDatabaseError(
            QStringLiteral("The database is busy making an index; try again when it is done."));
    if (reportingRead)
        throw EDatabaseError(
            QStringLiteral("The database is busy reading a list; try again when it is done."));
    if (!db)
        connect();
    return db;
}

void TDatabaseSession::Private::connect()
{
    if (!QFileInfo(folder).isDir())
        throw EDatabaseError(
            QStringLiteral("Database folder '%1' does not exist.").arg(QDir::toNativeSeparators(folder)));
    // A connection is used only by the thread that opened it (the program's one thread), so the engine need
    // not lock it around every step and column read.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    broken.clear();
    emptyFiles.clear();
    readOnly = !FolderReadOnlyReason(folder).isEmpty();
    mainFile = folder + kSessionFileName;
    QFile::remove(mainFile); // one left by a program that ended abruptly holds nothing worth keeping
    if (sqlite3_open_v2(mainFile.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK)
    {
        // A folder we may not write to still opens its tables; only the all-files commit record is lost.
        sqlite3_close(db);
        mainFile.clear();
        if (sqlite3_open_v2(":memory:", &db, flags, nullptr) != SQLITE_OK)
        {
            const QString message = ErrorText(db);
            sqlite3_close(db);
            db = nullptr;
            throw EDatabaseError(QStringLiteral("Cannot open the database in '%1': %2").arg(folder, message));
        }
    }
    try
    {
        sqlite3_extended_result_codes(db, 1);
#ifdef SQLITE_DBCONFIG_DQS_DML
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
#endif
        sqlite3_busy_handler(db, WaitForLock, this);
        const int functionFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        sqlite3_create_function_v2(db, "brenwick_text", 2, functionFlags, nullptr, TextFunction, nullptr,
                                   nullptr, nullptr);
        sqlite3_create_function_v2(db, "brenwick_match", 4, functionFlags, nullptr, MatchFunction, nullptr,
                                   nullptr, nullptr);
        simpleExec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        QSet<QString> seen;
        for (const QString& file : FindFilesNoCase(folder, QStringLiteral("*.db")))
        {
            const QString bare = BareFileName(file);
            // Only a file named like a table can hold one: copies a user made ("Copy of Call.db") are left
            // alone rather than stopping the whole database.
            if (!IsTableFileName(bare) || seen.contains(bare.toLower()))
                continue;
            seen.insert(bare.toLower());
            // A file that cannot be used stops only its own table; the others, and creating a table
            // that is missing, still work.
            try
            {
                attach(file, SchemaFor(bare), false);
            }
            catch (const EDatabaseError& e)
            {
                broken.insert(bare.toLower(), e.Message());
            }
        }
        // A folder where a table file belongs stops its table with a plain reason, not "no such table".
        for (const QFileInfo& entry : QDir(folder).entryInfoList(
                 {QStringLiteral("*.db")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        {
            const QString bare = BareFileName(entry.fileName());
            if (IsTableFileName(bare) && !seen.contains(bare.toLower()))
                broken.insert(bare.toLower(),
                              FileFailureText(SQLITE_CANTOPEN, kFolderNotFile, {entry.filePath()}, folder));
        }
        simpleExec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        loadTables();
    }
    catch (...)
    {
        disconnect();
        throw;
    }
    changed();
}

void TDatabaseSession::Private::disconnect()
{
    if (!db)
        return;
    const QList<TCursorClient*> holders = cursors;
    for (TCursorClient* holder : holders)
        holder->ReleaseCursor();
    cursors.clear();
    dropCache();
    while (sqlite3_stmt* stray = sqlite3_next_stmt(db, nullptr))
        sqlite3_finalize(stray);
    sqlite3_close(db);
    db = nullptr;
    tables.clear();
    columnsCache.clear();
    broken.clear();
    emptyFiles.clear();
    // Nothing of a closed connection waits for a file: the watch tells the program at its next look.
    heldFiles.clear();
    heldText.clear();
    depth = 0;
    if (!mainFile.isEmpty())
    {
        QFile::remove(mainFile);
        QFile::remove(mainFile + QStringLiteral("-journal"));
    }
    changed();
}

void TDatabaseSession::Private::attach(const QString& file, const QString& schema, bool create)
{
    // In a folder that may not be written, a change would fail only once the engine tries to make its
    // journal beside the file, with a reason that names no cause; opened for reading, it says so.
    const QString mode = create     ? QStringLiteral("rwc")
                         : readOnly ? QStringLiteral("ro")
                                    : QStringLiteral("rw");
    const QString uri = QStringLiteral("file:") + QString::fromUtf8(QUrl::toPercentEncoding(file, "/")) +
                        QStringLiteral("?mode=") + mode;
    sqlite3_stmt* raw = nullptr;
    const QByteArray sql = ("ATTACH DATABASE ? AS " + QuoteIdentifier(schema)).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &raw, nullptr) != SQLITE_OK)
        Fail(db);
    Statement stmt(raw);
    BindValue(raw, 1, uri);
    if (sqlite3_step(raw) != SQLITE_DONE)
    {
        const int code = sqlite3_extended_errcode(db);
        // The engine names the file by the address it was handed; people know it by its path.
        QString reason = ErrorText(db);
        reason.replace(uri, QDir::toNativeSeparators(file));
        if (QFileInfo(file).isDir())
            reason = kFolderNotFile;
        throw ESqlError(FileFailureText(code, reason, {file}, folder), code);
    }
}

void TDatabaseSession::Private::loadTables()
{
    tables.clear();
    columnsCache.clear();
    QList<QPair<QString, QString>> attached; // schema, file
    {
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &raw, nullptr);
        Statement list(raw);
        while (sqlite3_step(raw) == SQLITE_ROW)
        {
            const QString schema = ColumnValue(raw, 1).toString();
            if (schema != QLatin1String("main") && schema != QLatin1String("temp"))
                attached << qMakePair(schema, ColumnValue(raw, 2).toString());
        }
    }
    QStringList unusable;
    for (const auto& [schema, file] : attached)
    {
        const QString display = QDir::toNativeSeparators(file);
        const QString bare = BareFileName(file);
        const QByteArray sql =
            ("SELECT name FROM " + QuoteIdentifier(schema) + ".sqlite_schema WHERE type = 'table'").toUtf8();
        sqlite3_stmt* raw = nullptr;
        QStringList found;
        int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &raw, nullptr);
        Statement names(raw);
        if (rc == SQLITE_OK)
            while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
                found << ColumnValue(raw, 0).toString();
        QString why;
        if (rc != SQLITE_OK && rc != SQLITE_DONE)
            why = FileFailureText(sqlite3_extended_errcode(db), ErrorText(db), {file}, folder);
        else if (!found.contains(bare, Qt::CaseInsensitive))
        {
            why = QStringLiteral("The table file '%1' does not hold the table '%2'.").arg(display, bare);
            // A file whose table's making was cut short (the engine has just rolled back what it had
            // begun) holds nothing at all: its table may still be made in it.
            if (found.isEmpty() && QFileInfo(file).size() == 0)
                emptyFiles.insert(bare.toLower());
        }
        if (!why.isEmpty())
        {
            // Left attached, a file SQLite cannot read would stop every statement, not just its own.
            broken.insert(bare.toLower(), why);
            unusable << schema;
            continue;
        }
        for (const QString& name : found)
        {
            if (name.startsWith(QLatin1String("sqlite_")) || tables.contains(name.toLower()))
                continue;
            tables.insert(name.toLower(), TableRef{schema, name, file});
            TheRegistry().knownTables.insert(name.toLower(), name);
        }
    }
    for (const QString& schema : std::as_const(unusable))
        sqlite3_exec(db, ("DETACH DATABASE " + QuoteIdentifier(schema)).toUtf8().constData(), nullptr,
                     nullptr, nullptr);
}

const TDatabaseSession::Private::TableRef* TDatabaseSession::Private::findTable(const QString& name)
{
    handle();
    const QString key = StripTableName(name).toLower();
    const auto it = tables.constFind(key);
    if (it != tables.constEnd())
        return &it.value();
    const auto why = broken.constFind(key);
    if (why != broken.constEnd())
        throw EDatabaseError(why.value());
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Statements

CachedStatement TDatabaseSession::Private::prepare(const QString& sql, bool* more)
{
    handle();
    if (more)
        *more = false;
    // Only texts of one statement are ever kept.
    const auto it = cache.constFind(sql);
    if (it != cache.constEnd() && !*cacheInUse.value(sql))
    {
        *cacheInUse.value(sql) = true;
        cacheTaken[sql] = ++takings;
        return CachedStatement(it.value(), cacheInUse.value(sql));
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // A full cache gives up the statement taken longest ago: the lists' and editors' statements in use
    // today stay prepared however many others a long day has seen.
    const bool keep =
        it == cache.constEnd() && (cache.size() < kStatementCacheLimit || dropLeastRecentlyTaken());
    if (sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), keep ? SQLITE_PREPARE_PERSISTENT : 0, &raw,
                           &tail) != SQLITE_OK)
        Fail(db, sql);
    const bool followed =
        tail && !QByteArrayView(tail, utf8.constData() + utf8.size() - tail).trimmed().isEmpty();
    if (more)
        *more = followed;
    if (!keep || followed || !raw)
        return CachedStatement(raw, nullptr);
    bool* inUse = new bool(true);
    cache.insert(sql, raw);
    cacheInUse.insert(sql, inUse);
    cacheTaken.insert(sql, ++takings);
    return CachedStatement(raw, inUse);
}

void TDatabaseSession::Private::dropCache()
{
    for (auto it = cache.cbegin(); it != cache.cend(); ++it)
        sqlite3_finalize(it.value());
    qDeleteAll(cacheInUse);
    cache.clear();
    cacheInUse.clear();
    cacheTaken.clear();
}

bool TDatabaseSession::Private::dropLeastRecentlyTaken()
{
    QString oldest;
    quint64 oldestTaken = 0;
    for (auto it = cacheTaken.cbegin(); it != cacheTaken.cend(); ++it)
    {
        if (*cacheInUse.value(it.key()) || (!oldest.isNull() && it.value() >= oldestTaken))
            continue;
        oldest = it.key();
        oldestTaken = it.value();
    }
    if (oldest.isNull())
        return false;
    sqlite3_finalize(cache.take(oldest));
    delete cacheInUse.take(oldest);
    cacheTaken.remove(oldest);
    return true;
}

void TDatabaseSession::Private::simpleExec(const QString& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(handle(), sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK)
        return;
    const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
    const int code = sqlite3_extended_errcode(db);
    sqlite3_free(error);
    throw ESqlError(FailureText(db, code, message, QString()), code);
}

int TDatabaseSession::Private::execute(const QString& sql, const std::function<void(sqlite3_stmt*)>& bind)
{
    handle();
    int changedRows = 0;
    // A statement run again and again (an insert a contact) is prepared once, from the cache. What the
    // cache holds is one statement that creates nothing.
    if (!cache.contains(sql) && (createTable(sql, bind, &changedRows) || createIndex(sql, bind)))
        return changedRows;
    {
        bool more = false;
        const CachedStatement stmt = prepare(sql, &more);
        if (!more)
        {
            if (stmt.get())
                runStatement(stmt.get(), bind, &changedRows);
            return changedRows;
        }
    }
    return runStatements(sql, bind);
}

// "CREATE INDEX Name ON Table (...)" goes into the table's own file, so a copy of the file carries it.
bool TDatabaseSession::Private::createIndex(const QString& sql,
                                            const std::function<void(sqlite3_stmt*)>& bind)
{
    static const QRegularExpression create(
        QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(IF\\s+NOT\\s+EXISTS\\s+)?"
                       "([A-Za-z_][A-Za-z0-9_]*)\\s+ON\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = create.match(sql);
    if (!match.hasMatch())
        return false;
    const TableRef* table = findTable(match.captured(4));
    if (!table)
        throw EDatabaseError(QStringLiteral("Table '%1' does not exist.").arg(match.captured(4)));
    const QString qualified =
        QuoteIdentifier(table->schema) + QLatin1Char('.') + QuoteIdentifier(match.captured(3));
    const QString statement = sql.left(match.capturedStart(3)) + qualified + QStringLiteral(" ON ") +
                              QuoteIdentifier(table->name) + QStringLiteral(" (") +
                              sql.mid(match.capturedEnd(0));
    if (!progress || !*progress)
    {
        runStatements(statement, bind);
        return true;
    }
    // The rows the engine will go through, from the ends of the table's row numbers: an upper bound read
    // at once, where counting them would read the whole table first.
    qint64 rows = 1;
    {
        CachedStatement span =
            prepare(QStringLiteral("SELECT (SELECT max(rowid) FROM %1) - (SELECT min(rowid) FROM %1) + 1")
                        .arg(table->qualified()));
        if (span.Step())
            rows = std::max<qint64>(1, ColumnValue(span.get(), 0).toLongLong());
    }
    IndexProgress watch;
    watch.session = this;
    watch.expectedSteps = std::max<qint64>(1, rows * IndexStepsPerRow(sql.mid(match.capturedEnd(0))));
    sqlite3_progress_handler(db, kStepsPerProgressLook, TellIndexProgress, &watch);
    const auto stopWatching = qScopeGuard([this] { sqlite3_progress_handler(db, 0, nullptr, nullptr); });
    try
    {
        runStatements(statement, bind);
    }
    catch (...)
    {
        if (watch.failure)
            std::rethrow_exception(watch.failure);
        throw;
    }
    return true;
}

int TDatabaseSession::Private::runStatements(const QString& sql,
                                             const std::function<void(sqlite3_stmt*)>& bind)
{
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    int changedRows = 0;
    while (tail < end)
    {
        sqlite3_stmt* raw = nullptr;
        const char* next = nullptr;
        if (sqlite3_prepare_v2(db, tail, int(end - tail), &raw, &next) != SQLITE_OK)
            Fail(db, sql);
        tail = next;
        if (!raw)
            continue;
        const Statement stmt(raw);
        runStatement(raw, bind, &changedRows);
    }
    return changedRows;
}

void TDatabaseSession::Private::runStatement(sqlite3_stmt* stmt,
                                             const std::function<void(sqlite3_stmt*)>& bind, int* changedRows)
{
    bind(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
    {
    }
    if (rc != SQLITE_DONE)
    {
        if (sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw ESqlError(KeyViolationFromEngine(ErrorText(db)), SQLITE_CONSTRAINT_PRIMARYKEY);
        FailStatement(stmt);
    }
    if (!sqlite3_stmt_readonly(stmt))
    {
        *changedRows = sqlite3_changes(db);
        changed();
    }
}

// "CREATE TABLE Name (...)" goes into a file of its own, Name.db, made here; a failure leaves no file.
bool TDatabaseSession::Private::createTable(const QString& sql,
                                            const std::function<void(sqlite3_stmt*)>& bind, int* changedRows)
{
    static const QRegularExpression create(
        QStringLiteral(
            "^\\s*CREATE\\s+TABLE\\s+(IF\\s+NOT\\s+EXISTS\\s+)?"
            "('[^']*'|\"[^\"]*\"|\\[[^\\]]*\\]|`[^`]*`|[A-Za-z_][A-Za-z0-9_$]*(?:\\.[A-Za-z0-9_$]+)?)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = create.match(sql);
    if (!match.hasMatch())
        return false;
    const QString token = match.captured(2);
    const bool quoted = !token.front().isLetter() && token.front() != '_';
    if (!quoted && token.contains(QLatin1Char('.')) &&
        !token.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        return false; // a schema-qualified name: SQLite's own business
    const QString bare = StripTableName(token);
    if (bare.isEmpty())
        return false;
    *changedRows = 0;
    handle();
    if (!emptyFiles.contains(bare.toLower()) && findTable(bare))
    {
        if (!match.captured(1).isEmpty())
            return true;
        throw EDatabaseError(QStringLiteral("Table '%1' already exists.").arg(bare));
    }
    if (depth > 0)
        throw EDatabaseError(QStringLiteral("Table '%1' cannot be created inside a transaction.").arg(bare));
    QString file = FindFileNoCase(folder, bare + QStringLiteral(".db"));
    const bool existed = !file.isEmpty();
    if (!existed)
        file = folder + bare + QStringLiteral(".db");
    const QString schema = SchemaFor(bare);
    try
    {
        attach(file, schema, !existed);
    }
    catch (const ESqlError& e)
    {
        // The engine only says it could not open what it was to make.
        const QString reason = FolderReadOnlyReason(folder);
        if (existed || reason.isEmpty())
            throw;
        throw ESqlError(
            QStringLiteral("The table file '%1' could not be made: the database folder may not be "
                           "written (%2).")
                .arg(QDir::toNativeSeparators(file), reason),
            e.Code());
    }
    try
    {
        const QString qualified = QuoteIdentifier(schema) + QLatin1Char('.') + QuoteIdentifier(bare);
        runStatements(sql.left(match.capturedStart(2)) + qualified + sql.mid(match.capturedEnd(2)), bind);
        simpleExec(QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(QuoteIdentifier(schema)));
        broken.remove(bare.toLower());
        emptyFiles.remove(bare.toLower());
        loadTables();
    }
    catch (...)
    {
        sqlite3_exec(db, ("DETACH DATABASE " + QuoteIdentifier(schema)).toUtf8().constData(), nullptr,
                     nullptr, nullptr);
        if (!existed)
        {
            QFile::remove(file);
            QFile::remove(file + QStringLiteral("-journal"));
        }
        try
        {
            loadTables();
        }
        catch (...)
        {
        }
        throw;
    }
    changed();
    return true;
}

bool TDatabaseSession::Private::stillHeld()
{
    if (heldFiles.isEmpty())
        return false;
    // Inside a transaction of ours, or while a statement reports its progress, the files are looked at
    // again after it.
    if (depth > 0 || reporting || reportingRead)
        return true;
    QStringList held;
    for (const QString& file : std::as_const(heldFiles))
    {
        const auto table = std::find_if(tables.cbegin(), tables.cend(),
                                        [&](const TableRef& ref) { return ref.file == file; });
        if (table == tables.cend())
            continue;
        // Reading the file's first page takes the lock every reader needs; no wait, as the file is held.
        const QByteArray sql =
            ("SELECT count(*) FROM " + QuoteIdentifier(table->schema) + ".sqlite_schema").toUtf8();
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &raw, nullptr);
        const Statement probe(raw);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(raw);
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
            held << file;
    }
    heldFiles = held;
    if (held.isEmpty())
        heldText.clear();
    return !held.isEmpty();
}

void DbSupport::NoteLockFailure(sqlite3* db, const QStringList& files, bool readersKeptOut,
                                const QString& text)
{
    for (TDatabaseSession* session : std::as_const(TheRegistry().sessions))
    {
        TDatabaseSession::Private& d = *session->d;
        if (d.db != db)
            continue;
        const bool known = !d.heldFiles.isEmpty();
        if (readersKeptOut)
            for (const QString& file : files)
                if (!d.heldFiles.contains(file))
                    d.heldFiles << file;
        if (d.heldFiles.isEmpty())
            return;
        ++heldFailures;
        if (!known)
        {
            d.heldText = text;
            TLockWatch::Instance().Watch(d.heldFiles, text);
        }
        return;
    }
}

QString DbSupport::BrokenTableText(sqlite3* db, const QString& table)
{
    for (const TDatabaseSession* session : std::as_const(TheRegistry().sessions))
        if (session->d->db == db)
            return session->d->broken.value(table.toLower());
    return QString();
}

// ---------------------------------------------------------------------------------------------------
// TDatabaseSession

TDatabaseSession::TDatabaseSession(const QString& folder) : d(std::make_unique<Private>())
{
    d->folder = IncludeTrailingPathDelimiter(folder);
}

TDatabaseSession::~TDatabaseSession()
{
    d->disconnect();
}

TDatabaseSession& TDatabaseSession::ForFolder(const QString& folder)
{
    const QString key = FolderKey(folder);
    TDatabaseSession*& session = TheRegistry().sessions[key];
    if (!session)
        session = new TDatabaseSession(key);
    return *session;
}

void TDatabaseSession::ReleaseAll()
{
    for (TDatabaseSession* session : std::as_const(TheRegistry().sessions))
        session->Release();
}

int TDatabaseSession::LockWait()
{
    return lockWaitMs;
}

void TDatabaseSession::SetLockWait(int milliseconds)
{
    lockWaitMs = std::max(0, milliseconds);
}

bool TDatabaseSession::TakeWaitedForLock()
{
    return std::exchange(waitedForLock, false);
}

bool TDatabaseSession::HeldByOthers() const
{
    return !d->heldFiles.isEmpty();
}

QString TDatabaseSession::HeldText() const
{
    return d->heldText;
}

quint64 TDatabaseSession::HeldFailures()
{
    return heldFailures;
}

// ---------------------------------------------------------------------------------------------------
// TLockWatch

TLockWatch::TLockWatch() : m_timer(new QTimer(this))
{
    m_timer->setInterval(kHeldPollMs);
    connect(m_timer, &QTimer::timeout, this, &TLockWatch::Poll);
}

TLockWatch& TLockWatch::Instance()
{
    // Never freed, as the sessions it watches.
    static TLockWatch* watch = new TLockWatch;
    return *watch;
}

void TLockWatch::Watch(const QStringList& files, const QString& text)
{
    if (QCoreApplication::instance())
        m_timer->start();
    emit Held(files, text);
}

void TLockWatch::Poll()
{
    bool held = false;
    for (TDatabaseSession* session : std::as_const(TheRegistry().sessions))
        held = session->d->stillHeld() || held;
    if (held)
        return;
    m_timer->stop();
    emit Released();
}

QString TDatabaseSession::Folder() const
{
    return d->folder;
}

sqlite3* TDatabaseSession::Handle()
{
    return d->handle();
}

namespace
{

// Binds the values to the statement's parameters in order: as many values as it has parameters.
void BindInOrder(sqlite3_stmt* stmt, const QVariantList& params)
{
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != params.size())
        throw EDatabaseError(QStringLiteral("The statement takes %1 values, %2 were given: %3")
                                 .arg(expected)
                                 .arg(params.size())
                                 .arg(QString::fromUtf8(sqlite3_sql(stmt))));
    BindAll(stmt, params);
}

} // namespace

int TDatabaseSession::Exec(const QString& sql, const QVariantList& params)
{
    return d->execute(sql, [&](sqlite3_stmt* stmt) { BindInOrder(stmt, params); });
}

std::optional<QVariantList> TDatabaseSession::FirstRow(const QString& sql, const QVariantList& params)
{
    bool more = false;
    CachedStatement stmt = d->prepare(sql, &more);
    if (more || !stmt.get())
        throw EDatabaseError(QStringLiteral("Not one statement: %1").arg(sql));
    BindInOrder(stmt.get(), params);
    if (!stmt.Step())
        return std::nullopt;
    QVariantList row;
    const int count = sqlite3_column_count(stmt.get());
    row.reserve(count);
    for (int i = 0; i < count; ++i)
        row << ColumnValue(stmt.get(), i);
    return row;
}

int TDatabaseSession::Exec(const QString& sql, const QVariantList& params, const TProgress& progress)
{
    d->progress = &progress;
    const auto forget = qScopeGuard([this] { d->progress = nullptr; });
    return Exec(sql, params);
}

QString TDatabaseSession::ReadOnlyReason() const
{
    return FolderReadOnlyReason(d->folder);
}

void TDatabaseSession::Release()
{
    d->disconnect();
}

QList<TColumnInfo> TDatabaseSession::TableColumns(const QString& tableName)
{
    const Private::TableRef* table = d->findTable(tableName);
    if (!table)
        return {};
    const QString key = table->name.toLower();
    if (d->columnsCache.contains(key))
        return d->columnsCache.value(key);
    CachedStatement stmt =
        d->prepare(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?1, ?2) ORDER BY cid"));
    BindValue(stmt.get(), 1, table->name);
    BindValue(stmt.get(), 2, table->schema);
    QList<TColumnInfo> columns;
    while (stmt.Step())
    {
        TColumnInfo column;
        column.name = ColumnValue(stmt.get(), 0).toString();
        column.type = TypeFromDeclared(ColumnValue(stmt.get(), 1).toString(), &column.size);
        column.keyPosition = ColumnValue(stmt.get(), 2).toInt();
        column.primaryKey = column.keyPosition > 0;
        columns << column;
    }
    d->columnsCache.insert(key, columns);
    return columns;
}

bool TDatabaseSession::TableExists(const QString& tableName)
{
    return d->findTable(tableName) != nullptr;
}

QString TDatabaseSession::TableFile(const QString& tableName) const
{
    const QString bare = StripTableName(tableName);
    const auto it = d->tables.constFind(bare.toLower());
    if (it != d->tables.constEnd())
        return it->file;
    const QString existing = FindFileNoCase(d->folder, bare + QStringLiteral(".db"));
    return existing.isEmpty() ? d->folder + bare + QStringLiteral(".db") : existing;
}

QString TDatabaseSession::BareTableName(const QString& tableName)
{
    const QString bare = StripTableName(tableName);
    return TheRegistry().knownTables.value(bare.toLower(), bare);
}

quint64 TDatabaseSession::ChangeCount() const
{
    return d->changes;
}

void TDatabaseSession::SetProgressListener(TProgress listener)
{
    d->readProgress = std::move(listener);
}

void TDatabaseSession::BeginTransaction()
{
    if (d->depth == 0)
        d->simpleExec(QStringLiteral("BEGIN"));
    ++d->depth;
}

void TDatabaseSession::Commit()
{
    if (d->depth == 0)
        throw EDatabaseError(QStringLiteral("No transaction is active."));
    if (d->depth == 1)
        d->simpleExec(QStringLiteral("COMMIT"));
    --d->depth;
}

void TDatabaseSession::Rollback()
{
    if (d->depth == 0)
        return;
    d->depth = 0;
    if (d->db && !sqlite3_get_autocommit(d->db))
        d->simpleExec(QStringLiteral("ROLLBACK"));
    d->changed();
}

bool TDatabaseSession::InTransaction() const
{
    return d->depth > 0;
}

// ---------------------------------------------------------------------------------------------------
// TTransaction

TTransaction::TTransaction(TDatabaseSession& session) : m_session(session)
{
    m_session.BeginTransaction();
}

TTransaction::~TTransaction()
{
    if (m_done)
        return;
    try
    {
        m_session.Rollback();
    }
    catch (...)
    {
        // A destructor must not throw; the connection rolls back on its own when it closes.
    }
}

void TTransaction::Commit()
{
    m_session.Commit();
    m_done = true;
}
