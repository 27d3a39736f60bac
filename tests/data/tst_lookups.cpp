// Looking records up by key, the call comment log and the representatives the import adds.
#include "core/Debugctrl.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Guid.h"
#include "core/Interfaces.h"
#include "support/DataModuleFixture.h"
#include "support/Caught.h"
#include "support/Recorders.h"

#include <QRegularExpression>
#include <QtTest>

namespace
{

// Matches an upper-case hex GUID in braces, grouped 8-4-4-4-12 and anchored at both ends, so
// "{00000000-0000-0000-0000-00000000000B}" passes but lower-case hex or any text around it fails;
// generated IDs are checked by their form because their value is not fixed.
const QRegularExpression GuidForm(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"));

// The data module open over a few records whose keys hold quotes and letters of both cases.
class LookupData : public DataModuleFixture
{
public:
    // The rows go in through exec before the datasets are opened, so each list opens over records
    // already there.
    LookupData()
    {
        // Single quotes are doubled inside the SQL literals, so 'W''2' stores W'2; keys such as
        // W'2, O'BRIEN and SN'2, and Q"1 with a double quote, test that look-ups take keys as
        // values.
        exec("INSERT INTO Worker (WorkerNR, Name) VALUES ('W1', 'Ann'), ('W''2', 'Bob')");
        exec("INSERT INTO Customer (CustomerID) VALUES ('CUST0001'), ('O''BRIEN'), ('Q\"1')");
        exec("INSERT INTO Item (SerialNr, Owner) VALUES ('SN1', 'CUST0001'), ('SN''2', 'O''BRIEN')");
        exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID) VALUES ('SN1', 'CUST0001'), "
             "('SN''2', 'O''BRIEN')");
        // Call 000002 is the only one whose Status is Busy, which lets the filter row of the
        // GotoRecord data hide it while 000001 and X'3 stay visible.
        exec("INSERT INTO Call (CallNr, Status) VALUES ('000001', 'New'), ('000002', 'Busy'), ('X''3', "
             "'New')");
        dm->SetDatabaseActive(true);
    }
};

// Dispatches on the check name; any name other than worker, item or customer falls through to
// ServiceContractExists, which is the only one given key2.
bool Exists(TdmlGlobals& dm, const QString& check, const QString& key1, const QString& key2)
{
    if (check == "worker")
        return dm.WorkerExists(key1);
    if (check == "item")
        return dm.ItemExists(key1);
    if (check == "customer")
        return dm.CustomerExists(key1);
    return dm.ServiceContractExists(key1, key2);
}

// The keys of the row each list query stands on.
QStringList ListPositions(const TdmlGlobals& dm)
{
    // The order (calls, customers, items, contracts, workers) is the index the "list" column of
    // the GotoRecord data points into; a contract's position joins its two keys, as in
    // "SN'2/O'BRIEN".
    return {dm.sqlCall->FieldByName("CallNr")->AsString(),
            dm.sqlCustomer->FieldByName("CustomerID")->AsString(),
            dm.sqlItem->FieldByName("SerialNr")->AsString(),
            dm.sqlServiceContract->FieldByName("ItemSerialNr")->AsString() + "/" +
                dm.sqlServiceContract->FieldByName("CustomerID")->AsString(),
            dm.sqlWorker->FieldByName("WorkerNR")->AsString()};
}

// A generator of the IDs given, in turn, while it lives.
class ScriptedGuids
{
public:
    // The lambda is mutable and owns its copy of the list, so each call takes the next ID off the
    // front; once the list is empty every further call gets "{}".
    explicit ScriptedGuids(QStringList ids)
    {
        SetGuidFactory([ids]() mutable { return ids.isEmpty() ? QStringLiteral("{}") : ids.takeFirst(); });
    }
    // Hands SetGuidFactory an empty function when the object goes, so the scripted IDs last only
    // for the scope that holds it.
    ~ScriptedGuids() { SetGuidFactory({}); }
    // A copy would call SetGuidFactory({}) a second time when it went, clearing the factory while
    // the first object still lived.
    ScriptedGuids(const ScriptedGuids&) = delete;
    ScriptedGuids& operator=(const ScriptedGuids&) = delete;
};

} // namespace

class TestLookups : public QObject
{
    Q_OBJECT

private slots:
    // Destroys the shared fixture after the last test function, while the test object is still
    // alive.
    void cleanupTestCase() { m_readOnly.reset(); }
    void existenceChecks_data();
    void existenceChecks();
    void existenceChecksFindNothingWhenTheyCannotLook_data();
    void existenceChecksFindNothingWhenTheyCannotLook();

    void gotoRecordMovesTheListAndShowsIt_data();
    void gotoRecordMovesTheListAndShowsIt();
    void gotoRecordWithoutMainWindowOnlyMovesTheList();
    void gotoRecordOnAClosedListFails();

    void commentIsAppendedToTheLog();
    void commentsGetTheirOwnIDs();
    void failedCommentLeavesTheLogInBrowse_data();
    void failedCommentLeavesTheLogInBrowse();

    void representativeIsStoredAsGiven_data();
    void representativeIsStoredAsGiven();
    void representativeFailureReachesTheCaller();

private:
    // For the checks that only read: made once.
    LookupData& readOnly()
    {
        // Built on first use and then kept, so every row of the read-only checks runs over one
        // fixture rather than making its own.
        if (!m_readOnly)
            m_readOnly = std::make_unique<LookupData>();
        return *m_readOnly;
    }
    std::unique_ptr<LookupData> m_readOnly;
};

// ---------------------------------------------------------------------------------------------------
// Existence checks

void TestLookups::existenceChecks_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("key1");
    QTest::addColumn<QString>("key2");
    QTest::addColumn<bool>("exists");

    QTest::newRow("worker") << "worker"
                            << "W1"
                            << "" << true;
    QTest::newRow("worker with a quote") << "worker"
                                         << "W'2"
                                         << "" << true;
    // Existence checks match letter case exactly: "w1" does not find W1, unlike GotoRecord further
    // down, which finds "cust0001".
    QTest::newRow("worker, other letter case") << "worker"
                                               << "w1"
                                               << "" << false;
    QTest::newRow("worker, no such") << "worker"
                                     << "W3"
                                     << "" << false;
    QTest::newRow("worker, empty key") << "worker"
                                       << ""
                                       << "" << false;
    // Pasted into a WHERE clause, this key would make the condition true for every row; expecting
    // false checks that the key is compared as a plain value.
    QTest::newRow("worker, key that reads as SQL") << "worker"
                                                   << "' OR ''='"
                                                   << "" << false;
    QTest::newRow("item") << "item"
                          << "SN1"
                          << "" << true;
    QTest::newRow("item with a quote") << "item"
                                       << "SN'2"
                                       << "" << true;
    QTest::newRow("item, no such") << "item"
                                   << "SN3"
                                   << "" << false;
    QTest::newRow("customer") << "customer"
                              << "CUST0001"
                              << "" << true;
    QTest::newRow("customer with a quote") << "customer"
                                           << "O'BRIEN"
                                           << "" << true;
    QTest::newRow("customer with a double quote") << "customer"
                                                  << "Q\"1"
                                                  << "" << true;
    QTest::newRow("customer, other letter case") << "customer"
                                                 << "cust0001"
                                                 << "" << false;
    QTest::newRow("contract") << "contract"
                              << "SN1"
                              << "CUST0001" << true;
    QTest::newRow("contract with quotes") << "contract"
                                          << "SN'2"
                                          << "O'BRIEN" << true;
    // Both keys exist on their own, but only on different contract rows; a contract is found only
    // when serial and customer sit on the same row.
    QTest::newRow("contract, serial under another customer") << "contract"
                                                             << "SN1"
                                                             << "O'BRIEN" << false;
    QTest::newRow("contract, customer of another serial") << "contract"
                                                          << "SN'2"
                                                          << "CUST0001" << false;
    QTest::newRow("contract, no such serial") << "contract"
                                              << "SN3"
                                              << "CUST0001" << false;
}

void TestLookups::existenceChecks()
{
    QFETCH(QString, check);
    QFETCH(QString, key1);
    QFETCH(QString, key2);
    QFETCH(bool, exists);

    QCOMPARE(Exists(*readOnly().dm, check, key1, key2), exists);
}

void TestLookups::existenceChecksFindNothingWhenTheyCannotLook_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("key1");
    QTest::addColumn<QString>("key2");

    QTest::newRow("worker") << "worker"
                            << "W1"
                            << "";
    QTest::newRow("item") << "item"
                          << "SN1"
                          << "";
    QTest::newRow("customer") << "customer"
                              << "CUST0001"
                              << "";
    QTest::newRow("contract") << "contract"
                              << "SN1"
                              << "CUST0001";
}

void TestLookups::existenceChecksFindNothingWhenTheyCannotLook()
{
    QFETCH(QString, check);
    QFETCH(QString, key1);
    QFETCH(QString, key2);
    {
        // Its own fixture rather than the shared one, because this test removes a table's file.
        LookupData f;
        QVERIFY(Exists(*f.dm, check, key1, key2));
        // The table's file taken away: the look-up fails and reports nothing.
        f.dm->SetDatabaseActive(false);
        const QString table = check == "contract" ? "ServiceContract"
                              : check == "worker" ? "Worker"
                              : check == "item"   ? "Item"
                                                  : "Customer";
        QVERIFY(QFile::remove(f.folder.databasePath(false) + table + ".db"));
        QVERIFY(!Exists(*f.dm, check, key1, key2));
    }
    // The same check in a fixture with no database folder at all must also answer false.
    DataModuleFixture noFolder(DataModuleFixture::NoDatabaseFolder);
    QVERIFY(!Exists(*noFolder.dm, check, key1, key2));
}

// ---------------------------------------------------------------------------------------------------
// Going to a record in its list

void TestLookups::gotoRecordMovesTheListAndShowsIt_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("key1");
    QTest::addColumn<QString>("key2");
    // The view numbers do not follow the kind order: from the rows below, a customer (kind 1)
    // shows view 2 and an item (kind 2) shows view 1.
    QTest::addColumn<int>("view"); // -1: not found
    QTest::addColumn<int>("list"); // which position moves: calls, customers, items, contracts, workers
    QTest::addColumn<QString>("position");

    QTest::newRow("call") << 0 << "000002"
                          << "" << 0 << 0 << "000002";
    // GotoRecord ignores letter case: "x'3" finds X'3, and the list then shows the key as stored.
    QTest::newRow("call with a quote, other case") << 0 << "x'3"
                                                   << "" << 0 << 0 << "X'3";
    QTest::newRow("customer, other letter case") << 1 << "cust0001"
                                                 << "" << 2 << 1 << "CUST0001";
    QTest::newRow("customer with a quote") << 1 << "O'BRIEN"
                                           << "" << 2 << 1 << "O'BRIEN";
    QTest::newRow("item") << 2 << "sn1"
                          << "" << 1 << 2 << "SN1";
    QTest::newRow("contract") << 3 << "sn'2"
                              << "o'brien" << 3 << 3 << "SN'2/O'BRIEN";
    QTest::newRow("worker") << 4 << "w'2"
                            << "" << 4 << 4 << "W'2";
    QTest::newRow("no such customer") << 1 << "CUST9999"
                                      << "" << -1 << 1 << "";
    // A key is matched whole, so the prefix "CUST" finds no customer.
    QTest::newRow("part of a customer ID") << 1 << "CUST"
                                           << "" << -1 << 1 << "";
    QTest::newRow("contract under another customer") << 3 << "SN1"
                                                     << "O'BRIEN" << -1 << 3 << "";
    // Call 000002 exists but has Status Busy, so the Status='New' filter set below hides it and
    // GotoRecord fails; "filtered" is only a marker the test reads.
    QTest::newRow("call the list's filter hides") << 0 << "000002"
                                                  << "" << -1 << 0 << "filtered";
    // Kinds outside 0 to 4 find nothing; their list column is never used, because expected
    // positions change only when view is 0 or more.
    QTest::newRow("kind beyond the lists") << 5 << "000001"
                                           << "" << -1 << 0 << "";
    QTest::newRow("negative kind") << -1 << "000001"
                                   << "" << -1 << 0 << "";
}

void TestLookups::gotoRecordMovesTheListAndShowsIt()
{
    QFETCH(int, kind);
    QFETCH(QString, key1);
    QFETCH(QString, key2);
    QFETCH(int, view);
    QFETCH(int, list);
    QFETCH(QString, position);
    LookupData f;
    if (position == "filtered")
    {
        f.dm->sqlCall->SetFilter("Status='New'");
        f.dm->sqlCall->SetFiltered(true);
    }
    // Every list is moved to its last row first, so a move made by GotoRecord shows up as a
    // changed position and a failed call as no change in any list.
    for (TDataSet* dataSet :
         {static_cast<TDataSet*>(f.dm->sqlCall), static_cast<TDataSet*>(f.dm->sqlCustomer),
          static_cast<TDataSet*>(f.dm->sqlItem), static_cast<TDataSet*>(f.dm->sqlServiceContract),
          static_cast<TDataSet*>(f.dm->sqlWorker)})
        dataSet->Last();
    QStringList expected = ListPositions(*f.dm);
    // Only the list named by the row may change, and only on success; a failed GotoRecord must
    // leave all five positions where they were.
    if (view >= 0)
        expected[list] = position;
    RecordingDataView dataView;

    // The kind is passed as a char, so -1 arrives as a negative char and 5 as one past the last
    // list.
    QCOMPARE(f.dm->GotoRecord(char(kind), key1, key2), view >= 0);

    // A found record is shown exactly once, in the view from the data; nothing found means no view
    // is asked for.
    QCOMPARE(dataView.views, view >= 0 ? QList<int>{view} : QList<int>());
    QCOMPARE(ListPositions(*f.dm), expected);
}

void TestLookups::gotoRecordWithoutMainWindowOnlyMovesTheList()
{
    LookupData f;
    QStringList traced;
    // Each trace is kept as unit|function|message; the listener is cleared at once after the call,
    // so the asserts below run with no listener set.
    SetDebugTraceListener([&](const QString& unit, const QString& function, const QString& message)
                          { traced << unit + "|" + function + "|" + message; });
    f.dm->sqlCustomer->Last();

    const bool found = f.dm->GotoRecord(1, "cust0001");
    SetDebugTraceListener({});

    QVERIFY(found);
    QCOMPARE(f.dm->sqlCustomer->FieldByName("CustomerID")->AsString(), "CUST0001");
    // With no data view recorded, GotoRecord still moves the list and leaves exactly this one
    // trace line.
    QCOMPARE(traced, QStringList{"DMGlobals|TdmlGlobals::GotoRecord|g_pDataView is NULL"});
}

void TestLookups::gotoRecordOnAClosedListFails()
{
    LookupData f;
    RecordingDataView dataView;
    f.dm->SetDatabaseActive(false);

    // Any raised message passes; only the "<no error>" result fails, and no view may have been
    // shown.
    QVERIFY(CaughtMessage([&] { f.dm->GotoRecord(1, "CUST0001"); }) != "<no error>");
    QVERIFY(dataView.views.isEmpty());
}

// ---------------------------------------------------------------------------------------------------
// The comment log

void TestLookups::commentIsAppendedToTheLog()
{
    DataModuleFixture f;
    f.dm->SetDatabaseActive(true);
    // The fixed time carries 5 ms, and the stored DateTime "2024-02-29 08:00:01.005" shows the
    // milliseconds kept to three digits.
    FixClock(QDateTime(QDate(2024, 2, 29), QTime(8, 0, 1, 5)));
    ScriptedGuids guids({"{00000000-0000-0000-0000-00000000000B}"});
    // 300 characters go in and the stored length is 255, so the comment is cut to 255 characters.
    const QString line(300, QLatin1Char('x'));

    // The call number O'1 holds a quote and is stored as given.
    const QString id = f.dm->AddCallComment("O'1", line);
    FixClock(QDateTime());

    QCOMPARE(id, "{00000000-0000-0000-0000-00000000000B}");
    QCOMPARE(f.column("SELECT ID || '|' || CallNr || '|' || DateTime || '|' || length(CommentLine) FROM "
                      "CallComments"),
             QStringList{id + "|O'1|2024-02-29 08:00:01.005|255"});
    // The log's table stands on the new comment.
    TTable* comments = f.dm->tblCallComments;
    // After the insert the log's table is back in browse, standing on the new comment.
    QCOMPARE(comments->State(), TDataSetState::dsBrowse);
    QCOMPARE(comments->FieldByName("ID")->AsString(), id);
}

void TestLookups::commentsGetTheirOwnIDs()
{
    DataModuleFixture f;
    f.dm->SetDatabaseActive(true);
    // No scripted IDs here: the real generator is checked only by its form and by the two IDs
    // differing.
    FixClock(QDateTime(QDate(2024, 1, 1), QTime(12, 0)));

    const QString first = f.dm->AddCallComment("000001", "Call Created.");
    const QString second = f.dm->AddCallComment("000001", "Status changed to Busy");
    FixClock(QDateTime());

    QVERIFY2(GuidForm.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(GuidForm.match(second).hasMatch(), qPrintable(second));
    QVERIFY(first != second);
    // Ordering by CommentLine gives a fixed order, since "Call Created." sorts before "Status
    // changed to Busy".
    QCOMPARE(f.column("SELECT ID || '|' || CommentLine FROM CallComments ORDER BY CommentLine"),
             (QStringList{first + "|Call Created.", second + "|Status changed to Busy"}));
}

void TestLookups::failedCommentLeavesTheLogInBrowse_data()
{
    QTest::addColumn<bool>("databaseOpen");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("stored");

    // Both comments get {SAME}, so the second insert breaks the ID key; any message is accepted
    // and only the first comment stays.
    QTest::newRow("duplicate ID") << true << "" << QStringList{"{SAME}|First"};
    // With the database closed, the exact message is expected, nothing is stored and the table
    // stays inactive.
    QTest::newRow("database closed") << false << "Cannot perform this operation on a closed dataset"
                                     << QStringList();
}

void TestLookups::failedCommentLeavesTheLogInBrowse()
{
    QFETCH(bool, databaseOpen);
    QFETCH(QString, message);
    QFETCH(QStringList, stored);
    DataModuleFixture f;
    f.dm->SetDatabaseActive(true);
    ScriptedGuids guids({"{SAME}", "{SAME}"});
    if (databaseOpen)
        f.dm->AddCallComment("000001", "First");
    else
        f.dm->SetDatabaseActive(false);

    const QString raised = CaughtMessage([&] { f.dm->AddCallComment("000001", "Second"); });
    QVERIFY(raised != "<no error>");
    if (!message.isEmpty())
        QCOMPARE(raised, message);

    // A failed insert must not leave the table in insert state: it returns to browse when open and
    // stays inactive when closed.
    const TDataSetState expected = databaseOpen ? TDataSetState::dsBrowse : TDataSetState::dsInactive;
    QCOMPARE(f.dm->tblCallComments->State(), expected);
    QCOMPARE(f.column("SELECT ID || '|' || CommentLine FROM CallComments"), stored);
}

// ---------------------------------------------------------------------------------------------------
// Representatives

void TestLookups::representativeIsStoredAsGiven_data()
{
    QTest::addColumn<QStringList>("values"); // customer ID, name, surname, mobile, e-mail

    QTest::newRow("every value") << QStringList{"CUST0001", "Anna", "Smith", "082 555 0101",
                                                "anna@example.com"};
    QTest::newRow("no mobile nor e-mail") << QStringList{"CUST0002", "Ben", "Jones", "", ""};
    QTest::newRow("quotes") << QStringList{"O'BRIEN", "Se\"an", "O'Brien", "\"", "'"};
    // Values spelled like the columns must be stored as text, not read as column names.
    QTest::newRow("values named like columns")
        << QStringList{"FK_Customer", "Name", "Surname", "Mobile", "Email"};
}

void TestLookups::representativeIsStoredAsGiven()
{
    QFETCH(QStringList, values);
    DataModuleFixture f;

    const QString recID = f.dm->AddRepresentative(values[0], values[1], values[2], values[3], values[4]);

    QVERIFY2(GuidForm.match(recID).hasMatch(), qPrintable(recID));
    QCOMPARE(f.column("SELECT RecID FROM Representative"), QStringList{recID});
    // quote() shows each value as an SQL literal, so an empty mobile must be stored as '' and not
    // as NULL.
    QCOMPARE(f.column("SELECT quote(FK_Customer) || '|' || quote(Name) || '|' || quote(Surname) || '|' || "
                      "quote(Mobile) || '|' || quote(Email) FROM Representative"),
             QStringList{[&]
                         {
                             // Builds the expected literals by doubling single quotes and wrapping
                             // each value, so O'BRIEN becomes 'O''BRIEN' while double quotes stay
                             // as they are.
                             QStringList quoted;
                             for (QString value : values)
                                 quoted << "'" + value.replace("'", "''") + "'";
                             return quoted.join('|');
                         }()});
}

void TestLookups::representativeFailureReachesTheCaller()
{
    // The EmptyFolder fixture has no tables made, so the insert fails and its message must name
    // the Representative table.
    DataModuleFixture f(DataModuleFixture::EmptyFolder);
    const QString message =
        CaughtMessage([&] { f.dm->AddRepresentative("CUST0001", "Anna", "Smith", "", ""); });
    QVERIFY2(message.contains("Representative"), qPrintable(message));
}

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this file.
QTEST_MAIN(TestLookups)
#include "tst_lookups.moc"
