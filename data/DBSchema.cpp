// The data module's care of the schema at start-up: the tables whose files are missing, and the indexes
// the lists need in files that earlier copies of the program made.
#include "core/Debugctrl.h"
#include "core/ErrorHandling.h"
#include "data/DMGlobals.h"
#include "data/Queries.h"
#include "platform/sys/Files.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

namespace
{

// "CREATE INDEX IF NOT EXISTS Name ON Table (columns)": the index's name, and "Table (columns)".
QString IndexName(const QString& createSql)
{
    return createSql.section(QLatin1Char(' '), 5, 5);
}

QString IndexedColumns(const QString& createSql)
{
    return createSql.section(QLatin1Char(' '), 7).section(QStringLiteral(" WHERE "), 0, 0);
}

// The lists still work without an index, only slower: a file we may not write, or a table file left
// out as damaged, is no reason to stop.
bool RunForIndex(const std::function<void()>& work)
{
    try
    {
        work();
        return true;
    }
    catch (const Exception& e)
    {
        DebugTrace(QStringLiteral("DMGlobals"), QStringLiteral("TdmlGlobals::CreateMissingIndexes"),
                   e.Message());
        return false;
    }
}

} // namespace

QString TIndexProgress::Text() const
{
    const QString text = QStringLiteral("Making index %1 of %2: %3").arg(Number).arg(Count).arg(Columns);
    return Percent > 0 ? text + QStringLiteral(" (%1%)").arg(Percent) : text;
}

QString TdmlGlobals::CreateMissingTables(const std::function<void(const TIndexProgress&)>& progress)
{
    QStringList made;
    TDatabaseSession& session = TDatabaseSession::ForFolder(DatabasePath.Str());
    for (const auto& [table, createSql] : SqlTables)
    {
        // A program killed while it made a table file leaves the file empty once the engine has rolled
        // back what it had begun (as the session opens it): nothing was ever stored in it, so its table is
        // made there rather than every start stopping on it. A file that holds something else is left for
        // the opening of the tables to report.
        const QString file = FindFileNoCase(DatabasePath.Str(), table + QStringLiteral(".db"));
        const auto madeInFile = [&]
        {
            try
            {
                return session.TableExists(table);
            }
            catch (const Exception&)
            {
                return QFileInfo(file).size() != 0;
            }
        };
        if (!file.isEmpty() && madeInFile())
            continue;
        // Without its tables the program cannot work: a table that cannot be made ends it.
        try
        {
            ExecuteSQL(createSql);
        }
        catch (const Exception& e)
        {
            throw EFatalError(e.Message());
        }
        made << table;
    }
    // Nothing can be written to a read-only database, indexes included.
    if (!TDatabaseSession::ForFolder(DatabasePath.Str()).ReadOnlyReason().isEmpty())
        return QString();
    return CreateMissingIndexes(made, progress);
}

QString TdmlGlobals::CreateMissingIndexes(const QStringList& madeTables,
                                          const std::function<void(const TIndexProgress&)>& progress)
{
    // The indexes each table's file holds, read once a table: a start on a current database then
    // neither writes nor asks again for every index.
    QSet<QString> present;
    QSet<QString> tables;
    for (const auto& [table, createSql] : SqlCreateIndexes)
        tables.insert(table);
    for (const auto& [table, name] : SqlRetiredIndexes)
        tables.insert(table);
    for (const QString& table : std::as_const(tables))
    {
        RunForIndex(
            [&]
            {
                const std::unique_ptr<TQuery> query = CreateQuery(
                    UStrings::ListStr(QStringLiteral("SELECT name FROM pragma_index_list(:Table)")), true,
                    {table});
                for (; !query->Eof(); query->Next())
                    present.insert(query->Fields().at(0)->AsString());
                query->Close();
            });
    }
    for (const auto& [table, name] : SqlRetiredIndexes)
    {
        if (present.contains(name))
            RunForIndex([&] { ExecuteSQL(QStringLiteral("DROP INDEX IF EXISTS ") + name); });
    }

    QList<QPair<QString, QString>> missing;
    for (const auto& [table, createSql] : SqlCreateIndexes)
    {
        if (!present.contains(IndexName(createSql)))
            missing.append({table, createSql});
    }
    if (missing.isEmpty())
        return QString();

    // On a large database one index takes seconds: whoever shows the progress hears of each index as it
    // begins and of every further per cent of its rows.
    QElapsedTimer clock;
    clock.start();
    TDatabaseSession& session = TDatabaseSession::ForFolder(DatabasePath.Str());
    int madeForOlderFiles = 0;
    for (int i = 0; i < missing.size(); ++i)
    {
        const auto& [table, createSql] = missing[i];
        TIndexProgress state{i + 1, int(missing.size()), IndexedColumns(createSql), 0};
        if (progress)
            progress(state);
        const TDatabaseSession::TProgress withinIndex = [&](int permille)
        {
            if (permille / 10 == state.Percent)
                return;
            state.Percent = permille / 10;
            progress(state);
        };
        const bool made = RunForIndex([&] { session.Exec(createSql, {}, progress ? withinIndex : nullptr); });
        if (made && !madeTables.contains(table))
            ++madeForOlderFiles;
    }
    if (madeForOlderFiles == 0)
        return QString();
    return QStringLiteral("The database was prepared for this version: %1 %2 made in %3 s.")
        .arg(madeForOlderFiles)
        .arg(madeForOlderFiles == 1 ? QStringLiteral("index") : QStringLiteral("indexes"))
        .arg(clock.elapsed() / 1000.0, 0, 'f', 1);
}
