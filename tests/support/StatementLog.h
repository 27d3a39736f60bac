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
    // The statements logged (those holding `part`, when given) whose plan on `session` sorts rows in a
    // temporary tree instead of reading them in order from an index, with that plan's steps after each.
    QStringList sortedInTempTrees(TDatabaseSession& session, const QString& part = QString()) const;

    QStringList statements;
};
