#pragma once
// The statements the engine runs on a session's connection while the log lives, as their SQL texts, so a
// test can see what a step read from the database. One log at a time; the connection must stay open
// meanwhile: one that is released and opened again runs without the log.
#include <QStringList>

class TDatabaseSession;
class TQuery;

class StatementLog
{
public:
    explicit StatementLog(TDatabaseSession& session);
    ~StatementLog();
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    // How many times the engine ran `query`'s own text, alone or inside an enclosing statement.
    int runsOf(const TQuery* query) const;
    int runsOf(const QList<TQuery*>& queries) const;
    // The statements whose text holds `part`, in any letter case.
    QStringList containing(const QString& part) const;

    QStringList statements;
};
