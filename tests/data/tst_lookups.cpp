// Looking records up by key, the call comment log and the representatives the import adds.
#include "platform/sys/Clock.h"
#include "platform/sys/Guid.h"
#include "support/DataModuleFixture.h"
#include "support/Caught.h"

#include <QRegularExpression>
#include <QtTest>

namespace
{

const QRegularExpression GuidForm(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"));

// The data module open over a few records whose keys hold quotes and letters of both cases.
class LookupData : public DataModuleFixture
{
public:
    LookupData()
    {
        exec("INSERT INTO Worker (WorkerNR, Name) VALUES ('W1', 'Ann'), ('W''2', 'Bob')");
        exec("INSERT INTO Customer (CustomerID) VALUES ('CUST0001'), ('O''BRIEN'), ('Q\"1')");
        exec("INSERT INTO Item (SerialNr, Owner) VALUES ('SN1', 'CUST0001'), ('SN''2', 'O''BRIEN')");
        exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID) VALUES ('SN1', 'CUST0001'), "
             "('SN''2', 'O''BRIEN')");
        dm->SetDatabaseActive(true);
    }
};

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

// A generator of the IDs given, in turn, while it lives.
class ScriptedGuids
{
public:
    explicit ScriptedGuids(QStringList ids)
    {
        SetGuidFactory([ids]() mutable { return ids.isEmpty() ? QStringLiteral("{}") : ids.takeFirst(); });
    }
    ~ScriptedGuids() { SetGuidFactory({}); }
    ScriptedGuids(const ScriptedGuids&) = delete;
    ScriptedGuids& operator=(const ScriptedGuids&) = delete;
};

} // namespace

class TestLookups : public QObject
{
    Q_OBJECT

private slots:
    void existenceChecks_data();
    void existenceChecks();
    void existenceChecksFindNothingWhenTheyCannotLook_data();
    void existenceChecksFindNothingWhenTheyCannotLook();

    void commentIsAppendedToTheLog();
    void commentsGetTheirOwnIDs();
    void failedCommentLeavesTheLogInBrowse_data();
    void failedCommentLeavesTheLogInBrowse();

    void representativeIsStoredAsGiven_data();
    void representativeIsStoredAsGiven();
    void representativeFailureReachesTheCaller();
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
    QTest::newRow("worker, other letter case") << "worker"
                                               << "w1"
                                               << "" << false;
    QTest::newRow("worker, no such") << "worker"
                                     << "W3"
                                     << "" << false;
    QTest::newRow("worker, empty key") << "worker"
                                       << ""
                                       << "" << false;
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
    LookupData f;

    QCOMPARE(Exists(*f.dm, check, key1, key2), exists);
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
    DataModuleFixture noFolder(DataModuleFixture::NoDatabaseFolder);
    QVERIFY(!Exists(*noFolder.dm, check, key1, key2));
}

// ---------------------------------------------------------------------------------------------------
// The comment log

void TestLookups::commentIsAppendedToTheLog()
{
    DataModuleFixture f;
    f.dm->SetDatabaseActive(true);
    FixClock(QDateTime(QDate(2024, 2, 29), QTime(8, 0, 1, 5)));
    ScriptedGuids guids({"{00000000-0000-0000-0000-00000000000B}"});
    const QString line(300, QLatin1Char('x'));

    const QString id = f.dm->AddCallComment("O'1", line);
    FixClock(QDateTime());

    QCOMPARE(id, "{00000000-0000-0000-0000-00000000000B}");
    QCOMPARE(f.column("SELECT ID || '|' || CallNr || '|' || DateTime || '|' || length(CommentLine) FROM "
                      "CallComments"),
             QStringList{id + "|O'1|2024-02-29 08:00:01.005|255"});
    // The log's table stands on the new comment.
    TTable* comments = f.dm->tblCallComments;
    QCOMPARE(comments->State(), TDataSetState::dsBrowse);
    QCOMPARE(comments->FieldByName("ID")->AsString(), id);
}

void TestLookups::commentsGetTheirOwnIDs()
{
    DataModuleFixture f;
    f.dm->SetDatabaseActive(true);
    FixClock(QDateTime(QDate(2024, 1, 1), QTime(12, 0)));

    const QString first = f.dm->AddCallComment("000001", "Call Created.");
    const QString second = f.dm->AddCallComment("000001", "Status changed to Busy");
    FixClock(QDateTime());

    QVERIFY2(GuidForm.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(GuidForm.match(second).hasMatch(), qPrintable(second));
    QVERIFY(first != second);
    QCOMPARE(f.column("SELECT ID || '|' || CommentLine FROM CallComments ORDER BY CommentLine"),
             (QStringList{first + "|Call Created.", second + "|Status changed to Busy"}));
}

void TestLookups::failedCommentLeavesTheLogInBrowse_data()
{
    QTest::addColumn<bool>("databaseOpen");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("stored");

    QTest::newRow("duplicate ID") << true << "" << QStringList{"{SAME}|First"};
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
    QCOMPARE(f.column("SELECT quote(FK_Customer) || '|' || quote(Name) || '|' || quote(Surname) || '|' || "
                      "quote(Mobile) || '|' || quote(Email) FROM Representative"),
             QStringList{[&]
                         {
                             QStringList quoted;
                             for (QString value : values)
                                 quoted << "'" + value.replace("'", "''") + "'";
                             return quoted.join('|');
                         }()});
}

void TestLookups::representativeFailureReachesTheCaller()
{
    DataModuleFixture f(DataModuleFixture::EmptyFolder);
    const QString message =
        CaughtMessage([&] { f.dm->AddRepresentative("CUST0001", "Anna", "Smith", "", ""); });
    QVERIFY2(message.contains("Representative"), qPrintable(message));
}

QTEST_MAIN(TestLookups)
#include "tst_lookups.moc"
