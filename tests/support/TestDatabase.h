#pragma once
// A database folder of the test's own (inside a TempProgramFolder), with the program's tables made on
// request. Its session is released on destruction, before the folder goes.
#include "platform/db/DB.h"
#include "support/TempProgramFolder.h"

class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();

    // The database folder, ending in '/'.
    QString folder() const { return m_folder; }
    TDatabaseSession& session() const;
    // Runs the program's CREATE TABLE statements for the named tables ("Call", "Customer", ...).
    void createTables(const QStringList& tables);
    int exec(const QString& sql, const QVariantList& params = {}) const;
    // The first value the SELECT yields, as stored (NULL when it yields no row). Parameters are `:name`s,
    // given in order.
    QVariant scalar(const QString& sql, const QVariantList& params = {}) const;

    TempProgramFolder program;

private:
    QString m_folder;
};
