/*
 * Gives each test its own program folder and a TdmlGlobals data module over it. By default it also
 * creates all eight tables empty, and it provides helpers that read query and dataset rows as
 * text. The constructor makes the database folder unless NoDatabaseFolder is asked, builds the
 * data module, and runs the CREATE statements only for AllTables. The destructor drops the data
 * module before the folder member goes.
 */
#include "DataModuleFixture.h"

#include "data/Queries.h"

DataModuleFixture::DataModuleFixture(Setup setup)
{
    if (setup != NoDatabaseFolder)
        folder.databasePath(true);
    dm = std::make_unique<TdmlGlobals>();
    if (setup != AllTables)
        return;
    for (const QString& statement : CreateStatements())
        exec(statement);
}

DataModuleFixture::~DataModuleFixture()
{
    dm.reset();
    // The temporary folder goes next; no connection may keep its files.
    TDatabaseSession::ReleaseAll();
}

QStringList DataModuleFixture::CreateStatements()
{
    return {SqlCreateCall,           SqlCreateCallComments,    SqlCreateCustomer,   SqlCreateItem,
            SqlCreateRepresentative, SqlCreateServiceContract, SqlCreateStateTimes, SqlCreateWorker};
}

void DataModuleFixture::exec(const QString& sql, const QVariantList& params) const
{
    dm->ExecuteSQL(sql, params);
}

QStringList DataModuleFixture::column(const QString& sql, const QVariantList& params) const
{
    // Only the first field of each row is read. A query with no rows gives an empty list.
    const std::unique_ptr<TQuery> query = dm->CreateQuery(UStrings::ListStr(sql), true, params);
    QStringList values;
    for (; !query->Eof(); query->Next())
        values << query->Fields().first()->AsString();
    return values;
}

QStringList FieldNames(const TDataSet* dataSet)
{
    QStringList names;
    for (const TField* field : dataSet->Fields())
        names << field->FieldName();
    return names;
}

QStringList SortedColumn(TDataSet* dataSet, const QString& fieldName)
{
    QStringList values;
    // First() rewinds the dataset, so the call leaves its current record at the end.
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        values << dataSet->FieldByName(fieldName)->AsString();
    values.sort();
    return values;
}

// The current record is read in place; the dataset is not moved.
QStringList RowValues(const TDataSet* dataSet, const QStringList& fieldNames)
{
    QStringList values;
    for (const QString& name : fieldNames)
        values << dataSet->FieldByName(name)->AsString();
    return values;
}
