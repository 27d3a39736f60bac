/*
 * Records each SQL text the engine starts on one connection by installing an sqlite trace hook
 * that appends to whichever log the global pointer names. It then answers questions over that
 * list: run counts, text matches and query plans.
 */
#include "StatementLog.h"

#include "platform/db/DB.h"

#include <sqlite3.h>

namespace
{

// The hook stays on the connection after the log ends (the connection may be gone by then); it records
// only while a log lives.
StatementLog* g_log = nullptr;

int Record(unsigned kind, void*, void* statement, void*)
{
    // sqlite3_sql gives the text as prepared, with its parameters unexpanded, so it can be matched
    // against a query's SQL.
    if (kind == SQLITE_TRACE_STMT && g_log)
        g_log->statements << QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    return 0;
}

} // namespace

StatementLog::StatementLog(TDatabaseSession& session)
{
    g_log = this;
    sqlite3_trace_v2(session.Handle(), SQLITE_TRACE_STMT, &Record, nullptr);
}

StatementLog::~StatementLog()
{
    g_log = nullptr;
}

int StatementLog::runsOf(const TQuery* query) const
{
    // Counts the logged statements that contain the query's text, so a statement that holds it
    // twice counts once.
    return int(containing(query->SQLText()).size());
}

int StatementLog::runsOf(const QList<TQuery*>& queries) const
{
    int runs = 0;
    for (const TQuery* query : queries)
        runs += runsOf(query);
    return runs;
}

QStringList StatementLog::containing(const QString& part) const
{
    QStringList found;
    for (const QString& statement : statements)
    {
        if (statement.contains(part, Qt::CaseInsensitive))
            found << statement;
    }
    return found;
}

QStringList StatementLog::sortedInTempTrees(TDatabaseSession& session, const QString& part) const
{
    QStringList sorted;
    sqlite3* db = session.Handle();
    // Running the plans adds to the log.
    const QStringList logged = containing(part);
    for (const QString& statement : logged)
    {
        sqlite3_stmt* plan = nullptr;
        if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + statement).toUtf8().constData(), -1, &plan,
                               nullptr) != SQLITE_OK)
        {
            // A statement that cannot be planned is still listed, with the engine's error, rather
            // than dropped.
            sorted << statement + " (no plan: " + QString::fromUtf8(sqlite3_errmsg(db)) + ")";
            continue;
        }
        QStringList steps;
        // Column 3 of an EXPLAIN QUERY PLAN row is its detail text, where a temporary sort shows
        // up as TEMP B-TREE.
        while (sqlite3_step(plan) == SQLITE_ROW)
            steps << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
        sqlite3_finalize(plan);
        if (steps.join('\n').contains("TEMP B-TREE"))
            sorted << statement + "\n  " + steps.join("\n  ");
    }
    return sorted;
}
