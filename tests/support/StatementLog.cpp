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
