// Queries that read their rows a window at a time give the answers of a query that reads every row, and
// no query holds a table file locked once the program is idle.
#include "data/Queries.h"
#include "platform/db/DB.h"
#include "support/Caught.h"
#include "support/StatementLog.h"
#include "support/TestDatabase.h"

#include <QtTest>
#include <sqlite3.h>

namespace
{

const int kCalls = 1500;

// The calls list's join, without an order of its own.
const QString kList = QStringLiteral("SELECT C.CallNr, C.Status, C.Priority, Z.CompanyName\r\n"
                                     "FROM Call C\r\n"
                                     "LEFT OUTER JOIN Customer Z ON (C.CustomerID = Z.CustomerID)");

// The tables of the list, empty, with the indexes the program gives them.
struct List
{
    TestDatabase db;

    List()
    {
        db.createTables({"Call", "Customer"});
        for (const auto& [table, sql] : SqlCreateIndexes)
        {
            if (table == "Call" || table == "Customer")
                db.exec(sql);
        }
    }

    // The list windowed, or read row by row in the same order: the sort field's, then the key's.
    void open(TQuery& query, bool windowed, const QString& sort, bool ascending, const QString& filter)
    {
        query.SetDatabaseName(db.folder());
        const QString direction = ascending ? "" : " DESC";
        query.SetSQL(windowed ? kList
                              : QString("SELECT * FROM (\r\n%1\r\n) ORDER BY %2CallNr%3")
                                    .arg(kList, sort.isEmpty() ? "" : sort + direction + ", ", direction));
        if (windowed)
            query.SetWindowKey("CallNr");
        else
            query.SetKeyFields("CallNr");
        query.Open();
        query.SetFilter(filter);
        query.SetFiltered(!filter.isEmpty());
        if (windowed && !sort.isEmpty())
            query.SetSortField(sort, ascending);
    }
};

// Calls spread over customers with plain, non-ASCII, wildcard-holding and missing names; a few customers
// are missing altogether, so their calls have no company.
struct Calls : List
{
    Calls()
    {
        const QStringList companies{"Acme",     "acme west", "Ærø Shipping", "ærø shipping",
                                    "100% Ltd", "1000 Ltd",  "Bolt_on",      "Boltzon",
                                    "",         "Zeta"};
        TTransaction transaction(db.session());
        for (int i = 0; i < companies.size(); ++i)
            db.exec("INSERT INTO Customer (CustomerID, CompanyName) VALUES (?, ?)",
                    {"C" + QString::number(i), companies[i]});
        for (int i = 0; i < kCalls; ++i)
        {
            // Call numbers not in insertion order, so the key's order is not the table's.
            const int number = (i * 7919) % kCalls + 1;
            db.exec("INSERT INTO Call (CallNr, CustomerID, Status, Priority) VALUES (?, ?, ?, ?)",
                    {QString::number(number).rightJustified(6, '0'), "C" + QString::number(i % 12),
                     QStringList{"New", "Busy", "Complete"}[i % 3], 1 + i % 4});
        }
        transaction.Commit();
    }
};

QStringList Shown(TDataSet& query)
{
    QStringList rows;
    for (int row = 0; row < query.RecordCount(); ++row)
    {
        const QVariantList values = query.RowValues(row);
        rows << values.value(0).toString() + '|' + values.value(3).toString();
    }
    return rows;
}

// Whether another program can take the file for itself now.
bool OthersCanWrite(const QString& file)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const bool locked = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return locked;
}

} // namespace

class TestDbWindows : public QObject
{
    Q_OBJECT

private slots:
    void windowedListAnswersAsAStreamedOne_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<int>("options");
        const int search = int(loCaseInsensitive | loPartialKey);
        QTest::newRow("near the top") << "" << true << ""
                                      << "CompanyName"
                                      << "acm" << search;
        QTest::newRow("far down") << "" << true << ""
                                  << "CallNr"
                                  << "0014" << search;
        QTest::newRow("a miss") << "" << true << ""
                                << "CompanyName"
                                << "NOBODY" << search;
        QTest::newRow("letter case beyond ASCII") << "" << true << ""
                                                  << "CompanyName"
                                                  << "ÆRØ S" << search;
        QTest::newRow("percent is no wildcard") << "" << true << ""
                                                << "CompanyName"
                                                << "100%" << search;
        QTest::newRow("underscore is no wildcard") << "" << true << ""
                                                   << "CompanyName"
                                                   << "Bolt_" << search;
        QTest::newRow("exact, letter case counts") << "" << true << ""
                                                   << "CompanyName"
                                                   << "acme west" << 0;
        QTest::newRow("exact empty finds a missing company") << "" << true << ""
                                                             << "CompanyName"
                                                             << "" << 0;
        QTest::newRow("a key") << "" << true << ""
                               << "CallNr"
                               << "001234" << 0;
        QTest::newRow("a key not there") << "" << true << ""
                                         << "CallNr"
                                         << "999999" << 0;
        QTest::newRow("a number") << "" << true << ""
                                  << "Priority"
                                  << "4" << 0;
        QTest::newRow("sorted by company") << "CompanyName" << true << ""
                                           << "CompanyName"
                                           << "Zeta" << search;
        QTest::newRow("sorted backwards") << "Status" << false << ""
                                          << "CallNr"
                                          << "0011" << search;
        // Sorted so that the rows wanted lie past the top: the engine is asked, through the indexes.
        QTest::newRow("percent past the top") << "CompanyName" << false << ""
                                              << "CompanyName"
                                              << "100%" << search;
        QTest::newRow("underscore past the top") << "CompanyName" << false << ""
                                                 << "CompanyName"
                                                 << "bolt_" << search;
        QTest::newRow("beyond ASCII past the top") << "CompanyName" << true << ""
                                                   << "CompanyName"
                                                   << "ÆRØ S" << search;
        QTest::newRow("exact past the top") << "CompanyName" << false << ""
                                            << "CompanyName"
                                            << "Acme" << 0;
        QTest::newRow("filtered") << "" << true << "Status='Busy'"
                                  << "CompanyName"
                                  << "boltzon" << search;
        QTest::newRow("filtered and sorted") << "CompanyName" << false << "Status<>'New'"
                                             << "CallNr"
                                             << "0010" << search;
    }
    void windowedListAnswersAsAStreamedOne()
    {
        QFETCH(QString, sort);
        QFETCH(bool, ascending);
        QFETCH(QString, filter);
        QFETCH(QString, field);
        QFETCH(QString, wanted);
        QFETCH(int, options);
        Calls calls;
        TQuery streamed;
        TQuery windowed;
        calls.open(streamed, false, sort, ascending, filter);
        calls.open(windowed, true, sort, ascending, filter);

        QCOMPARE(windowed.RecordCount(), streamed.RecordCount());
        QCOMPARE(Shown(windowed), Shown(streamed));
        // Away from the top first, so a miss is seen to keep the position.
        streamed.SetRecNo(600);
        windowed.SetRecNo(600);
        const TLocateOptions locateOptions = TLocateOptions::fromInt(options);
        const bool found = streamed.Locate(field, wanted, locateOptions);
        QCOMPARE(windowed.Locate(field, wanted, locateOptions), found);
        QCOMPARE(windowed.RecNo(), streamed.RecNo());
        QCOMPARE(windowed.FieldByName("CallNr")->AsString(), streamed.FieldByName("CallNr")->AsString());
        QCOMPARE(windowed.FieldByName("CompanyName")->AsString(),
                 streamed.FieldByName("CompanyName")->AsString());
        // A longer text after a miss misses too; after a hit it finds what the streamed list finds.
        QCOMPARE(windowed.Locate(field, wanted + "t", locateOptions),
                 streamed.Locate(field, wanted + "t", locateOptions));
        QCOMPARE(windowed.RecNo(), streamed.RecNo());
    }

    void manyMatchesPastTheTop_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("ascending");
        QTest::newRow("unsorted") << "" << true;
        QTest::newRow("sorted backwards") << "Priority" << false;
        QTest::newRow("the key backwards") << "CallNr" << false;
    }
    // More rows match than are sorted out in memory and none at the top: the engine gives the first of
    // them in the list's order.
    void manyMatchesPastTheTop()
    {
        QFETCH(QString, sort);
        QFETCH(bool, ascending);
        List list;
        // 'Busy' for the 300 calls at the top of each order, 'New' for the 4400 between.
        list.db.exec("INSERT INTO Call (CallNr, Status, Priority) "
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                     "SELECT printf('%06d', i), CASE WHEN i <= 300 OR i > 4700 THEN 'Busy' ELSE 'New' END, "
                     "CASE WHEN i > 4700 THEN 9 ELSE 1 + i % 4 END FROM n");
        TQuery streamed;
        TQuery windowed;
        list.open(streamed, false, sort, ascending, "");
        list.open(windowed, true, sort, ascending, "");

        const TLocateOptions search = loCaseInsensitive | loPartialKey;
        QVERIFY(streamed.Locate("Status", "new", search));
        QVERIFY(windowed.Locate("Status", "new", search));
        QCOMPARE(windowed.RecNo(), 300);
        QCOMPARE(windowed.RecNo(), streamed.RecNo());
        QCOMPARE(windowed.FieldByName("CallNr")->AsString(), streamed.FieldByName("CallNr")->AsString());
        QCOMPARE(windowed.FieldByName("Status")->AsString(), QString("New"));
    }

    // A search on the key itself is answered from the keys the list holds: in the list's order, with the
    // letter case of ASCII and beyond it as a search in memory has it, and without asking the engine for
    // matches. After a write a key whose row is gone is passed over.
    void aSearchOnTheKeyAnswersAsAStreamedOne_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("expected"); // the call found, empty for none
        const int search = int(loCaseInsensitive | loPartialKey);
        QTest::newRow("far down") << "" << true << "0049" << search << "004900";
        QTest::newRow("any letter case") << "" << true << "k0000" << search << "K00001";
        QTest::newRow("any letter case, backwards")
            << "CallNr" << false << "k0000" << search << QString("\u212A00002");
        QTest::newRow("the Kelvin sign is a k") << "" << true << "k00002" << search << QString("\u212A00002");
        QTest::newRow("letter case counts") << "" << true << "k0" << int(loPartialKey) << "k00003";
        QTest::newRow("sorted by another column") << "Priority" << false << "ab" << search << "aB0002";
        QTest::newRow("longer than every key") << "" << true << "0049000" << search << "";
        QTest::newRow("a miss") << "" << true << "x" << search << "";
    }
    void aSearchOnTheKeyAnswersAsAStreamedOne()
    {
        QFETCH(QString, sort);
        QFETCH(bool, ascending);
        QFETCH(QString, wanted);
        QFETCH(int, options);
        QFETCH(QString, expected);
        List list;
        list.db.exec("INSERT INTO Call (CallNr, Status, Priority) "
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                     "SELECT printf('%06d', i), 'New', 1 + i % 4 FROM n");
        int priority = 0;
        for (const QString& number : {QString("K00001"), QString("\u212A00002"), QString("k00003"),
                                      QString("Ab0001"), QString("aB0002")})
            list.db.exec("INSERT INTO Call (CallNr, Status, Priority) VALUES (?, 'New', ?)",
                         {number, ++priority});
        TQuery streamed;
        TQuery windowed;
        list.open(streamed, false, sort, ascending, "");
        list.open(windowed, true, sort, ascending, "");
        streamed.SetRecNo(600);
        windowed.SetRecNo(600);

        const TLocateOptions locateOptions = TLocateOptions::fromInt(options);
        {
            const StatementLog log(list.db.session());
            QCOMPARE(windowed.Locate("CallNr", wanted, locateOptions), !expected.isEmpty());
            QCOMPARE(log.containing("brenwick_match"), QStringList());
        }
        QCOMPARE(streamed.Locate("CallNr", wanted, locateOptions), !expected.isEmpty());
        QCOMPARE(windowed.RecNo(), streamed.RecNo());
        QCOMPARE(windowed.FieldByName("CallNr")->AsString(), expected.isEmpty() ? "000601" : expected);
    }

    void aSearchOnTheKeyPassesOverRowsGoneSinceTheListWasRead_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("expected");
        QTest::newRow("deleted") << "DELETE FROM Call WHERE CallNr = '004900'"
                                 << "004901";
        QTest::newRow("renumbered") << "UPDATE Call SET CallNr = '104900' WHERE CallNr = '004900'"
                                    << "004901";
        QTest::newRow("another row changed") << "UPDATE Call SET Status = 'Busy' WHERE CallNr = '000001'"
                                             << "004900";
    }
    void aSearchOnTheKeyPassesOverRowsGoneSinceTheListWasRead()
    {
        QFETCH(QString, write);
        QFETCH(QString, expected);
        List list;
        list.db.exec("INSERT INTO Call (CallNr, Status, Priority) "
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                     "SELECT printf('%06d', i), 'New', 1 FROM n");
        TQuery windowed;
        list.open(windowed, true, "", true, "");
        // Every key read, as a grid has it read once it painted the first page.
        windowed.ReadDeferredRows();
        list.db.exec(write);
        QVERIFY(windowed.Locate("CallNr", "0049", loCaseInsensitive | loPartialKey));
        QCOMPARE(windowed.FieldByName("CallNr")->AsString(), expected);
        QCOMPARE(windowed.RecNo(), expected.toInt() - 1);
    }

    // A second click on the same header reverses the order. The key breaks every tie, so the reverse of
    // the order read is the new order exactly and the engine is not asked again; after a write it is.
    void theSameColumnTheOtherWayRound_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("write"); // a row changed between the clicks
        for (const char* sort : {"Status", "CompanyName", "CallNr"})
        {
            QTest::newRow(sort) << sort << false;
            QTest::newRow(qPrintable(QString(sort) + ", after a write")) << sort << true;
        }
    }
    void theSameColumnTheOtherWayRound()
    {
        QFETCH(QString, sort);
        QFETCH(bool, write);
        Calls calls;
        TQuery windowed;
        calls.open(windowed, true, sort, true, "");
        windowed.SetRecNo(600);
        const QString kept = windowed.FieldByName("CallNr")->AsString();
        if (write)
            calls.db.exec("UPDATE Call SET Status = 'Busy', CustomerID = 'C9', CallNr = '009999' "
                          "WHERE CallNr = '000007'");

        for (const bool ascending : {false, true})
        {
            const StatementLog log(calls.db.session());
            windowed.SetSortField(sort, ascending);
            QCOMPARE(log.containing("ORDER BY").isEmpty(), !write || ascending);
            TQuery streamed;
            calls.open(streamed, false, sort, ascending, "");
            QCOMPARE(Shown(windowed), Shown(streamed));
            QVERIFY(streamed.Locate("CallNr", kept));
            QCOMPARE(windowed.FieldByName("CallNr")->AsString(), kept);
            QCOMPARE(windowed.RecNo(), streamed.RecNo());
        }
    }

    void navigationCountsAndBookmarks()
    {
        Calls calls;
        TQuery list;
        calls.open(list, true, "", true, "");
        QCOMPARE(list.RecordCount(), kCalls);
        QCOMPARE(list.FetchedRecordCount(), kCalls);
        QVERIFY(!list.CanFetchMore());
        QCOMPARE(list.RecNo(), 0);
        QCOMPARE(list.FieldByName("CallNr")->AsString(), QString("000001"));
        list.Last();
        QVERIFY(list.Eof());
        QCOMPARE(list.RecNo(), kCalls - 1);
        QCOMPARE(list.FieldByName("CallNr")->AsString(), QString("001500"));
        list.Prior();
        QCOMPARE(list.FieldByName("CallNr")->AsString(), QString("001499"));
        list.SetRecNo(700);
        QCOMPARE(list.FieldByName("CallNr")->AsString(), QString("000701"));
        list.Next();
        QCOMPARE(list.RecNo(), 701);

        const TBookmark mark = list.GetBookmark();
        QCOMPARE(mark, TBookmark{QVariant(QString("000702"))});
        list.Close();
        list.Open();
        QVERIFY(list.GotoBookmark(mark));
        QCOMPARE(list.RecNo(), 701);

        // A sort keeps the record; a refresh sees a new row and stays on the record.
        list.SetSortField("CompanyName", false);
        QCOMPARE(list.FieldByName("CallNr")->AsString(), QString("000702"));
        calls.db.exec("INSERT INTO Call (CallNr, CustomerID) VALUES ('000000', 'C9')");
        list.Refresh();
        QCOMPARE(list.RecordCount(), kCalls + 1);
        QCOMPARE(list.FieldByName("CallNr")->AsString(), QString("000702"));
        QVERIFY(list.Locate("CallNr", "000000"));
        QCOMPARE(list.FieldByName("CompanyName")->AsString(), QString("Zeta"));
        QVERIFY(!list.CanModify());
    }

    // A row read keeps its values until the list runs again, as a streamed row does.
    void rowsReadStayUntilTheListRunsAgain()
    {
        Calls calls;
        TQuery list;
        calls.open(list, true, "", true, "");
        const QString first = list.RowValues(0).value(3).toString();
        calls.db.exec("UPDATE Customer SET CompanyName = 'Renamed'");
        QCOMPARE(list.RowValues(0).value(3).toString(), first);
        list.Refresh();
        QCOMPARE(list.RowValues(0).value(3).toString(), QString("Renamed"));
    }

    void anEmptyList()
    {
        Calls calls;
        TQuery list;
        calls.open(list, true, "", true, "Status='Nothing'");
        QVERIFY(list.IsEmpty());
        QCOMPARE(list.RecordCount(), 0);
        QCOMPARE(list.RecNo(), -1);
        QVERIFY(list.Eof() && list.Bof());
        QVERIFY(!list.Locate("CompanyName", "a", loPartialKey));
        QCOMPARE(list.RowValues(0), QVariantList());
    }

    void noTableStaysLockedOnceIdle_data()
    {
        QTest::addColumn<bool>("windowed");
        QTest::newRow("streamed") << false;
        QTest::newRow("windowed") << true;
    }
    void noTableStaysLockedOnceIdle()
    {
        QFETCH(bool, windowed);
        Calls calls;
        TQuery list;
        calls.open(list, windowed, "", true, "");
        list.RowValues(300);
        QCoreApplication::processEvents();
        for (const char* file : {"Call.db", "Customer.db"})
            QVERIFY2(OthersCanWrite(calls.db.folder() + file), file);
        // Reading goes on where it stopped.
        list.Last();
        QCOMPARE(list.RecNo(), kCalls - 1);
        QCOMPARE(list.FieldByName("CallNr")->AsString(), QString("001500"));
        QStringList numbers;
        for (int row = 0; row < list.RecordCount(); ++row)
            numbers << list.RowValues(row).value(0).toString();
        numbers.removeDuplicates();
        QCOMPARE(numbers.size(), kCalls);
    }

    void anIndexGoesIntoItsTablesFile()
    {
        TestDatabase db;
        db.createTables({"Call", "CallComments"});
        for (int twice = 0; twice < 2; ++twice)
            db.exec("CREATE INDEX IF NOT EXISTS CallComments_CallNr ON CallComments (CallNr)");
        db.session().Release();
        sqlite3* raw = nullptr;
        sqlite3_open_v2((db.folder() + "CallComments.db").toUtf8().constData(), &raw, SQLITE_OPEN_READONLY,
                        nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw,
                           "SELECT tbl_name FROM sqlite_schema WHERE type = 'index' AND name = "
                           "'CallComments_CallNr'",
                           -1, &stmt, nullptr);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                 QString("CallComments"));
        sqlite3_finalize(stmt);
        sqlite3_close(raw);
        QCOMPARE(CaughtMessage([&] { db.exec("CREATE INDEX Nothing_X ON Nothing (X)"); }),
                 QString("Table 'Nothing' does not exist."));
    }
};

QTEST_MAIN(TestDbWindows)
#include "tst_db_windows.moc"
