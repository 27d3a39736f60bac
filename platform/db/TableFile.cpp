// Taking a table file the program did not make itself (one from a backup) as one of its own tables.
#include "platform/db/DbSupport.h"
#include "platform/sys/Files.h"

#include <QDir>
#include <QSet>
#include <cstring>
#include <memory>

using namespace DbSupport;

namespace
{
using Connection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

// Every row the statement yields, each value as text; `parameter` is bound to ?1 when the statement has
// one. Throws EDatabaseError with the engine's reason.
QList<QStringList> Rows(sqlite3* db, const char* sql, const QString& parameter = QString())
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        throw EDatabaseError(ErrorText(db));
    Statement query(raw);
    if (sqlite3_bind_parameter_count(raw) > 0)
        BindValue(raw, 1, parameter);
    QList<QStringList> rows;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
    {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(raw); ++i)
            row << ColumnValue(raw, i).toString();
        rows << row;
    }
    if (rc != SQLITE_DONE)
        throw EDatabaseError(ErrorText(db));
    return rows;
}

// One row of the engine's description of a table's columns, as it is compared between two files.
struct DeclaredColumn
{
    QString name;
    QString type; // upper case, without blanks
    int keyPosition = 0;
};

QList<DeclaredColumn> DeclaredColumns(sqlite3* db, const QString& tableName)
{
    QList<DeclaredColumn> columns;
    for (const QStringList& row :
         Rows(db, "SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid", tableName))
    {
        QString type = row[1].toUpper();
        type.remove(u' ');
        columns.append({row[0], type, row[2].toInt()});
    }
    return columns;
}

// How the file's columns differ from those the program declares, in plain words; empty when they agree.
QString ColumnDifferences(const QList<DeclaredColumn>& found, const QList<DeclaredColumn>& wanted,
                          const QString& tableName)
{
    const auto find = [](const QList<DeclaredColumn>& columns, const QString& name) -> const DeclaredColumn*
    {
        for (const DeclaredColumn& column : columns)
            if (column.name.compare(name, Qt::CaseInsensitive) == 0)
                return &column;
        return nullptr;
    };
    QStringList lacking, unknown, changed;
    for (const DeclaredColumn& column : wanted)
    {
        const DeclaredColumn* other = find(found, column.name);
        if (!other)
            lacking << column.name;
        else if (other->type != column.type || (other->keyPosition > 0) != (column.keyPosition > 0))
            changed << column.name;
    }
    for (const DeclaredColumn& column : found)
        if (!find(wanted, column.name))
            unknown << column.name;
    QStringList differences;
    if (!lacking.isEmpty())
        differences
            << QStringLiteral("lacks the column%1 %2").arg(lacking.size() > 1 ? "s" : "", lacking.join(", "));
    if (!unknown.isEmpty())
        differences << QStringLiteral("has the column%1 %2 that this program does not know")
                           .arg(unknown.size() > 1 ? "s" : "", unknown.join(", "));
    if (!changed.isEmpty())
        differences << QStringLiteral("declares %1 otherwise than this program").arg(changed.join(", "));
    if (differences.isEmpty())
        return {};
    return QStringLiteral("its table %1 %2").arg(tableName, differences.join(QStringLiteral(" and ")));
}

// A word of SQL text as the engine reads it: keywords and names in lower case, a quoted name without its
// quotes, a literal as written; where it stands in the text.
struct SqlToken
{
    QString text;
    qsizetype start;
    qsizetype end;
};

QList<SqlToken> SqlTokens(const QString& sql)
{
    QList<SqlToken> tokens;
    const qsizetype n = sql.size();
    const auto isNameCharacter = [&](qsizetype at)
    { return at < n && (sql[at].isLetterOrNumber() || sql[at] == u'_' || sql[at] == u'$'); };
    for (qsizetype i = 0; i < n;)
    {
        const QChar c = sql[i];
        if (c.isSpace())
            ++i;
        else if (sql.mid(i, 2) == QLatin1String("--"))
        {
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? n : end + 1;
        }
        else if (sql.mid(i, 2) == QLatin1String("/*"))
        {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        }
        else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[')
        {
            // A doubled closing quote stands for itself.
            const QChar close = c == u'[' ? QChar(u']') : c;
            QString content;
            qsizetype j = i + 1;
            for (; j < n; ++j)
            {
                if (sql[j] == close && close != u']' && j + 1 < n && sql[j + 1] == close)
                    ++j;
                else if (sql[j] == close)
                    break;
                content += sql[j];
            }
            const qsizetype end = qMin(j + 1, n);
            tokens.append({c == u'\'' ? sql.mid(i, end - i) : content.toLower(), i, end});
            i = end;
        }
        else if (isNameCharacter(i))
        {
            qsizetype j = i;
            while (isNameCharacter(j))
                ++j;
            tokens.append({sql.mid(i, j - i).toLower(), i, j});
            i = j;
        }
        else
        {
            tokens.append({QString(c), i, i + 1});
            ++i;
        }
    }
    return tokens;
}

// The words of a CREATE statement as the engine keeps it in the file: without a final semicolon, and
// without "IF NOT EXISTS", which only the making of the object reads.
QStringList StoredWords(const QString& sql)
{
    QStringList words;
    for (const SqlToken& token : SqlTokens(sql))
        words << token.text;
    while (!words.isEmpty() && words.last() == u';')
        words.removeLast();
    const qsizetype kind = words.value(1) == QLatin1String("unique") ? 2 : 1;
    if (words.mid(kind + 1, 3) ==
        QStringList{QStringLiteral("if"), QStringLiteral("not"), QStringLiteral("exists")})
        words.remove(kind + 1, 3);
    return words;
}

// How the file declares its table otherwise than `createSql`, beyond the columns' names, types and key,
// in plain words; empty when it declares it alike.
QString DeclarationDifferences(sqlite3* db, const QString& tableName, const QString& createSql,
                               const QString& storedSql)
{
    const QStringList wanted = StoredWords(createSql);
    const QList<SqlToken> found = SqlTokens(storedSql);
    QStringList foundWords;
    for (const SqlToken& token : found)
        foundWords << token.text;
    if (StoredWords(storedSql) == wanted)
        return {};
    QStringList required, defaulted, computed;
    for (const QStringList& row : Rows(db,
                                       "SELECT name, \"notnull\", dflt_value IS NOT NULL, hidden FROM "
                                       "pragma_table_xinfo(?1) ORDER BY cid",
                                       tableName))
    {
        if (row[1] != QLatin1String("0"))
            required << row[0];
        if (row[2] != QLatin1String("0"))
            defaulted << row[0];
        if (row[3] != QLatin1String("0"))
            computed << row[0];
    }
    QStringList unique;
    for (const QStringList& row :
         Rows(db,
              "SELECT group_concat(c.name, ', ') FROM pragma_index_list(?1) i, pragma_index_info(i.name) c "
              "WHERE i.origin = 'u' GROUP BY i.name ORDER BY i.name",
              tableName))
        unique << row[0];
    QStringList causes;
    if (!required.isEmpty())
        causes << QStringLiteral("refuses a row without a value in %1 (NOT NULL)").arg(required.join(", "));
    if (!defaulted.isEmpty())
        causes << QStringLiteral("gives %1 a value of its own (DEFAULT)").arg(defaulted.join(", "));
    if (!computed.isEmpty())
        causes << QStringLiteral("computes %1 itself (GENERATED)").arg(computed.join(", "));
    for (const QString& columns : unique)
        causes << QStringLiteral("refuses two rows with the same %1 (UNIQUE)").arg(columns);
    if (foundWords.contains(QStringLiteral("check")))
        causes << QStringLiteral("refuses rows that fail conditions of its own (CHECK)");
    if (causes.isEmpty() && found.isEmpty())
        causes << QStringLiteral("is declared otherwise than by this program");
    if (causes.isEmpty())
    {
        // The part of the declaration where the two part: from the comma before to the comma after.
        qsizetype at = 0;
        while (at < found.size() && at < wanted.size() && found[at].text == wanted[at])
            ++at;
        at = qMin(at, found.size() - 1);
        qsizetype first = at;
        while (first > 0 && found[first - 1].text != u',' && at - first < 8)
            --first;
        qsizetype last = at;
        while (last + 1 < found.size() && found[last + 1].text != u',' && last - at < 8)
            ++last;
        const QString part =
            storedSql.mid(found[first].start, found[last].end - found[first].start).simplified();
        causes << QStringLiteral("is declared otherwise than by this program, at \"%1\"")
                      .arg(part.size() > 120 ? part.left(120) + u'…' : part);
    }
    return QStringLiteral("its table %1 %2").arg(tableName, causes.join(QStringLiteral(" and ")));
}

// The objects in the file that are neither the table, nor an index on it, nor a table or key index the
// engine keeps for itself: another table there would stand in for a table of the same name in another
// file, a trigger would act on the program's writes. The program never makes such things, so they are
// refused rather than taken out, whatever their names (the engine's prefix included: a file can be
// written by hand).
QStringList ForeignObjects(sqlite3* db, const QString& tableName)
{
    QStringList objects;
    for (const QStringList& row :
         Rows(db,
              "SELECT type || ' ' || name FROM sqlite_schema "
              "WHERE NOT (type = 'table' AND name = ?1 COLLATE NOCASE) "
              "AND NOT (type = 'index' AND (tbl_name = ?1 COLLATE NOCASE OR sql IS NULL)) "
              "AND NOT (type = 'table' AND (name LIKE 'sqlite!_stat%' ESCAPE '!' OR "
              "name = 'sqlite_sequence')) "
              "ORDER BY 1",
              tableName))
        objects << row[0];
    return objects;
}

// The first lines the engine's quick check reports; empty when it finds the file sound.
QString QuickCheckFindings(sqlite3* db)
{
    try
    {
        QStringList findings;
        for (const QStringList& row : Rows(db, "PRAGMA quick_check(3)"))
            findings << row[0];
        return findings == QStringList{QStringLiteral("ok")} ? QString()
                                                             : findings.join(QStringLiteral("; "));
    }
    catch (const EDatabaseError& e)
    {
        return e.Message();
    }
}

// Why the engine cannot build the index that `sql` makes on the table as the program declares it (in
// `scratch`); empty when it can. The text is taken from a file of unknown origin, so only one statement,
// and only one that makes an index, is run.
QString IndexFault(sqlite3* scratch, const QString& sql)
{
    const QStringList words = StoredWords(sql);
    const qsizetype kind = words.value(1) == QLatin1String("unique") ? 2 : 1;
    if (words.value(0) != QLatin1String("create") || words.value(kind) != QLatin1String("index"))
        return QStringLiteral("its text makes no index");
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* rest = nullptr;
    if (sqlite3_prepare_v2(scratch, text.constData(), int(text.size()), &raw, &rest) != SQLITE_OK)
        return ErrorText(scratch);
    Statement statement(raw);
    if (!StoredWords(QString::fromUtf8(rest)).isEmpty())
        return QStringLiteral("its text holds more than the index");
    if (sqlite3_step(raw) != SQLITE_DONE)
        return ErrorText(scratch);
    return {};
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}
} // namespace

void TDatabaseSession::AdoptTableFile(const QString& file, const QString& tableName, const QString& createSql,
                                      const QStringList& indexSql)
{
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const Connection connection(db, &sqlite3_close_v2);
    if (opened != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("it cannot be opened (%1)").arg(ErrorText(db)));
    // Nothing the file declares is to run while it is looked at.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    QList<QStringList> table;
    try
    {
        table = Rows(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                     tableName);
    }
    catch (const EDatabaseError& e)
    {
        throw EDatabaseError(QStringLiteral("it cannot be read (%1)").arg(e.Message()));
    }
    if (table.isEmpty())
        throw EDatabaseError(QStringLiteral("it does not hold the table '%1'").arg(tableName));
    const QString damage = QuickCheckFindings(db);
    if (!damage.isEmpty())
        throw EDatabaseError(QStringLiteral("it is damaged (%1)").arg(damage));
    // The main database of every session stores text as UTF-8, and the engine attaches no file that
    // stores it otherwise.
    const QString encoding = Rows(db, "PRAGMA encoding").value(0).value(0);
    if (encoding != QLatin1String("UTF-8"))
        throw EDatabaseError(
            QStringLiteral("it stores its text as %1, where this program reads UTF-8").arg(encoding));

    // The table as the program declares it, in a database of its own in memory.
    sqlite3* scratch = nullptr;
    sqlite3_open_v2(":memory:", &scratch, SQLITE_OPEN_READWRITE, nullptr);
    const Connection scratchConnection(scratch, &sqlite3_close_v2);
    if (!scratch ||
        sqlite3_exec(scratch, createSql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw EDatabaseError(
            QStringLiteral("the table %1 cannot be described: %2").arg(tableName, ErrorText(scratch)));
    sqlite3_limit(scratch, SQLITE_LIMIT_ATTACHED, 0);

    QString differences =
        ColumnDifferences(DeclaredColumns(db, tableName), DeclaredColumns(scratch, tableName), tableName);
    if (differences.isEmpty())
        differences = DeclarationDifferences(db, tableName, createSql, table.first().value(0));
    if (!differences.isEmpty())
        throw EDatabaseError(differences);
    const QStringList foreign = ForeignObjects(db, tableName);
    if (!foreign.isEmpty())
        throw EDatabaseError(
            QStringLiteral("it holds more than the table %1: %2").arg(tableName, foreign.join(", ")));

    // The indexes: the program's own stay. Others go, as they hold nothing but what the table holds: the
    // indexes a copy of the program makes change from one version to the next, so an honest backup may
    // hold ones this version does not make. One the engine cannot build (a function or a collation it does
    // not know) is damage all the same: the file was not made by this program.
    QSet<QString> own;
    for (const QString& sql : indexSql)
        own.insert(StoredWords(sql).join(u' '));
    QStringList removals;
    for (const QStringList& index :
         Rows(db,
              "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"))
    {
        if (own.contains(StoredWords(index[1]).join(u' ')))
            continue;
        const QString fault = IndexFault(scratch, index[1]);
        if (!fault.isEmpty())
            throw EDatabaseError(
                QStringLiteral("it is damaged (its index %1 cannot be built: %2)").arg(index[0], fault));
        removals << QStringLiteral("DROP INDEX ") + QuoteIdentifier(index[0]);
    }
    // Statistics the engine gathered for another program's questions would only mislead its planner.
    for (const QStringList& statistics :
         Rows(db,
              "SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE 'sqlite!_stat%' ESCAPE '!'"))
        removals << QStringLiteral("DROP TABLE ") + QuoteIdentifier(statistics[0]);
    // Every session keeps its table files with a rollback journal beside them.
    const bool rollbackJournal = Rows(db, "PRAGMA journal_mode").value(0).value(0) == QLatin1String("delete");
    if (removals.isEmpty() && rollbackJournal)
        return;

    const auto unwritable = [&](const QString& reason)
    { throw Exception(QStringLiteral("Unable to write '%1': %2").arg(Native(file), reason)); };
    if (const int error = SimulatedWriteError(true))
        unwritable(QString::fromLocal8Bit(std::strerror(error)));
    // The pages the removals free are not overwritten, so the journal holds only the few that list them.
    QStringList statements{QStringLiteral("PRAGMA journal_mode=DELETE"),
                           QStringLiteral("PRAGMA secure_delete=OFF")};
    if (!removals.isEmpty())
        statements << QStringLiteral("BEGIN") << removals << QStringLiteral("COMMIT");
    for (const QString& sql : std::as_const(statements))
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            unwritable(ErrorText(db));
    if (Rows(db, "PRAGMA journal_mode").value(0).value(0) != QLatin1String("delete"))
        unwritable(QStringLiteral("its journal cannot be kept beside it"));
}
