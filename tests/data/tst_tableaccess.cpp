// Moving a table onto the record a list shows, and a list back onto the table's record.
#include "support/DataModuleFixture.h"

#include <QtTest>

using UStrings::ListStr;

namespace
{

// Fills five tables with rows the tests find by key: workers W1 to W3 plus one with an empty key,
// customers CUST1 and CUST2, items SN1 and SN2, calls 000001 to 000003 of which 000002 alone is
// New, and contracts SN1, SN2 and SN3.
void FillRecords(const DataModuleFixture& f)
{
    for (const char* nr : {"W1", "W2", "W3"})
        f.exec("INSERT INTO Worker (WorkerNR, Surname) VALUES (:Nr, 'Doe')", {nr});
    // This row lets the "empty key" case check that a list row whose key is empty is not matched
    // to this table row, whose key is empty too.
    f.exec("INSERT INTO Worker (WorkerNR, Surname) VALUES ('', 'Nobody')"); // a row with an empty key
    for (const char* id : {"CUST1", "CUST2"})
        f.exec("INSERT INTO Customer (CustomerID) VALUES (:Id)", {id});
    for (const char* nr : {"SN1", "SN2"})
        f.exec("INSERT INTO Item (SerialNr, Owner) VALUES (:Nr, 'CUST1')", {nr});
    const QString call = QStringLiteral("INSERT INTO Call (CallNr, Status) VALUES (:Nr, :Status)");
    f.exec(call, {"000001", "Complete"});
    f.exec(call, {"000002", "New"});
    f.exec(call, {"000003", "Complete"});
    const QString contract =
        QStringLiteral("INSERT INTO ServiceContract (ItemSerialNr, CustomerID) VALUES (:S, :C)");
    f.exec(contract, {"SN1", "CUST1"});
    // SN2 is given an empty customer so the two-part contract lookup can meet a table row that has
    // only its serial number.
    f.exec(contract, {"SN2", ""});
    f.exec(contract, {"SN3", "CUST2"});
}

// Holds what a getter returns together with the table and the list it moves between, so one test
// body serves every getter.
struct Pair
{
    TDBTableAccess* access;
    TDataSet* table;
    TDataSet* view;
};

// Reads the field on the data set's current record as text; the tests use it to see where a sync
// left the cursor.
QString Key(const TDataSet* dataSet, const QString& field)
{
    return dataSet->FieldByName(field)->AsString();
}

} // namespace

class TestTableAccess : public QObject
{
    Q_OBJECT

private slots:
    // Each test gets a fresh fixture with the rows filled and the database active; cleanup drops
    // it, so no filter or cursor position carries over to the next test.
    void init()
    {
        m_f = std::make_unique<DataModuleFixture>();
        FillRecords(*m_f);
        m_f->dm->SetDatabaseActive(true);
    }
    void cleanup() { m_f.reset(); }

    void gettersPairListAndTable_data()
    {
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("key");
        QTest::newRow("calls") << "call"
                               << "CallNr"
                               << "000003";
        QTest::newRow("customers") << "customer"
                                   << "CustomerID"
                                   << "CUST2";
        QTest::newRow("items") << "item"
                               << "SerialNr"
                               << "SN2";
        QTest::newRow("service contracts") << "contract"
                                           << "ItemSerialNr"
                                           << "SN3";
        // The access is built with the key name WorkerNr while the column is WorkerNR; a match
        // here shows the field name is found whatever its letter case, unlike the key values in
        // syncTableToView.
        QTest::newRow("workers: key named WorkerNr, column WorkerNR") << "worker"
                                                                      << "WorkerNR"
                                                                      << "W3";
    }
    void gettersPairListAndTable()
    {
        QFETCH(QString, getter);
        QFETCH(QString, keyField);
        QFETCH(QString, key);
        TdmlGlobals& dm = *m_f->dm;
        const Pair pair =
            getter == "call"       ? Pair{dm.GetCallTableAccess(), dm.tblCall, dm.sqlCall}
            : getter == "customer" ? Pair{dm.GetCustomerTableAccess(), dm.tblCustomer, dm.sqlCustomer}
            : getter == "item"     ? Pair{dm.GetItemTableAccess(), dm.tblItem, dm.sqlItem}
            : getter == "contract"
                ? Pair{dm.GetServiceContractTableAccess(), dm.tblServiceContract, dm.sqlServiceContract}
                : Pair{dm.GetWorkerTableAccess(), dm.tblWorker, dm.sqlWorker};

        // The table starts on its first record and the list on the key, so SyncTableToView must
        // move the table; then the list is moved away so SyncViewToTable must bring it back.
        pair.table->First();
        QVERIFY(pair.view->Locate(keyField, key));
        QVERIFY(pair.access->SyncTableToView());
        QCOMPARE(Key(pair.table, keyField), key);

        pair.view->First();
        QVERIFY(pair.access->SyncViewToTable());
        QCOMPARE(Key(pair.view, keyField), key);
    }

    void syncTableToView_data()
    {
        // An empty string keeps the shared sqlWorker list, placed on W2; any other value is SQL
        // for a list of the test's own.
        QTest::addColumn<QString>("view"); // empty: the workers list on W2
        QTest::addColumn<bool>("tableOpen");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("tableKeyAfter");
        QTest::newRow("found") << "" << true << true << "W2";
        QTest::newRow("empty list") << "SELECT * FROM Worker WHERE WorkerNR = 'none'" << true << false
                                    << "W3";
        QTest::newRow("row not in the table") << "SELECT 'W9' AS WorkerNR" << true << false << "W3";
        QTest::newRow("empty key, though the table has one")
            << "SELECT '' AS WorkerNR" << true << false << "W3";
        QTest::newRow("key in other letter case") << "SELECT 'w2' AS WorkerNR" << true << false << "W3";
        // No key is expected after a closed table, since its record is not read.
        QTest::newRow("table closed") << "" << false << false << "";
    }
    void syncTableToView()
    {
        QFETCH(QString, view);
        QFETCH(bool, tableOpen);
        QFETCH(bool, found);
        QFETCH(QString, tableKeyAfter);
        TdmlGlobals& dm = *m_f->dm;
        std::unique_ptr<TQuery> ownView;
        TDataSet* list = dm.sqlWorker;
        if (view.isEmpty())
            QVERIFY(list->Locate("WorkerNR", "W2"));
        else
        {
            ownView = dm.CreateQuery(ListStr(view), true);
            list = ownView.get();
        }
        // The table stands on W3 first, so a failed sync shows in the table still standing on W3.
        QVERIFY(dm.tblWorker->Locate("WorkerNR", "W3"));
        if (!tableOpen)
            dm.tblWorker->Close();

        TDBTableAccess access(dm.tblWorker, list, "WorkerNr");
        QCOMPARE(access.SyncTableToView(), found);
        if (tableOpen)
            QCOMPARE(Key(dm.tblWorker, "WorkerNR"), tableKeyAfter);
    }

    // The filter lets only Complete calls into the list, so 000002, where the table stands, has no
    // row there; the failed sync must leave the list on 000003.
    void syncViewToTableKeepsTheListWhereItIsWhenNotFound()
    {
        TdmlGlobals& dm = *m_f->dm;
        TQuery* calls = dm.sqlCall;
        calls->SetFilter("Status='Complete'");
        calls->SetFiltered(true);
        QVERIFY(calls->Locate("CallNr", "000003"));
        QVERIFY(dm.tblCall->Locate("CallNr", "000002"));
        QVERIFY(!dm.GetCallTableAccess()->SyncViewToTable());
        QCOMPARE(Key(calls, "CallNr"), QString("000003"));
    }

    void refreshView_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("shown");
        QTest::newRow("new record in the list") << "Complete" << true;
        QTest::newRow("new record kept out by the list's filter") << "New" << false;
    }
    // The list is filtered and moved off its first row; after 000004 is posted and RefreshView
    // runs, the list is open again and stands on the new record if the filter lets it in, or else
    // on its first row (RecNo 0).
    void refreshView()
    {
        QFETCH(QString, status);
        QFETCH(bool, shown);
        TdmlGlobals& dm = *m_f->dm;
        TQuery* calls = dm.sqlCall;
        calls->SetFilter("Status='Complete'");
        calls->SetFiltered(true);
        calls->Last(); // not on the first row
        QVERIFY(calls->RecNo() > 0);

        dm.tblCall->Append();
        dm.tblCallCallNr->SetAsString("000004");
        dm.tblCallStatus->SetAsString(status);
        dm.tblCall->Post();
        dm.GetCallTableAccess()->RefreshView();

        QVERIFY(calls->Active());
        if (shown)
            QCOMPARE(Key(calls, "CallNr"), QString("000004"));
        else
            QCOMPARE(calls->RecNo(), 0);
    }

    // With a null list RefreshView returns without error and SyncViewToTable reports false.
    void refreshViewWithoutListDoesNothing()
    {
        TDBTableAccess access(m_f->dm->tblCall, nullptr, "CallNr");
        access.RefreshView();
        QVERIFY(!access.SyncViewToTable());
    }

    void serviceContractNeedsBothParts_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("tableKeyAfter");
        QTest::newRow("both match") << "SELECT 'SN3' AS ItemSerialNr, 'CUST2' AS CustomerID" << true << "SN3";
        QTest::newRow("serial number matches only")
            << "SELECT 'SN1' AS ItemSerialNr, 'CUST2' AS CustomerID" << false << "SN1";
        QTest::newRow("customer matches only")
            << "SELECT 'SN9' AS ItemSerialNr, 'CUST1' AS CustomerID" << false << "SN1";
        QTest::newRow("empty customer, though the table has the row")
            << "SELECT 'SN2' AS ItemSerialNr, '' AS CustomerID" << false << "SN1";
        QTest::newRow("empty serial number")
            << "SELECT '' AS ItemSerialNr, 'CUST1' AS CustomerID" << false << "SN1";
        QTest::newRow("letter case differs")
            << "SELECT 'sn3' AS ItemSerialNr, 'CUST2' AS CustomerID" << false << "SN1";
    }
    // TSCTableAccess finds a row only when ItemSerialNr and CustomerID both match, letter case
    // included; when it fails, the table stays on SN1 where it was put.
    void serviceContractNeedsBothParts()
    {
        QFETCH(QString, view);
        QFETCH(bool, found);
        QFETCH(QString, tableKeyAfter);
        TdmlGlobals& dm = *m_f->dm;
        const auto list = dm.CreateQuery(ListStr(view), true);
        QVERIFY(dm.tblServiceContract->Locate("ItemSerialNr", "SN1"));
        // The key field given is never read.
        TSCTableAccess access(dm.tblServiceContract, list.get(), "ItemSerialNr");
        QCOMPARE(access.SyncTableToView(), found);
        QCOMPARE(Key(dm.tblServiceContract, "ItemSerialNr"), tableKeyAfter);
    }

    // The list stands on SN1 while the table stands on SN2; the two-part lookup finds no list row
    // for SN2 with an empty customer, so the list keeps its place.
    void serviceContractListFollowsTableOnlyWithBothParts()
    {
        TdmlGlobals& dm = *m_f->dm;
        TDBTableAccess* access = dm.GetServiceContractTableAccess();
        QVERIFY(dm.sqlServiceContract->Locate("ItemSerialNr", "SN1"));
        QVERIFY(dm.tblServiceContract->Locate("ItemSerialNr", "SN2")); // its customer is empty
        QVERIFY(!access->SyncViewToTable());
        QCOMPARE(Key(dm.sqlServiceContract, "ItemSerialNr"), QString("SN1"));
        // RefreshView uses the two-part form too: the list stands on its first row.
        access->RefreshView();
        QCOMPARE(dm.sqlServiceContract->RecNo(), 0);
    }

    // The list has no WorkerNR column; the sync throws EDatabaseError rather than reporting false.
    void missingKeyFieldIsAnError()
    {
        TdmlGlobals& dm = *m_f->dm;
        const auto list = dm.CreateQuery(ListStr("SELECT 'W1' AS Other"), true);
        TDBTableAccess access(dm.tblWorker, list.get(), "WorkerNr");
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, access.SyncTableToView());
    }

private:
    std::unique_ptr<DataModuleFixture> m_f;
};

QTEST_MAIN(TestTableAccess)
#include "tst_tableaccess.moc"
