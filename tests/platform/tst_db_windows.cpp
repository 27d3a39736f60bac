// Queries that read their rows a window at a time give the answers of a query that reads every row, and
// no query holds a table file locked once the program is idle.
#include "data/Queries.h"
#include "platform/db/DB.h"
#include "support/Caught.h"
#include "support/OtherProgramLock.h"
#include "support/StatementLog.h"
#include "support/TestDatabase.h"

#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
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

// 3,000 calls numbered in their order; every seventh has no status and every eleventh no priority.
struct LongList : List
{
    static constexpr int kCount = 3000;

    LongList()
    {
        db.exec("INSERT INTO Call (CallNr, CustomerID, Status, Priority) "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "SELECT printf('%06d', i), 'C' || (i % 5), "
                "CASE WHEN i % 7 = 0 THEN NULL ELSE substr('NewBusyDone', 1 + 4 * (i % 3), 4) END, "
                "CASE WHEN i % 11 = 0 THEN NULL ELSE 1 + i % 4 END FROM n",
                {kCount});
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
    // A long list sorted by a column of the call reads the keys around its record first: the record's place
    // is counted, and the rows around it are those of the whole list, which is read once asked for.
    void aLongListReadsTheKeysAroundItsRecordFirst_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("kept"); // the record it stands on; empty: the list as opened
        QTest::newRow("opened") << "" << true << "";
        QTest::newRow("by status, far down") << "Status" << true << "002500";
        QTest::newRow("by status backwards") << "Status" << false << "000700";
        QTest::newRow("by status, a call without one") << "Status" << true << "001400";
        QTest::newRow("by status backwards, a call without one") << "Status" << false << "001400";
        QTest::newRow("by priority, a call without one") << "Priority" << true << "000011";
        QTest::newRow("by priority backwards, the last call") << "Priority" << false << "003000";
        QTest::newRow("opened by number backwards") << "CallNr" << false << "";
        QTest::newRow("opened by priority") << "Priority" << true << "";
    }
    void aLongListReadsTheKeysAroundItsRecordFirst()
    {
        QFETCH(QString, sort);
        QFETCH(bool, ascending);
        QFETCH(QString, kept);
        LongList list;
        TQuery streamed;
        TQuery windowed;
        list.open(streamed, false, sort, ascending, "");
        list.open(windowed, true, kept.isEmpty() ? sort : QString(), ascending, "");
        if (!kept.isEmpty())
        {
            QVERIFY(windowed.Locate("CallNr", kept));
            const StatementLog log(list.db.session());
            windowed.SetSortField(sort, ascending);
            QCOMPARE(log.sortedInTempTrees(list.db.session()), QStringList());
        }
        QVERIFY(streamed.Locate("CallNr", windowed.FieldByName("CallNr")->AsString()));
        QVERIFY(windowed.HasDeferredRows());
        QCOMPARE(windowed.RecordCount(), LongList::kCount);
        QCOMPARE(windowed.RecNo(), streamed.RecNo());
        QCOMPARE(windowed.FieldByName("CallNr")->AsString(), streamed.FieldByName("CallNr")->AsString());
        for (int row = qMax(0, windowed.RecNo() - 100); row < qMin(LongList::kCount, windowed.RecNo() + 100);
             ++row)
            QCOMPARE(windowed.RowValues(row).value(0), streamed.RowValues(row).value(0));
        QVERIFY(windowed.HasDeferredRows());

        windowed.ReadDeferredRows();
        QVERIFY(!windowed.HasDeferredRows());
        QCOMPARE(Shown(windowed), Shown(streamed));
        QCOMPARE(windowed.RecNo(), streamed.RecNo());
        // A key is found by its place, among the keys around it; a search reads the rest of the list first.
        TQuery other;
        list.open(other, true, sort, ascending, "");
        QVERIFY(other.HasDeferredRows());
        streamed.Last();
        const QString last = streamed.FieldByName("CallNr")->AsString();
        QVERIFY(other.Locate("CallNr", last));
        QVERIFY(other.HasDeferredRows());
        QCOMPARE(other.RecNo(), streamed.RecNo());
        QCOMPARE(other.RowValues(other.RecNo() - 1).value(0),
                 streamed.RowValues(streamed.RecNo() - 1).value(0));
        QVERIFY(!other.Locate("CallNr", "no such call"));
        QCOMPARE(other.FieldByName("CallNr")->AsString(), last);
        QVERIFY(other.HasDeferredRows());
        QVERIFY(streamed.Locate("CallNr", "0015", loCaseInsensitive | loPartialKey));
        QVERIFY(other.Locate("CallNr", "0015", loCaseInsensitive | loPartialKey));
        QVERIFY(!other.HasDeferredRows());
        QCOMPARE(other.RecNo(), streamed.RecNo());
    }

    // A write between the first keys and the rest: the list as it is now, on the same record, and its views
    // are told once the program is back in its loop.
    void aListReadInPartsFollowsAWriteMadeMeanwhile()
    {
        LongList list;
        TQuery windowed;
        list.open(windowed, true, "", true, "");
        windowed.SetRecNo(100);
        QVERIFY(windowed.HasDeferredRows());
        list.db.exec("DELETE FROM Call WHERE CallNr = '000050'");
        QSignalSpy told(&windowed, &TDataSet::RowsChanged);
        windowed.ReadDeferredRows();
        QCOMPARE(windowed.FieldByName("CallNr")->AsString(), QString("000101"));
        QCOMPARE(windowed.RecNo(), 99);
        QCOMPARE(windowed.RecordCount(), LongList::kCount - 1);
        QCOMPARE(told.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(told.count(), 1);
    }

    // A read of the rest that another program's lock stops leaves nothing half read standing for the list:
    // it is read again once the file is free, on the same record.
    void aReadOfTheRestThatALockStopsIsDoneAgain()
    {
        LongList list;
        TQuery streamed;
        TQuery windowed;
        list.open(streamed, false, "Status", false, "");
        list.open(windowed, true, "Status", false, "");
        QVERIFY(streamed.Locate("CallNr", windowed.FieldByName("CallNr")->AsString()));
        const QStringList rows = Shown(streamed);
        QCoreApplication::processEvents(); // the streamed list lets go of the file
        QVERIFY(windowed.HasDeferredRows());
        const int lockWait = TDatabaseSession::LockWait();
        TDatabaseSession::SetLockWait(100);
        const auto restore = qScopeGuard([&] { TDatabaseSession::SetLockWait(lockWait); });
        {
            OtherProgramLock other(list.db.folder() + "Call.db", "BEGIN EXCLUSIVE");
            QVERIFY(other.Held());
            QVERIFY(!CaughtMessage([&] { windowed.ReadDeferredRows(); }).isEmpty());
            QVERIFY(windowed.HasDeferredRows());
            QCOMPARE(windowed.RecordCount(), LongList::kCount);
        }
        QTRY_VERIFY(!list.db.session().HeldByOthers());
        QCOMPARE(windowed.RowValues(2000).value(0), streamed.RowValues(2000).value(0));
        QVERIFY(!windowed.HasDeferredRows());
        QCOMPARE(Shown(windowed), rows);
        QCOMPARE(windowed.RecNo(), streamed.RecNo());
    }

    // Rows that change after such a failed read, before the rest is read again: the list still stands on
    // the record it stood on, not on whatever call came to its place.
    void aReadOfTheRestThatALockStopsKeepsItsRecord()
    {
        LongList list;
        TQuery windowed;
        list.open(windowed, true, "", true, "");
        windowed.SetRecNo(100);
        const QString record = windowed.FieldByName("CallNr")->AsString();
        QVERIFY(windowed.HasDeferredRows());
        const int lockWait = TDatabaseSession::LockWait();
        TDatabaseSession::SetLockWait(100);
        const auto restore = qScopeGuard([&] { TDatabaseSession::SetLockWait(lockWait); });
        {
            OtherProgramLock other(list.db.folder() + "Call.db", "BEGIN EXCLUSIVE");
            QVERIFY(other.Held());
            QVERIFY(!CaughtMessage([&] { windowed.ReadDeferredRows(); }).isEmpty());
        }
        QTRY_VERIFY(!list.db.session().HeldByOthers());
        list.db.exec("DELETE FROM Call WHERE CallNr < '000011'");
        windowed.ReadDeferredRows();
        QVERIFY(!windowed.HasDeferredRows());
        QCOMPARE(windowed.FieldByName("CallNr")->AsString(), record);
        QCOMPARE(windowed.RecNo(), 90);
        QCOMPARE(windowed.RowValues(windowed.RecNo()).value(0).toString(), record);
    }

    // The keys come from the call file alone only where the list's rows are its calls, one each: joins
    // that cannot add or remove a row (left joins on a unique key), no condition, and an order by a column
    // of the call. Either way the list is the same.
    void keysComeFromTheKeysTableOnlyWhenTheJoinsCannotChangeTheRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("alone");
        QTest::newRow("left joins on a unique key") << kList << ""
                                                    << "Status" << true;
        QTest::newRow("in the key's order") << kList << ""
                                            << "" << true;
        QTest::newRow("by a joined column") << kList << ""
                                            << "CompanyName" << false;
        QTest::newRow("filtered") << kList << "Status='Busy'"
                                  << "Status" << false;
        QTest::newRow("a condition") << kList + "\r\nWHERE C.Priority > 1"
                                     << ""
                                     << "Status" << false;
        QTest::newRow("an inner join") << QString(kList).replace("LEFT OUTER JOIN", "JOIN") << ""
                                       << "Status" << false;
        QTest::newRow("a left join that can repeat a call")
            << kList + "\r\nLEFT OUTER JOIN Representative R ON (R.FK_Customer = C.CustomerID)"
            << ""
            << "Status" << false;
    }
    void keysComeFromTheKeysTableOnlyWhenTheJoinsCannotChangeTheRows()
    {
        QFETCH(QString, sql);
        QFETCH(QString, filter);
        QFETCH(QString, sort);
        QFETCH(bool, alone);
        Calls calls;
        calls.db.createTables({"Representative"});
        calls.db.exec("INSERT INTO Representative (RecID, FK_Customer, Name) VALUES ('R1', 'C1', 'One'), "
                      "('R2', 'C1', 'Two')");
        calls.db.exec("DELETE FROM Customer WHERE CustomerID = 'C3'");
        auto open = [&](TQuery& query, bool windowed)
        {
            query.SetDatabaseName(calls.db.folder());
            query.SetSQL(windowed ? sql
                                  : QString("SELECT * FROM (\r\n%1\r\n) ORDER BY %2CallNr")
                                        .arg(sql, sort.isEmpty() ? "" : sort + ", "));
            if (windowed)
                query.SetWindowKey("CallNr");
            query.SetFilter(filter);
            query.SetFiltered(!filter.isEmpty());
            if (windowed && !sort.isEmpty())
                query.SetSortField(sort);
            query.Open();
        };
        TQuery streamed;
        open(streamed, false);
        TQuery windowed;
        {
            const StatementLog log(calls.db.session());
            open(windowed, true);
            QCOMPARE(!log.containing("FROM \"t_call\".\"Call\" ORDER BY").isEmpty() ||
                         !log.containing("SELECT COUNT(*) FROM \"t_call\".\"Call\"").isEmpty(),
                     alone);
        }
        QCOMPARE(windowed.RecordCount(), streamed.RecordCount());
        windowed.ReadDeferredRows();
        QCOMPARE(Shown(windowed), Shown(streamed));
    }

    // In the order of its key a search on the key halves the keys: the same answers as a pass over every
    // row, in either direction, whatever the letter case and however the numbers are written.
    void aSearchOnTheKeyInItsOwnOrderHalvesTheKeys_data()
    {
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<int>("options");
        const int search = int(loCaseInsensitive | loPartialKey);
        const QList<QPair<QString, int>> searches{{"12", search},
                                                  {"12a", search},
                                                  {"12A", int(loPartialKey)},
                                                  {"12-b", search},
                                                  {"a1", search},
                                                  {"A1", int(loPartialKey)},
                                                  {"ab", search},
                                                  {"ABC", 0},
                                                  {"abc", 0},
                                                  {"abc", int(loCaseInsensitive)},
                                                  {"0", search},
                                                  {"0010", 0},
                                                  {"b-", search},
                                                  {"xyz", search},
                                                  {"n0100", search},
                                                  {"zzz", search},
                                                  {"", search},
                                                  {"1000x", search}};
        for (const bool ascending : {true, false})
            for (const auto& [wanted, options] : searches)
                QTest::newRow(
                    qPrintable(QString("%1 '%2' %3").arg(ascending ? "up" : "down", wanted).arg(options)))
                    << ascending << wanted << options;
    }
    void aSearchOnTheKeyInItsOwnOrderHalvesTheKeys()
    {
        QFETCH(bool, ascending);
        QFETCH(QString, wanted);
        QFETCH(int, options);
        List list;
        list.db.exec(
            "INSERT INTO Call (CallNr) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < 1200) SELECT printf('N%05d', i) FROM n");
        for (const char* number : {"0001", "0002", "0010", "0100", "1000", "12-B", "12A", "12a", "12b", "A12",
                                   "a13", "ABC", "AbD", "abe", "B-7", "b-8", "x", "xyz", "XYZ0"})
            list.db.exec("INSERT INTO Call (CallNr) VALUES (?)", {number});
        TQuery streamed;
        TQuery windowed;
        list.open(streamed, false, "CallNr", ascending, "");
        list.open(windowed, true, "CallNr", ascending, "");
        windowed.ReadDeferredRows();
        streamed.SetRecNo(600);
        windowed.SetRecNo(600);

        const TLocateOptions locateOptions = TLocateOptions::fromInt(options);
        const bool found = streamed.Locate("CallNr", wanted, locateOptions);
        {
            // Nothing is asked of the engine but the rows of the window found.
            const StatementLog log(list.db.session());
            QCOMPARE(windowed.Locate("CallNr", wanted, locateOptions), found);
            for (const QString& statement : log.statements)
                QVERIFY2(statement.contains("\"CallNr\" IN ("), qPrintable(statement));
        }
        QCOMPARE(windowed.RecNo(), streamed.RecNo());
        QCOMPARE(windowed.FieldByName("CallNr")->AsString(), streamed.FieldByName("CallNr")->AsString());
    }

    // A long read tells the session's listener how far it has come, in thousandths.
    void aLongReadTellsHowFarItHasCome()
    {
        Calls calls;
        calls.db.exec(
            "INSERT INTO Call (CallNr, CustomerID) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
            "SELECT i + 1 FROM n WHERE i < 20000) SELECT printf('X%05d', i), 'C' || (i % 12) FROM n");
        TQuery windowed;
        calls.open(windowed, true, "", true, "");
        windowed.ReadDeferredRows();
        QList<int> told;
        QList<QVariantList> readMeanwhile; // a grid painted as the progress shows reads nothing
        QStringList refused;               // nor may anything use the connection amid the read
        calls.db.session().SetProgressListener(
            [&](int permille)
            {
                told << permille;
                readMeanwhile << windowed.RowValues(15000);
                try
                {
                    calls.db.scalar("SELECT COUNT(*) FROM Customer");
                }
                catch (const EDatabaseError& e)
                {
                    refused << e.Message();
                }
            });
        windowed.SetSortField("CompanyName");
        calls.db.session().SetProgressListener({});
        QCOMPARE(readMeanwhile, QList<QVariantList>(told.size()));
        QCOMPARE(refused,
                 QStringList(told.size(), "The database is busy reading a list; try again when it is done."));
        TQuery streamed;
        calls.open(streamed, false, "CompanyName", true, "");
        QCOMPARE(Shown(windowed), Shown(streamed));
        QVERIFY(told.size() >= 2);
        QVERIFY(std::is_sorted(told.cbegin(), told.cend()));
        QVERIFY(told.first() >= 0 && told.last() <= 1000);
        QVERIFY(told.last() > 500);
    }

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
