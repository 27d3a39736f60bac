// The tables as the CREATE TABLE statements make them, the list queries' rows and the data module's
// fields over them.
#include "data/Queries.h"
#include "support/DataModuleFixture.h"

#include <QDir>
#include <QtTest>

namespace
{

// Renders a column the way the expected lists spell it: name, a space, the SQL type, then " KEY"
// for a primary key. Only string columns carry their size. For example, a string key column CallNr
// of size 10 gives "CallNr CHAR(10) KEY", and a boolean Billed gives "Billed BOOLEAN".
QString Describe(const TColumnInfo& column)
{
    QString type;
    switch (column.type)
    {
    case TFieldType::ftString:
        type = QStringLiteral("CHAR(%1)").arg(column.size);
        break;
    case TFieldType::ftInteger:
        type = QStringLiteral("INTEGER");
        break;
    case TFieldType::ftBoolean:
        type = QStringLiteral("BOOLEAN");
        break;
    // DATE and TIMESTAMP stay distinct so the expected lists can tell Call's Date_Time (DATE) from
    // CallComments' DateTime (TIMESTAMP).
    case TFieldType::ftDate:
        type = QStringLiteral("DATE");
        break;
    case TFieldType::ftDateTime:
        type = QStringLiteral("TIMESTAMP");
        break;
    // Any other field type turns into "?". A column of an unexpected type then shows up as a
    // visible mismatch in the comparison instead of passing under some guessed name.
    default:
        type = QStringLiteral("?");
    }
    return column.name + QLatin1Char(' ') + type + (column.primaryKey ? QStringLiteral(" KEY") : QString());
}

// Lists plain files only, because QDir::Files leaves out subfolders and the "." and ".." entries.
// The list is sorted so that comparisons against the expected lists do not depend on the order the
// file system returns.
QStringList TableFiles(const QString& folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files);
    files.sort();
    return files;
}

// A customer, an item and a worker that calls refer to, and rows that refer to nothing.
void FillListData(const DataModuleFixture& f)
{
    // CUST1 is the only customer, so every join that finds a customer finds "Acme Repairs".
    f.exec("INSERT INTO Customer (CustomerID, CompanyName) VALUES ('CUST1', 'Acme Repairs')");
    f.exec("INSERT INTO Item (SerialNr, Brand, Model, Description, Owner) VALUES ('SN1', 'HP', 'LJ4', "
           "'Printer', "
           "'CUST1')");
    // An item added from the call editor holds its serial number and owner only; a model was typed later.
    f.exec("INSERT INTO Item (SerialNr, Owner) VALUES ('SN2', 'CUST1')");
    // The model is set by a separate UPDATE. SN2 therefore holds a model and an owner but no brand
    // or description.
    f.exec("UPDATE Item SET Model = 'X200' WHERE SerialNr = 'SN2'");
    // SN3 has a brand and no owner, so the owner and company joins find nothing for it.
    f.exec("INSERT INTO Item (SerialNr, Brand) VALUES ('SN3', 'Canon')");
    // Only W1 has an IDNr. W2 gets no call below and W3 gets one (000005). workerCallCount expects
    // 2, 0 and 1 calls for W1, W2 and W3.
    f.exec("INSERT INTO Worker (WorkerNR, Surname, Name, IDNr) VALUES ('W1', 'Doe', 'Sam', '123')");
    f.exec("INSERT INTO Worker (WorkerNR, Surname, Name) VALUES ('W2', 'Idle', 'Ivy')");
    f.exec("INSERT INTO Worker (WorkerNR, Surname, Name) VALUES ('W3', 'Busy', 'Bo')");
    f.exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID, ServiceType, StillValid) VALUES "
           "('SN1', 'CUST1', 'Gold', 1)");
    // This contract refers to an item SN8 and a customer CUST8 that are never inserted. The
    // contract list must still show it, with empty joined fields.
    f.exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID, ServiceType, StillValid) VALUES "
           "('SN8', 'CUST8', 'Bronze', 0)");
    // The placeholders are bound in order: CallNr, CustomerID, WorkerNr, SerialNr. Status,
    // priority and Billed are fixed, so all five calls are unbilled, and the Billed filter in
    // callsListTakesAppendedConditions depends on that.
    const QString call =
        QStringLiteral("INSERT INTO Call (CallNr, CustomerID, WorkerNr, EquipmentSerialNr, Status, "
                       "Priority, Billed) VALUES (:CallNr, :CustomerID, :WorkerNr, :SerialNr, 'New', 1, 0)");
    f.exec(call, {"000001", "CUST1", "W1", "SN1"});
    f.exec(call, {"000002", "CUST9", "W9", "SN9"}); // customer, worker and item are gone
    // An empty WorkerNr matches no worker, so this call has no worker name.
    f.exec(call, {"000003", "CUST1", "", "SN2"});
    f.exec(call, {"000004", "CUST1", "W1", "SN3"});
    // A second call on SN1, for W3. SN1 has only one contract, so the calls list must not repeat
    // rows through it.
    f.exec(call, {"000005", "CUST1", "W3", "SN1"});
}

} // namespace

// Each slot builds its own DataModuleFixture, so no database state carries over from one test or
// data row to the next.
class TestDataSchema : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a CREATE statement, the one file it must leave in an empty folder, the table
    // name, and the columns in table order as Describe spells them.
    void createStatementMakesItsFileAndTable_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("Call") << SqlCreateCall << "Call.db"
                              << "Call"
                              << QStringList{"CallNr CHAR(10) KEY",
                                             "CustomerID CHAR(20)",
                                             "WorkerNr CHAR(10)",
                                             "EquipmentSerialNr CHAR(20)",
                                             "OrderNumber CHAR(10)",
                                             "JobcardNumber CHAR(10)",
                                             "Date_Time DATE",
                                             "Status CHAR(20)",
                                             "Priority INTEGER",
                                             "Date_TimeFinished DATE",
                                             "ProblemDescr CHAR(254)",
                                             "Comments CHAR(254)",
                                             "PartsUsedReplaced CHAR(254)",
                                             "BillTime CHAR(10)",
                                             "Billed BOOLEAN",
                                             "Callout BOOLEAN",
                                             "StorageArea CHAR(80)",
                                             "MeterReading INTEGER"};
        // The key of CallComments is ID, not CallNr, and its DateTime is a TIMESTAMP, unlike
        // Call's DATE columns.
        QTest::newRow("CallComments") << SqlCreateCallComments << "CallComments.db"
                                      << "CallComments"
                                      << QStringList{"CallNr CHAR(10)", "ID CHAR(40) KEY",
                                                     "DateTime TIMESTAMP", "CommentLine CHAR(255)"};
        QTest::newRow("Customer")
            << SqlCreateCustomer << "Customer.db"
            << "Customer"
            << QStringList{"CustomerID CHAR(20) KEY", "LastName CHAR(20)",   "FirstName CHAR(20)",
                           "CompanyName CHAR(40)",    "Tel CHAR(25)",        "Fax CHAR(25)",
                           "Cell CHAR(25)",           "Email CHAR(50)",      "PhysicalAddr CHAR(80)",
                           "PhysicalCode CHAR(10)",   "PostalAddr CHAR(80)", "PostalCode CHAR(10)",
                           "Country CHAR(20)",        "Notes CHAR(255)"};
        QTest::newRow("Item") << SqlCreateItem << "Item.db"
                              << "Item"
                              << QStringList{"SerialNr CHAR(20) KEY", "Brand CHAR(40)", "Model CHAR(30)",
                                             "Description CHAR(254)", "Owner CHAR(20)"};
        QTest::newRow("Representative")
            << SqlCreateRepresentative << "Representative.db"
            << "Representative"
            << QStringList{"RecID CHAR(40) KEY", "FK_Customer CHAR(20)", "Name CHAR(25)",
                           "Surname CHAR(25)",   "Mobile CHAR(20)",      "Email CHAR(60)"};
        QTest::newRow("ServiceContract")
            << SqlCreateServiceContract << "ServiceContract.db"
            << "ServiceContract"
            << QStringList{"ItemSerialNr CHAR(20) KEY", "CustomerID CHAR(20)", "ServiceType CHAR(20)",
                           "Comments CHAR(254)", "StillValid BOOLEAN"};
        // The key here is spelled CallNR, with a capital R, as the table has it.
        QTest::newRow("StateTimes") << SqlCreateStateTimes << "StateTimes.db"
                                    << "StateTimes"
                                    << QStringList{"CallNR CHAR(10) KEY", "State CHAR(20)", "DT DATE",
                                                   "GUID CHAR(40)"};
        QTest::newRow("Worker")
            << SqlCreateWorker << "Worker.db"
            << "Worker"
            << QStringList{"WorkerNR CHAR(10) KEY",    "Surname CHAR(20)",          "Name CHAR(20)",
                           "IDTypeIsPassport BOOLEAN", "CurrentlyEmployed BOOLEAN", "IDNr CHAR(13)"};
    }
    // Runs one statement in a folder with no tables and checks that exactly that table's file
    // appears. It then reads the column info through the session for the data module's database
    // path and compares the columns, in order, after Describe.
    void createStatementMakesItsFileAndTable()
    {
        QFETCH(QString, sql);
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        // EmptyFolder gives a fixture with no start-up tables, so the file list shows only what
        // this one statement made.
        DataModuleFixture f(DataModuleFixture::EmptyFolder);
        f.exec(sql);
        // The one-element list means exactly one file. A second file, or a name in another letter
        // case, fails the comparison.
        QCOMPARE(TableFiles(f.folder.databasePath()), QStringList{file});
        QStringList found;
        for (const TColumnInfo& column :
             TDatabaseSession::ForFolder(f.dm->DatabasePath.Str()).TableColumns(table))
            found << Describe(column);
        QCOMPARE(found, columns);
    }

    // The default fixture runs all the start-up statements. The sorted file list must be exactly
    // these eight names.
    void startUpStatementsMakeTheEightFiles()
    {
        DataModuleFixture f;
        QCOMPARE(TableFiles(f.folder.databasePath()),
                 (QStringList{"Call.db", "CallComments.db", "Customer.db", "Item.db", "Representative.db",
                              "ServiceContract.db", "StateTimes.db", "Worker.db"}));
        // A table is made once: running its statement again fails and leaves the table as it was.
        f.exec("INSERT INTO Worker (WorkerNR) VALUES ('W1')");
        // Running CreateWorker a second time must throw. This test only needs the exception type,
        // not its message.
        QVERIFY_THROWS_EXCEPTION(Exception, f.exec(SqlCreateWorker));
        // The row added before the failed CREATE is still there, so the failure did not recreate
        // or empty the table.
        QVERIFY(!f.dm->IsQueryEmpty(UStrings::ListStr("SELECT * FROM Worker WHERE WorkerNR = 'W1'")));
    }

    // Most rows name a child query of the data module by its object name. "SqlCallsList" is the
    // one exception: it stands for the navigation select statement and is built as a query of its
    // own.
    void listQueryColumns_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("sqlCall")
            << "sqlCall"
            << QStringList{"CallNr", "CustomerID", "WorkerNr",      "CompanyName", "EquipmentSerialNr",
                           "Item",   "Worker",     "JobcardNumber", "OrderNumber", "Date_Time",
                           "Status", "Priority"};
        // This is the same join as sqlCall, but WorkerNr comes before CustomerID and Billed is
        // added at the end.
        QTest::newRow("calls list select")
            << "SqlCallsList"
            << QStringList{"CallNr", "WorkerNr", "CustomerID",    "CompanyName", "EquipmentSerialNr",
                           "Item",   "Worker",   "JobcardNumber", "OrderNumber", "Date_Time",
                           "Status", "Priority", "Billed"};
        QTest::newRow("sqlItem") << "sqlItem"
                                 << QStringList{"SerialNr", "Brand",       "Model",      "Description",
                                                "Owner",    "CompanyName", "ServiceType"};
        QTest::newRow("sqlServiceContract")
            << "sqlServiceContract" << QStringList{"ItemSerialNr", "CustomerID",  "ServiceType", "StillValid",
                                                   "Comments",     "CompanyName", "Brand",       "Model"};
        QTest::newRow("sqlWorker") << "sqlWorker"
                                   << QStringList{"Name", "Surname", "IDNr", "WorkerNR", "CallCount"};
        QTest::newRow("sqlCustomer") << "sqlCustomer"
                                     << QStringList{"CustomerID",   "LastName",   "FirstName",
                                                    "CompanyName",  "Tel",        "Fax",
                                                    "Cell",         "Email",      "PhysicalAddr",
                                                    "PhysicalCode", "PostalAddr", "PostalCode",
                                                    "Country",      "Notes"};
        QTest::newRow("sqlRepresentatives")
            << "sqlRepresentatives"
            << QStringList{"RecID", "FK_Customer", "Name", "Surname", "Mobile", "Email"};
    }
    // FieldNames is compared in order, so a field that is reordered, renamed or added fails the
    // test.
    void listQueryColumns()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, columns);
        DataModuleFixture f;
        FillListData(f);
        // The unique_ptr owns the query built from SqlCallsList until the end of the slot, so
        // dataSet does not dangle. The child queries stay owned by the data module.
        std::unique_ptr<TQuery> callsList;
        TDataSet* dataSet = nullptr;
        if (query == "SqlCallsList")
        {
            callsList = f.dm->CreateQuery(UStrings::ListStr(SqlCallsList), true);
            dataSet = callsList.get();
        }
        else
        {
            dataSet = f.dm->findChild<TQuery*>(query);
            // If no child has that name, QVERIFY fails the row and leaves the slot before the null
            // pointer is used.
            QVERIFY(dataSet);
            f.dm->ActivateDataset(dataSet);
        }
        QCOMPARE(FieldNames(dataSet), columns);
    }

    // Every case runs twice: once against sqlCall and once against a query built from
    // SqlCallsList. The two must join CompanyName, Item and Worker the same way.
    void callsListJoinsWhatIsThere_data()
    {
        QTest::addColumn<bool>("navigationSelect");
        QTest::addColumn<QString>("callNr");
        QTest::addColumn<QStringList>("joined"); // CompanyName, Item, Worker
        for (const bool navigation : {false, true})
        {
            const char* prefix = navigation ? "calls list select: " : "sqlCall: ";
            QTest::addRow("%sall found", prefix)
                << navigation << "000001" << QStringList{"Acme Repairs", "HP LJ4 Printer", "Sam Doe"};
            // Call 000002 refers to CUST9, W9 and SN9, which do not exist. All three joined values
            // are empty, but the call row is still listed.
            QTest::addRow("%snothing found", prefix) << navigation << "000002" << QStringList{"", "", ""};
            // The expected Item values show brand, model and description joined by single spaces,
            // with empty parts kept. SN2 has only model X200, so "" + " " + "X200" + " " + ""
            // gives " X200 ". SN3 has only brand Canon, so it gives "Canon" followed by two
            // spaces.
            QTest::addRow("%sitem with a model only, no worker", prefix)
                << navigation << "000003" << QStringList{"Acme Repairs", " X200 ", ""};
            QTest::addRow("%sitem with a brand only", prefix)
                << navigation << "000004" << QStringList{"Acme Repairs", "Canon  ", "Sam Doe"};
        }
    }
    void callsListJoinsWhatIsThere()
    {
        QFETCH(bool, navigationSelect);
        QFETCH(QString, callNr);
        QFETCH(QStringList, joined);
        DataModuleFixture f;
        FillListData(f);
        std::unique_ptr<TQuery> own;
        TDataSet* calls = f.dm->sqlCall;
        if (navigationSelect)
        {
            own = f.dm->CreateQuery(UStrings::ListStr(SqlCallsList), true);
            calls = own.get();
        }
        else
            f.dm->ActivateDataset(calls);
        // Five calls were inserted. Missing customers, workers or items must not drop a row, and
        // no call may appear twice.
        QCOMPARE(calls->RecordCount(), 5); // every call once, whatever it refers to
        QVERIFY(calls->Locate("CallNr", callNr));
        QCOMPARE(RowValues(calls, {"CompanyName", "Item", "Worker"}), joined);
    }

    // The WHERE text is appended directly, with no separator, so SqlCallsList must end in a way
    // that lets a WHERE clause follow it. The parameters bind in order, W1 and then false.
    void callsListTakesAppendedConditions()
    {
        DataModuleFixture f;
        FillListData(f);
        const auto calls = f.dm->CreateQuery(
            UStrings::ListStr(SqlCallsList + "WHERE C.WorkerNr = :Worker AND C.Billed = :Billed"), true,
            {"W1", false});
        // W1 has calls 000001 and 000004, and both are unbilled. 000005 belongs to W3, and 000003
        // has no worker.
        QCOMPARE(SortedColumn(calls.get(), "CallNr"), (QStringList{"000001", "000004"}));
    }

    void workerCallCount_data()
    {
        QTest::addColumn<QString>("workerNr");
        QTest::addColumn<int>("callCount");
        QTest::newRow("two calls") << "W1" << 2;
        QTest::newRow("no calls") << "W2" << 0;
        QTest::newRow("one call") << "W3" << 1;
    }
    void workerCallCount()
    {
        QFETCH(QString, workerNr);
        QFETCH(int, callCount);
        DataModuleFixture f;
        FillListData(f);
        f.dm->ActivateDataset(f.dm->sqlWorker);
        // All three workers are listed, including W2 with no calls. Workers without calls are kept
        // and counted as zero, not left out.
        QCOMPARE(f.dm->sqlWorker->RecordCount(), 3);
        QVERIFY(f.dm->sqlWorker->Locate("WorkerNR", workerNr));
        QCOMPARE(f.dm->sqlWorker->FieldByName("CallCount")->AsInteger(), callCount);
    }

    // Expected values are Brand, Owner, CompanyName and ServiceType. SN2 has no contract, and SN3
    // has neither an owner nor a customer.
    void itemListShowsContractAndOwner_data()
    {
        QTest::addColumn<QString>("serialNr");
        QTest::addColumn<QStringList>("values"); // Brand, Owner, CompanyName, ServiceType
        QTest::newRow("with contract") << "SN1" << QStringList{"HP", "CUST1", "Acme Repairs", "Gold"};
        QTest::newRow("without contract") << "SN2" << QStringList{"", "CUST1", "Acme Repairs", ""};
        QTest::newRow("without owner") << "SN3" << QStringList{"Canon", "", "", ""};
    }
    void itemListShowsContractAndOwner()
    {
        QFETCH(QString, serialNr);
        QFETCH(QStringList, values);
        DataModuleFixture f;
        FillListData(f);
        f.dm->ActivateDataset(f.dm->sqlItem);
        // There are three rows, one per item. The contract for the missing SN8 adds no row.
        QCOMPARE(f.dm->sqlItem->RecordCount(), 3); // one row an item
        QVERIFY(f.dm->sqlItem->Locate("SerialNr", serialNr));
        QCOMPARE(RowValues(f.dm->sqlItem, {"Brand", "Owner", "CompanyName", "ServiceType"}), values);
    }

    void contractListShowsItemAndCustomer_data()
    {
        QTest::addColumn<QString>("serialNr");
        QTest::addColumn<QStringList>("values"); // CustomerID, StillValid, CompanyName, Brand, Model
        QTest::newRow("item and customer found")
            << "SN1" << QStringList{"CUST1", "True", "Acme Repairs", "HP", "LJ4"};
        // The contract for SN8 keeps its own CustomerID CUST8, while the joined customer and item
        // fields are empty. StillValid 0 reads back as "False".
        QTest::newRow("item and customer gone") << "SN8" << QStringList{"CUST8", "False", "", "", ""};
    }
    void contractListShowsItemAndCustomer()
    {
        QFETCH(QString, serialNr);
        QFETCH(QStringList, values);
        DataModuleFixture f;
        FillListData(f);
        f.dm->ActivateDataset(f.dm->sqlServiceContract);
        QVERIFY(f.dm->sqlServiceContract->Locate("ItemSerialNr", serialNr));
        QCOMPARE(RowValues(f.dm->sqlServiceContract,
                           {"CustomerID", "StillValid", "CompanyName", "Brand", "Model"}),
                 values);
    }

    // Each row gives the field, how many characters are written, and how many must come back. The
    // cut follows the field size, not the column width. Customer's Email column is CHAR(50) but
    // its field holds 40, and Notes is CHAR(255) but its field holds 254. So 255 characters
    // written to Notes come back as 254.
    void customerFieldsCutLongTexts_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("stored");
        QTest::newRow("Email at its size") << "Email" << 40 << 40;
        QTest::newRow("Email longer than its size") << "Email" << 50 << 40;
        QTest::newRow("Notes at its size") << "Notes" << 254 << 254;
        QTest::newRow("Notes as wide as its column") << "Notes" << 255 << 254;
        QTest::newRow("Notes far too long") << "Notes" << 300 << 254;
    }
    // The text is written through tblCustomer and read back through a separate query, so the check
    // sees what reached the table, not what the field buffers.
    void customerFieldsCutLongTexts()
    {
        QFETCH(QString, field);
        QFETCH(int, written);
        QFETCH(int, stored);
        DataModuleFixture f;
        TTable* customers = f.dm->tblCustomer;
        f.dm->ActivateDataset(customers);
        // Characters, not bytes: an accented letter counts once.
        QString text(written, QLatin1Char('x'));
        // The first character is é (U+00E9). If the cut counted bytes, this character would shift
        // the result by one.
        text[0] = QChar(0xE9);
        customers->Append();
        // CustomerID is the key of Customer, so the new row needs one before it can be posted.
        f.dm->tblCustomerCustomerID->SetAsString("CUST1");
        customers->FieldByName(field)->SetAsString(text);
        customers->Post();
        const auto read = f.dm->CreateQuery(UStrings::ListStr("SELECT " + field + " FROM Customer"), true);
        // text.left(stored) keeps the first characters, so characters are cut from the end and the
        // accented one at the start survives.
        QCOMPARE(read->Fields().at(0)->AsString(), text.left(stored));
    }

    // The Email field holds 40 characters but displays 50 wide, matching its CHAR(50) column.
    // Notes holds 254, one less than its CHAR(255) column.
    void customerEmailShowsWiderThanItHolds()
    {
        DataModuleFixture f;
        QCOMPARE(f.dm->tblCustomerEmail->Size(), 40);
        QCOMPARE(f.dm->tblCustomerEmail->DisplayWidth(), 50);
        QCOMPARE(f.dm->tblCustomerNotes->Size(), 254);
    }

    // Each row names a TTable child of the data module and its fields in declared order. For
    // CallComments and StateTimes these match the table's own column names.
    void tableFieldsAreTheDeclaredOnes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        // This field is spelled IDNR, while the Worker column is IDNr.
        QTest::newRow("tblWorker") << "tblWorker"
                                   << QStringList{"WorkerNR", "Surname",          "Name",
                                                  "IDNR",     "IDTypeIsPassport", "CurrentlyEmployed"};
        QTest::newRow("tblCall") << "tblCall"
                                 << QStringList{"CallNr",
                                                "CustomerID",
                                                "WorkerNr",
                                                "EquipmentSerialNr",
                                                "OrderNumber",
                                                "JobcardNumber",
                                                "Date_Time",
                                                "Status",
                                                "Priority",
                                                "Date_TimeFinished",
                                                "ProblemDescr",
                                                "Comments",
                                                "PartsUsedReplaced",
                                                "BillTime",
                                                "Billed",
                                                "Callout",
                                                "StorageArea",
                                                "MeterReading"};
        QTest::newRow("tblCallComments (as the table has them)")
            << "tblCallComments" << QStringList{"CallNr", "ID", "DateTime", "CommentLine"};
        QTest::newRow("tblStateTimes (as the table has them)")
            << "tblStateTimes" << QStringList{"CallNR", "State", "DT", "GUID"};
    }
    // The table is looked up by object name. A missing child fails the row through QVERIFY before
    // it is activated.
    void tableFieldsAreTheDeclaredOnes()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        DataModuleFixture f;
        auto* dataSet = f.dm->findChild<TTable*>(table);
        QVERIFY(dataSet);
        f.dm->ActivateDataset(dataSet);
        QCOMPARE(FieldNames(dataSet), fields);
    }

    void workerFieldsReachTheirColumns()
    {
        // The worker's ID number field is named IDNR, its column IDNr.
        DataModuleFixture f;
        f.dm->ActivateDataset(f.dm->tblWorker);
        f.dm->tblWorker->Append();
        f.dm->tblWorkerWorkerNR->SetAsString("W7");
        // The value has 13 characters, which is exactly the size of the IDNr CHAR(13) column.
        f.dm->tblWorkerIDNR->SetAsString("8001015009087");
        f.dm->tblWorkerCurrentlyEmployed->SetAsBoolean(true);
        f.dm->tblWorker->Post();
        // The query matches on the column name IDNr, so it finds the row only if the IDNR field
        // wrote to that column. CurrentlyEmployed = 1 shows the boolean was stored as 1.
        QVERIFY(!f.dm->IsQueryEmpty(
            UStrings::ListStr("SELECT * FROM Worker WHERE WorkerNR = 'W7' AND IDNr = '8001015009087' AND "
                              "CurrentlyEmployed = 1")));
    }

    // The names cover different letter cases, with and without the ".DB" extension. All of them
    // must open the Call table.
    void tableNameIgnoresCaseAndExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Call.DB") << "Call.DB";
        QTest::newRow("CALL.DB") << "CALL.DB";
        QTest::newRow("call.db") << "call.db";
        QTest::newRow("Call") << "Call";
        QTest::newRow("CALL") << "CALL";
    }
    // A standalone TTable is opened by name over the data module's folder. It must find the row
    // inserted through SQL, and its own append must be visible to SQL. The file list filtered on
    // "call" must still hold only Call.db and CallComments.db, so opening by another name creates
    // no new file.
    void tableNameIgnoresCaseAndExtension()
    {
        QFETCH(QString, name);
        DataModuleFixture f;
        f.exec("INSERT INTO Call (CallNr, Status) VALUES ('000001', 'New')");
        // This table is a local object, not a child of the data module, so it is destroyed at the
        // end of the slot.
        TTable table;
        table.SetTableName(name);
        table.SetDatabaseName(f.dm->DatabasePath.Str());
        table.Open();
        QVERIFY(table.Locate("CallNr", "000001"));
        table.Append();
        table.FieldByName("CallNr")->SetAsString("000002");
        table.Post();
        QVERIFY(!f.dm->IsQueryEmpty(UStrings::ListStr("SELECT CallNr FROM CALL WHERE CallNr = '000002'")));
        QCOMPARE(TableFiles(f.folder.databasePath()).filter("call", Qt::CaseInsensitive),
                 (QStringList{"Call.db", "CallComments.db"}));
    }

    // ItemSerialNr is the key of ServiceContract, so a second contract for SN1 must fail whether
    // it arrives through SQL or through the table component.
    void secondContractForAnItemIsRefused_data()
    {
        QTest::addColumn<bool>("throughTable");
        QTest::newRow("through SQL") << false;
        QTest::newRow("through tblServiceContract") << true;
    }
    void secondContractForAnItemIsRefused()
    {
        QFETCH(bool, throughTable);
        DataModuleFixture f;
        f.exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID, ServiceType) VALUES ('SN1', 'CUST1', "
               "'Gold')");
        if (throughTable)
        {
            TTable* contracts = f.dm->tblServiceContract;
            f.dm->ActivateDataset(contracts);
            contracts->Append();
            f.dm->tblServiceContractItemSerialNr->SetAsString("SN1");
            f.dm->tblServiceContractCustomerID->SetAsString("CUST2");
            // Post throws on the duplicate key. Cancel then drops the pending append, so the table
            // is not left in insert mode.
            QVERIFY_THROWS_EXCEPTION(Exception, contracts->Post());
            contracts->Cancel();
        }
        else
        {
            QVERIFY_THROWS_EXCEPTION(
                Exception,
                f.exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID) VALUES ('SN1', 'CUST2')"));
        }
        const auto all = f.dm->CreateQuery(
            UStrings::ListStr("SELECT ItemSerialNr, CustomerID FROM ServiceContract"), true);
        // Only the first contract remains, still under CUST1. The refused row did not replace it.
        QCOMPARE(all->RecordCount(), 1);
        QCOMPARE(RowValues(all.get(), {"ItemSerialNr", "CustomerID"}), (QStringList{"SN1", "CUST1"}));
    }

    // CUST1 has representative Ann, and CUST2 has Ben and Cleo.
    void representativesOfTheGivenCustomer()
    {
        DataModuleFixture f;
        f.exec("INSERT INTO Customer (CustomerID) VALUES ('CUST1')");
        f.exec("INSERT INTO Customer (CustomerID) VALUES ('CUST2')");
        const QString add = QStringLiteral(
            "INSERT INTO Representative (RecID, FK_Customer, Name) VALUES (:RecID, :Customer, :Name)");
        f.exec(add, {"{A}", "CUST1", "Ann"});
        f.exec(add, {"{B}", "CUST2", "Ben"});
        f.exec(add, {"{C}", "CUST2", "Cleo"});
        f.dm->ActivateDataset(f.dm->tblCustomer);
        QVERIFY(f.dm->tblCustomer->Locate("CustomerID", "CUST1"));

        // The parameter given wins over the customer record the master stands on.
        TQuery* representatives = f.dm->sqlRepresentatives;
        // Parameter 0 is the customer. It is set before activating, and the query returns CUST2's
        // rows even though tblCustomer stands on CUST1.
        representatives->Params().at(0)->SetAsString("CUST2");
        f.dm->ActivateDataset(representatives);
        // SortedColumn makes the comparison independent of the order the query returns rows in.
        QCOMPARE(SortedColumn(representatives, "Name"), (QStringList{"Ben", "Cleo"}));

        // Its rows can be changed.
        QVERIFY(representatives->Locate("RecID", "{B}"));
        // The edit posted through the query must reach the Representative table, as the SQL check
        // below shows.
        representatives->Edit();
        representatives->FieldByName("Surname")->SetAsString("Brown");
        representatives->Post();
        QVERIFY(!f.dm->IsQueryEmpty(
            UStrings::ListStr("SELECT * FROM Representative WHERE RecID = '{B}' AND Surname = 'Brown'")));
    }
};

QTEST_MAIN(TestDataSchema)
#include "tst_dataschema.moc"
