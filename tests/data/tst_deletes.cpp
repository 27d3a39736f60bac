// Deleting a record with the records that depend on it: what goes, what stays, all or nothing, the
// messages of a failure and the cursor.
#include "platform/ui/Screen.h"
#include "support/DataModuleFixture.h"
#include "support/Caught.h"

#include <QSignalSpy>
#include <QtTest>
#include <sqlite3.h>

namespace
{

// Each failure message is built as the operation's prefix, then the text for the step that failed,
// then the engine's reason. For example, CallPrefix + CommentsFailed + "refused".
const QString CallPrefix = QStringLiteral("Error Deleting Call: \r\n\r\n");
const QString ItemPrefix = QStringLiteral("Error Deleting Item: \r\n\r\n");
const QString CustomerPrefix = QStringLiteral("Error Deleting Customer: \r\n\r\n");
const QString CallsFailed = QStringLiteral("Unable to delete relating Calls: \r\n");
const QString CommentsFailed = QStringLiteral("Unable to delete relating call comments: \r\n");
const QString ContractsFailed = QStringLiteral("Unable to delete relating Service Contracts: \r\n");
const QString ItemFailed = QStringLiteral("Unable to delete Item record: \r\n");

// The cursor each time the SQL function cursor_probe() ran.
QList<TCursor> g_cursorsSeen;

// This is the C function behind the SQL function cursor_probe. Delete triggers call it, and it
// records the screen cursor at the moment a row is about to be deleted. It returns SQL NULL, so
// the trigger's SELECT has no effect of its own.
void CursorProbe(sqlite3_context* context, int, sqlite3_value**)
{
    g_cursorsSeen << Screen->Cursor();
    sqlite3_result_null(context);
}

// The data module open over a small business: customers C1, C2 and O'B with their items, calls, comments,
// contracts and representatives, and three workers. Keys of O'B's records hold quotes.
class Business : public DataModuleFixture
{
public:
    // With any setup other than AllTables, the fixture is left as DataModuleFixture made it: no
    // rows and no cursor_probe function.
    explicit Business(Setup setup = AllTables) : DataModuleFixture(setup)
    {
        if (setup != AllTables)
            return;
        // In SQL, '' inside a string is one quote, so this key is O'B. Likewise, the key W''3
        // below is W'3, and '0''5' is 0'5.
        exec("INSERT INTO Customer (CustomerID) VALUES ('C1'), ('C2'), ('O''B')");
        exec("INSERT INTO Item (SerialNr, Owner) VALUES ('SN1', 'C1'), ('SN2', 'C1'), ('SN3', 'C2'), "
             "('SN\"4', 'O''B')");
        exec("INSERT INTO Worker (WorkerNR) VALUES ('W1'), ('W2'), ('W''3')");
        // Call 000002 belongs to C2 but is on SN1, an item of C1, and call 000003 belongs to C1
        // but is on C2's SN3. So deleting an item and deleting a customer remove different calls.
        exec("INSERT INTO Call (CallNr, CustomerID, EquipmentSerialNr, WorkerNr) VALUES "
             "('000001', 'C1', 'SN1', 'W1'), ('000002', 'C2', 'SN1', 'W1'), ('000003', 'C1', 'SN3', 'W2'), "
             "('000004', 'C2', 'SN3', 'W''3'), ('0''5', 'O''B', 'SN\"4', 'W2')");
        // K6 is a second comment on call 000001, so one call can take two comments with it.
        exec("INSERT INTO CallComments (ID, CallNr) VALUES ('K1', '000001'), ('K2', '000002'), "
             "('K3', '000003'), ('K4', '000004'), ('K5', '0''5'), ('K6', '000001')");
        // SN2 is C1's item, but its contract is under C2.
        exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID) VALUES ('SN1', 'C1'), ('SN2', 'C2'), "
             "('SN3', 'C2'), ('SN\"4', 'O''B')");
        exec("INSERT INTO Representative (RecID, FK_Customer) VALUES ('R1', 'C1'), ('R2', 'C2'), "
             "('R3', 'O''B')");
        dm->SetDatabaseActive(true);
        // cursor_probe is registered on the connection the session holds for this folder. It takes
        // no arguments and expects UTF-8 text.
        sqlite3_create_function(TDatabaseSession::ForFolder(dm->DatabasePath.Str()).Handle(), "cursor_probe",
                                0, SQLITE_UTF8, nullptr, CursorProbe, nullptr, nullptr);
        // g_cursorsSeen is a global, so it is cleared for every new fixture and earlier data rows
        // leave nothing in it.
        g_cursorsSeen.clear();
    }

    // Every row of the business as "Table:key", sorted.
    QStringList snapshot() const
    {
        // These seven tables and their keys are the ones the snapshot covers. StateTimes is not
        // included.
        const QList<QPair<QString, QString>> keys{
            {"Customer", "CustomerID"}, {"Item", "SerialNr"},   {"Worker", "WorkerNR"},
            {"Call", "CallNr"},         {"CallComments", "ID"}, {"ServiceContract", "ItemSerialNr"},
            {"Representative", "RecID"}};
        QStringList rows;
        for (const auto& [table, key] : keys)
            for (const QString& value : column(QStringLiteral("SELECT %1 FROM %2").arg(key, table)))
                rows << table + ":" + value;
        // The rows are sorted so a comparison does not depend on table order or on the order the
        // engine returns rows.
        rows.sort();
        return rows;
    }

    // Deleting a row of the table fails, after noting the cursor.
    void refuseDeletes(const QString& table) const
    {
        // The trigger is named refuse_<table>, and failedDeleteKeepsEverything drops it by that
        // name. cursor_probe runs before RAISE, so the cursor is recorded even though the delete
        // is stopped. The text 'refused' becomes the engine's reason at the end of the message.
        exec(QStringLiteral("CREATE TEMP TRIGGER refuse_%1 BEFORE DELETE ON %1 "
                            "BEGIN SELECT cursor_probe(); SELECT RAISE(ABORT, 'refused'); END")
                 .arg(table));
    }
    // Deleting a row of the table notes the cursor.
    void watchDeletes(const QString& table) const
    {
        // This trigger only records the cursor and lets the delete go through.
        exec(QStringLiteral(
                 "CREATE TEMP TRIGGER watch_%1 BEFORE DELETE ON %1 BEGIN SELECT cursor_probe(); END")
                 .arg(table));
    }

    // key2 is used only for a contract, as its customer. Any other op fails the test, and QFAIL
    // returns from this function.
    void remove(const QString& op, const QString& key1, const QString& key2) const
    {
        if (op == "call")
            dm->DeleteCall(key1);
        else if (op == "worker")
            dm->DeleteWorker(key1);
        else if (op == "item")
            dm->DeleteItem(key1);
        else if (op == "customer")
            dm->DeleteCustomer(key1);
        else if (op == "contract")
            dm->DeleteServiceContract(key1, key2);
        else if (op == "representative")
            dm->DeleteRepresentative(key1);
        else
            QFAIL(qPrintable("no such delete: " + op));
    }
};

// Names the tables of the data module that re-read their rows, in order.
class RefreshLog
{
public:
    // Connects to RowsChanged on the seven table components and records each table's object name
    // every time it is emitted. A table that re-reads twice is therefore listed twice. m_context
    // is the connection context, so the connections end when the log is destroyed and the lambda's
    // this never outlives the log.
    explicit RefreshLog(const TdmlGlobals& dm)
    {
        for (TTable* table : {dm.tblCustomer, dm.tblWorker, dm.tblServiceContract, dm.tblCall, dm.tblItem,
                              dm.tblCallComments, dm.tblStateTimes})
            QObject::connect(table, &TDataSet::RowsChanged, &m_context,
                             [this, table] { names << table->objectName(); });
    }
    QStringList names;

private:
    QObject m_context;
};

// Removes one matching row per name. A name not found is only warned about, and the other names
// are still removed.
QStringList Without(QStringList rows, const QStringList& removed)
{
    for (const QString& row : removed)
        if (!rows.removeOne(row))
            qWarning("not in the business: %s", qPrintable(row));
    return rows;
}

} // namespace

class TestDeletes : public QObject
{
    Q_OBJECT

private slots:
    void deleteRemovesTheRecordAndItsDependents_data();
    void deleteRemovesTheRecordAndItsDependents();
    void failedDeleteKeepsEverything_data();
    void failedDeleteKeepsEverything();
    void deleteWithoutDatabaseNamesWhatWasNotDeleted_data();
    void deleteWithoutDatabaseNamesWhatWasNotDeleted();
    void aReadOnlyTableIsNamedWithItsReason();
    void deletedWorkerNoLongerExistsForItsCalls();
};

// Each row gives the delete, its keys, the snapshot rows that must disappear, and the table
// components that must re-read their rows, in order.
void TestDeletes::deleteRemovesTheRecordAndItsDependents_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("key1");
    QTest::addColumn<QString>("key2");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("refreshed");

    const QStringList call{"tblCall"};
    const QStringList itemTables{"tblItem", "tblCall", "tblServiceContract"};
    const QStringList customerTables{"tblCustomer", "tblItem", "tblCall", "tblServiceContract"};

    QTest::newRow("call and its comments")
        << "call"
        << "000001"
        << "" << QStringList{"Call:000001", "CallComments:K1", "CallComments:K6"} << call;
    QTest::newRow("call with a quote") << "call"
                                       << "0'5"
                                       << "" << QStringList{"Call:0'5", "CallComments:K5"} << call;
    // A missing call removes nothing, but tblCall still re-reads.
    QTest::newRow("no such call") << "call"
                                  << "999999"
                                  << "" << QStringList() << call;
    // Pasted as-is into a WHERE clause, this key would match every call. Passed as a key, it
    // removes nothing.
    QTest::newRow("call key that reads as SQL") << "call"
                                                << "' OR ''='"
                                                << "" << QStringList() << call;
    // Deleting a worker takes only the worker row. Its calls 000001 and 000002 stay.
    QTest::newRow("worker, calls kept") << "worker"
                                        << "W1"
                                        << "" << QStringList{"Worker:W1"} << QStringList{"tblWorker"};
    QTest::newRow("worker with a quote") << "worker"
                                         << "W'3"
                                         << "" << QStringList{"Worker:W'3"} << QStringList{"tblWorker"};
    // This takes every call on SN1, including 000002 of customer C2, along with their comments K1,
    // K2 and K6, and SN1's contract.
    QTest::newRow("item, its calls of every customer, their comments and its contract")
        << "item"
        << "SN1"
        << "" << QStringList{"Item:SN1",        "Call:000001",     "Call:000002",        "CallComments:K1",
                             "CallComments:K2", "CallComments:K6", "ServiceContract:SN1"}
        << itemTables;
    QTest::newRow("item with a double quote")
        << "item"
        << "SN\"4"
        << "" << QStringList{"Item:SN\"4", "Call:0'5", "CallComments:K5", "ServiceContract:SN\"4"}
        << itemTables;
    // The contract for SN2 is under C2, yet it goes with the item.
    QTest::newRow("item without calls, contract of another customer")
        << "item"
        << "SN2"
        << "" << QStringList{"Item:SN2", "ServiceContract:SN2"} << itemTables;
    // C1's items SN1 and SN2 go, along with C1's own calls 000001 and 000003 and their comments.
    // Call 000002 of C2 stays even though it is on SN1, and so does C2's contract for SN2. Only
    // C1's contract and representative are removed.
    QTest::newRow("customer, its items, calls, comments, contracts and representatives")
        << "customer"
        << "C1"
        << "" << QStringList{"Customer:C1",         "Item:SN1",         "Item:SN2",        "Call:000001",
                             "Call:000003",         "CallComments:K1",  "CallComments:K3", "CallComments:K6",
                             "ServiceContract:SN1", "Representative:R1"}
        << customerTables;
    QTest::newRow("customer with a quote")
        << "customer"
        << "O'B"
        << "" << QStringList{"Customer:O'B",          "Item:SN\"4",       "Call:0'5", "CallComments:K5",
                             "ServiceContract:SN\"4", "Representative:R3"}
        << customerTables;
    // Keys match in exact letter case: "c1" removes nothing, while the customer tables still
    // re-read.
    QTest::newRow("customer in other letter case") << "customer"
                                                   << "c1"
                                                   << "" << QStringList() << customerTables;
    QTest::newRow("contract") << "contract"
                              << "SN1"
                              << "C1" << QStringList{"ServiceContract:SN1"}
                              << QStringList{"tblServiceContract"};
    QTest::newRow("contract with quotes")
        << "contract"
        << "SN\"4"
        << "O'B" << QStringList{"ServiceContract:SN\"4"} << QStringList{"tblServiceContract"};
    // Both the item and the customer must match. SN1's contract is under C1, so asking for C2
    // removes nothing.
    QTest::newRow("contract under another customer")
        << "contract"
        << "SN1"
        << "C2" << QStringList() << QStringList{"tblServiceContract"};
    // Deleting a representative makes none of the seven logged tables re-read.
    QTest::newRow("representative") << "representative"
                                    << "R1"
                                    << "" << QStringList{"Representative:R1"} << QStringList();
    // If this key were read as the column RecID, it would match every representative. It removes
    // nothing.
    QTest::newRow("representative key named like its column") << "representative"
                                                              << "RecID"
                                                              << "" << QStringList() << QStringList();
}

void TestDeletes::deleteRemovesTheRecordAndItsDependents()
{
    QFETCH(QString, op);
    QFETCH(QString, key1);
    QFETCH(QString, key2);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, refreshed);
    // watchDeletes covers six tables but not CallComments, so comment deletes record no cursor.
    Business f;
    const QStringList before = f.snapshot();
    for (const char* table : {"Customer", "Item", "Worker", "Call", "ServiceContract", "Representative"})
        f.watchDeletes(table);
    RefreshLog refreshes(*f.dm);

    f.remove(op, key1, key2);

    QCOMPARE(f.snapshot(), Without(before, removed));
    QCOMPARE(refreshes.names, refreshed);
    // Every delete that was recorded saw the hourglass cursor.
    QCOMPARE(g_cursorsSeen, QList<TCursor>(g_cursorsSeen.size(), crHourGlass));
    // A recorded cursor shows that a watched row was deleted. Every row that removes something
    // includes such a row, and the rows that remove nothing must not record any.
    QCOMPARE(g_cursorsSeen.isEmpty(), removed.isEmpty());
    // After the delete, the cursor is back to the default.
    QCOMPARE(Screen->Cursor(), crDefault);
}

void TestDeletes::failedDeleteKeepsEverything_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("key1");
    QTest::addColumn<QString>("key2");
    // The message is the text expected before the engine's reason "refused".
    QTest::addColumn<QString>("refused"); // the table whose rows cannot be deleted
    QTest::addColumn<QString>("message");

    QTest::newRow("call row") << "call"
                              << "000001"
                              << ""
                              << "Call" << CallPrefix + "Unable to delete record from the Call table: \r\n";
    // Refusing the comments also keeps the call itself, since the snapshot must stay unchanged.
    QTest::newRow("call's comments") << "call"
                                     << "000001"
                                     << ""
                                     << "CallComments" << CallPrefix + CommentsFailed;
    QTest::newRow("worker") << "worker"
                            << "W1"
                            << ""
                            << "Worker"
                            << "Unable to delete Worker: \r\n";
    QTest::newRow("item row") << "item"
                              << "SN1"
                              << ""
                              << "Item" << ItemPrefix + ItemFailed;
    QTest::newRow("item's comments") << "item"
                                     << "SN1"
                                     << ""
                                     << "CallComments" << ItemPrefix + CommentsFailed;
    QTest::newRow("item's calls") << "item"
                                  << "SN1"
                                  << ""
                                  << "Call" << ItemPrefix + CallsFailed;
    QTest::newRow("item's contract") << "item"
                                     << "SN1"
                                     << ""
                                     << "ServiceContract" << ItemPrefix + ContractsFailed;
    QTest::newRow("customer row") << "customer"
                                  << "C1"
                                  << ""
                                  << "Customer" << CustomerPrefix + "Unable to delete Customer record: \r\n";
    QTest::newRow("customer's items") << "customer"
                                      << "C1"
                                      << ""
                                      << "Item" << CustomerPrefix + ItemFailed;
    QTest::newRow("customer's comments") << "customer"
                                         << "C1"
                                         << ""
                                         << "CallComments" << CustomerPrefix + CommentsFailed;
    QTest::newRow("customer's calls") << "customer"
                                      << "C1"
                                      << ""
                                      << "Call" << CustomerPrefix + CallsFailed;
    QTest::newRow("customer's contracts") << "customer"
                                          << "C1"
                                          << ""
                                          << "ServiceContract" << CustomerPrefix + ContractsFailed;
    QTest::newRow("customer's representatives")
        << "customer"
        << "C1"
        << ""
        << "Representative" << CustomerPrefix + "Unable to delete relating Representatives: \r\n";
    QTest::newRow("contract") << "contract"
                              << "SN1"
                              << "C1"
                              << "ServiceContract"
                              << "Unable to delete Service Contract: \r\n";
    QTest::newRow("representative") << "representative"
                                    << "R1"
                                    << ""
                                    << "Representative"
                                    << "Unable to delete Representative: \r\n";
}

// Each row refuses deletes in one table, so the operation fails at that step. The test checks the
// message, that no table re-reads, and that nothing changed.
void TestDeletes::failedDeleteKeepsEverything()
{
    QFETCH(QString, op);
    QFETCH(QString, key1);
    QFETCH(QString, key2);
    QFETCH(QString, refused);
    QFETCH(QString, message);
    Business f;
    const QStringList before = f.snapshot();
    f.refuseDeletes(refused);
    RefreshLog refreshes(*f.dm);

    // The engine's reason follows the text that says what was not deleted.
    QCOMPARE(CaughtMessage([&] { f.remove(op, key1, key2); }), message + "refused");
    QCOMPARE(f.snapshot(), before);
    QVERIFY(refreshes.names.isEmpty());
    // Only the refuse trigger records a cursor, and it stops the delete at its first row, so
    // exactly one hourglass is recorded.
    QCOMPARE(g_cursorsSeen, QList<TCursor>{crHourGlass});
    QCOMPARE(Screen->Cursor(), crDefault);
    // Nothing is left half done: the same delete goes through once the table lets it.
    f.exec(QStringLiteral("DROP TRIGGER refuse_%1").arg(refused));
    f.remove(op, key1, key2);
    QVERIFY(f.snapshot() != before);
}

// Without a database folder, each delete fails with its own step text, followed by the folder's
// name and "does not exist."
void TestDeletes::deleteWithoutDatabaseNamesWhatWasNotDeleted_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("message");

    QTest::newRow("call") << "call" << CallPrefix + "Unable to delete record from the Call table: \r\n";
    QTest::newRow("worker") << "worker"
                            << "Unable to delete Worker: \r\n";
    QTest::newRow("item") << "item" << ItemPrefix + ItemFailed;
    QTest::newRow("customer") << "customer" << CustomerPrefix + "Unable to delete Customer record: \r\n";
    QTest::newRow("contract") << "contract"
                              << "Unable to delete Service Contract: \r\n";
    QTest::newRow("representative") << "representative"
                                    << "Unable to delete Representative: \r\n";
}

void TestDeletes::deleteWithoutDatabaseNamesWhatWasNotDeleted()
{
    QFETCH(QString, op);
    QFETCH(QString, message);
    // NoDatabaseFolder skips the rows and the cursor_probe setup in Business.
    Business f(DataModuleFixture::NoDatabaseFolder);

    // The keys are never looked up, since the failure comes from the missing folder.
    const QString shown = CaughtMessage([&] { f.remove(op, "K", "K"); });
    QVERIFY2(shown.startsWith(message + "Database folder '"), qPrintable(shown));
    QVERIFY2(shown.endsWith("' does not exist."), qPrintable(shown));
    QCOMPARE(Screen->Cursor(), crDefault);
}

void TestDeletes::aReadOnlyTableIsNamedWithItsReason()
{
    Business f;
    const QStringList before = f.snapshot();
    // What a read-only file or database folder gives the engine: every write is refused.
    f.exec("PRAGMA query_only = 1");

    const QString shown = CaughtMessage([&] { f.dm->DeleteCustomer("C1"); });

    f.exec("PRAGMA query_only = 0");
    // The expected message joins DatabasePath.Str() directly to "Customer.db", so the path is
    // expected to end with a separator. The engine's own text comes last, in parentheses.
    QCOMPARE(shown,
             CustomerPrefix + "Unable to delete Customer record: \r\nThe table file '" +
                 f.dm->DatabasePath.Str() +
                 "Customer.db' cannot be written: the file or the database folder is read-only (attempt to "
                 "write a readonly database).");
    // The refused delete changed no row.
    QCOMPARE(f.snapshot(), before);
}

// Deleting a worker removes the worker, while its calls keep WorkerNr W1 even though that worker
// no longer exists.
void TestDeletes::deletedWorkerNoLongerExistsForItsCalls()
{
    Business f;
    QVERIFY(f.dm->WorkerExists("W1"));

    f.dm->DeleteWorker("W1");

    QVERIFY(!f.dm->WorkerExists("W1"));
    QCOMPARE(f.column("SELECT CallNr FROM Call WHERE WorkerNr = 'W1' ORDER BY CallNr"),
             (QStringList{"000001", "000002"}));
}

QTEST_MAIN(TestDeletes)
#include "tst_deletes.moc"
