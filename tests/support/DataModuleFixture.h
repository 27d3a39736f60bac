#pragma once
// A program folder of the test's own, the data module over its database folder and, unless asked
// otherwise, every table created empty as the start-up makes them.
#include "TempProgramFolder.h"
#include "data/DMGlobals.h"

#include <QStringList>
#include <QVariantList>
#include <memory>

class DataModuleFixture
{
public:
    enum Setup
    {
        NoDatabaseFolder, // the program folder only
        EmptyFolder,      // the database folder without any table file
        AllTables         // every table, empty
    };

    explicit DataModuleFixture(Setup setup = AllTables);
    ~DataModuleFixture();
    DataModuleFixture(const DataModuleFixture&) = delete;
    DataModuleFixture& operator=(const DataModuleFixture&) = delete;

    // The eight CREATE TABLE statements in the order the start-up runs them.
    static QStringList CreateStatements();

    // Runs a statement through the data module.
    void exec(const QString& sql, const QVariantList& params = {}) const;
    // The first column of every row the SELECT yields, as text, in the order it yields them.
    QStringList column(const QString& sql, const QVariantList& params = {}) const;

    TempProgramFolder folder;
    std::unique_ptr<TdmlGlobals> dm;
};

// The dataset's field names in their order.
QStringList FieldNames(const TDataSet* dataSet);
// The values of one field in every visible row, sorted (list queries have no order of their own).
QStringList SortedColumn(TDataSet* dataSet, const QString& fieldName);
// The current record's values of the named fields, as text.
QStringList RowValues(const TDataSet* dataSet, const QStringList& fieldNames);
