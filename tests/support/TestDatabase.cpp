/*
 * Gives each test its own database folder and reaches it only through the shared session for that
 * folder, with helpers that create tables, run statements and read a single value.
 */
#include "TestDatabase.h"

#include "data/Queries.h"

#include <QHash>

// program is declared before m_folder, so it is already constructed when its path is read here.
TestDatabase::TestDatabase() : m_folder(program.databasePath()) {}

TestDatabase::~TestDatabase()
{
    session().Release();
}

TDatabaseSession& TestDatabase::session() const
{
    return TDatabaseSession::ForFolder(m_folder);
}

void TestDatabase::createTables(const QStringList& tables)
{
    static const QHash<QString, QString> statements{
        {"Call", SqlCreateCall},
        {"CallComments", SqlCreateCallComments},
        {"Customer", SqlCreateCustomer},
        {"Item", SqlCreateItem},
        {"Representative", SqlCreateRepresentative},
        {"ServiceContract", SqlCreateServiceContract},
        {"StateTimes", SqlCreateStateTimes},
        {"Worker", SqlCreateWorker},
    };
    for (const QString& table : tables)
        session().Exec(statements.value(table));
}

int TestDatabase::exec(const QString& sql, const QVariantList& params) const
{
    return session().Exec(sql, params);
}

QVariant TestDatabase::scalar(const QString& sql, const QVariantList& params) const
{
    TQuery query;
    query.SetDatabaseName(m_folder);
    query.SetSQL(sql);
    // Parameters are bound by position; values beyond the query's parameter count are ignored.
    for (int i = 0; i < params.size() && i < query.Params().size(); ++i)
        query.Params()[i]->SetValue(params[i]);
    query.Open();
    return query.IsEmpty() ? QVariant() : query.FieldValue(0);
}
