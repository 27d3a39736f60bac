// Locate on a query whose rows are not all read: the engine is asked whether a match exists further on,
// and must answer exactly as matching in memory does.
#include "platform/db/DB.h"
#include "support/TestDatabase.h"

#include <QtTest>

namespace
{

// More filler rows than a search reads ahead, so the rows that matter lie where only the engine sees them
// until they are read.
const int kFillers = 600;

// Calls with a customer each: fillers first, then one row for each awkward value.
struct CallsFixture
{
    TestDatabase db;

    // The fillers F00001 to F00600 sort before T01 to T10 by CallNr, so from the query's From of
    // "F" every awkward row lies past the rows a search reads ahead.
    CallsFixture()
    {
        db.createTables({"Call", "Customer"});
        // The doubled quote stores one apostrophe, so C2's company has an apostrophe and non-ASCII
        // letters for T03 to join to.
        db.exec("INSERT INTO Customer (CustomerID, CompanyName) VALUES ('C1', 'Filler Co'), "
                "('C2', 'Åsa''s Café')");
        db.exec(
            QString("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1)\n"
                    "INSERT INTO Call (CallNr, CustomerID, Status, Priority, Billed, Date_Time) "
                    "SELECT printf('F%05d', x), 'C1', 'filler', 7, NULL, '1999-01-01 00:00:00.000' FROM n")
                .arg(kFillers));
        const QString kelvin = QString(QChar(0x212A)) + "elvin"; // the Kelvin sign folds to k
        // Columns in order: CallNr, CustomerID, Status, Priority, Billed, Date_Time. T02's
        // customer "nobody" has no Customer row, so its joined CompanyName is NULL, and its Status
        // is an empty string, not NULL.
        const QList<QVariantList> rows{
            {"T01", "C1", QVariant(), QVariant(), 1, "2024-02-29 13:45:00.000"},
            {"T02", "nobody", "", 12, 0, "2024-03-01"}, // a date stored in short
            {"T03", "C2", "O'Brien", -3, QVariant(), QVariant()},
            {"T04", "C1", "100% sure", QVariant(), QVariant(), QVariant()},
            {"T05", "C1", "axb", QVariant(), QVariant(), QVariant()},
            {"T06", "C1", "a_b", QVariant(), QVariant(), QVariant()},
            {"T07", "C1", "Ärger", QVariant(), QVariant(), QVariant()},
            {"T08", "C1", "ärger", QVariant(), QVariant(), QVariant()},
            {"T09", "C1", "Zoë", QVariant(), QVariant(), QVariant()},
            {"T10", "C1", kelvin, QVariant(), QVariant(), QVariant()},
        };
        for (const QVariantList& row : rows)
            db.exec("INSERT INTO Call (CallNr, CustomerID, Status, Priority, Billed, Date_Time) "
                    "VALUES (?, ?, ?, ?, ?, ?)",
                    row);
    }

    // The calls from `From` on, with the company of each.
    void setUp(TQuery& query, const QString& view) const
    {
        query.SetDatabaseName(db.folder());
        query.SetSQL("SELECT C.CallNr, C.Status, C.Priority, C.Billed, C.Date_Time, Z.CompanyName\r\n"
                     "FROM Call C LEFT OUTER JOIN Customer Z ON (C.CustomerID = Z.CustomerID)\r\n"
                     "WHERE C.CallNr >= :From ORDER BY C.CallNr");
        query.ParamByName("From")->SetAsString("F");
        // "filtered" hides Status "axb", T05, and "sorted" sorts by CallNr, the order the SQL
        // already gives; any other view text opens the query as written.
        if (view == "filtered")
        {
            query.SetFilter("Status<>'axb'");
            query.SetFiltered(true);
        }
        if (view == "sorted")
            query.SetSortField("CallNr");
        query.Open();
    }
};

// The outcome of one Locate: whether it matched, the CallNr it landed on (empty on a miss), and
// the record number afterwards, which shows whether a miss moved the cursor.
struct Found
{
    bool found;
    QString callNr;
    int recNo;
};

// The options come as an int so that rows of test data can hold combinations of flags.
Found LocateIn(TQuery& query, const QString& fields, const QVariant& values, int options)
{
    const bool found = query.Locate(fields, values, TLocateOptions::fromInt(options));
    return {found, found ? query.FieldByName("CallNr")->AsString() : QString(), query.RecNo()};
}

// A query over numbers 1..100000 and texts made from them, made by the engine without any table.
struct NumbersFixture
{
    TestDatabase db;
    TQuery query;

    NumbersFixture()
    {
        query.SetDatabaseName(db.folder());
        // Row n holds Nr n, Name "Name n" and Code "Nn". RecNo counts from zero, so Nr 99999 is at
        // RecNo 99998.
        query.SetSQL("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000)\r\n"
                     "SELECT x AS Nr, 'Name ' || x AS Name, 'N' || x AS Code FROM n");
        query.Open();
    }
};

} // namespace

class TestDbLocate : public QObject
{
    Q_OBJECT

private slots:
    // Each row is one Locate and the call it must land on. ci ignores case and partial takes the
    // value as a prefix, while % and _ are plain characters, never wildcards. Case folding covers
    // non-ASCII too: "kel" ignoring case finds T10's Kelvin sign, but "Kel" with case kept does
    // not.
    void theEngineAnswersAsMatchingInMemory_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariant>("values");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("expected"); // the call found; empty when none

        const int none = 0;
        const int ci = loCaseInsensitive;
        const int partial = loPartialKey;
        const int both = loCaseInsensitive | loPartialKey;
        QTest::newRow("quote, exact") << "Status" << QVariant("O'Brien") << none << "T03";
        QTest::newRow("quote, partial, any case") << "Status" << QVariant("o'b") << both << "T03";
        QTest::newRow("case matters without the option") << "Status" << QVariant("o'brien") << none << "";
        QTest::newRow("a prefix needs the option") << "Status" << QVariant("O'Bri") << ci << "";
        QTest::newRow("longer than the text") << "Status" << QVariant("O'Brien's") << both << "";
        QTest::newRow("percent is a letter") << "Status" << QVariant("100%") << partial << "T04";
        QTest::newRow("percent is no wildcard") << "Status" << QVariant("%") << partial << "";
        QTest::newRow("underscore is a letter") << "Status" << QVariant("a_b") << none << "T06";
        QTest::newRow("underscore is no wildcard") << "Status" << QVariant("ax_") << partial << "";
        QTest::newRow("non-ASCII, any case") << "Status" << QVariant("ÄRG") << both << "T07";
        QTest::newRow("non-ASCII, case matters") << "Status" << QVariant("ärg") << partial << "T08";
        QTest::newRow("non-ASCII, whole text, any case") << "Status" << QVariant("zoË") << ci << "T09";
        QTest::newRow("non-ASCII that is no prefix") << "Status" << QVariant("Zoe") << both << "";
        QTest::newRow("Kelvin sign folds to k") << "Status" << QVariant("kel") << both << "T10";
        QTest::newRow("Kelvin sign is no K") << "Status" << QVariant("Kel") << partial << "";
        // An empty value matches a NULL: T01's Status is NULL, and T01 comes before T02's empty
        // string.
        QTest::newRow("empty finds NULL") << "Status" << QVariant("") << none << "T01";
        // Integers compare by their text: 12 and the prefix "1" find T02, "-" finds T03's -3, and
        // "12.0" is the text of no priority. Every filler has 7.
        QTest::newRow("integer by its text") << "Priority" << QVariant(12) << none << "T02";
        QTest::newRow("integer prefix") << "Priority" << QVariant("1") << partial << "T02";
        QTest::newRow("negative integer") << "Priority" << QVariant("-") << partial << "T03";
        QTest::newRow("a decimal is no integer") << "Priority" << QVariant("12.0") << none << "";
        // Booleans compare as the texts "True" and "False". A true value matches T01, and the text
        // "0" finds the false row T02, while "fa" with case kept misses. The fillers' Billed is
        // NULL.
        QTest::newRow("boolean True") << "Billed" << QVariant("True") << none << "T01";
        QTest::newRow("boolean False, any case") << "Billed" << QVariant("false") << ci << "T02";
        QTest::newRow("boolean from a value") << "Billed" << QVariant(true) << none << "T01";
        QTest::newRow("boolean prefix") << "Billed" << QVariant("Fa") << partial << "T02";
        QTest::newRow("boolean from the text 0") << "Billed" << QVariant("0") << partial << "T02";
        QTest::newRow("boolean prefix, case matters") << "Billed" << QVariant("fa") << partial << "";
        // Dates compare by their full text: T02's "2024-03-01" reads as midnight with seconds and
        // milliseconds, so "2024-03-01 00:00" is a prefix of it, while "29.02.2024" is a prefix of
        // none.
        QTest::newRow("date prefix") << "Date_Time" << QVariant("2024-02") << partial << "T01";
        QTest::newRow("date from a value")
            << "Date_Time" << QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45))) << none << "T01";
        QTest::newRow("a date stored short reads in full")
            << "Date_Time" << QVariant("2024-03-01 00:00") << partial << "T02";
        QTest::newRow("a date in another form") << "Date_Time" << QVariant("29.02.2024") << partial << "";
        QTest::newRow("a missing joined row reads as empty")
            << "CompanyName" << QVariant("") << none << "T02";
        QTest::newRow("joined non-ASCII, any case") << "CompanyName" << QVariant("åSA'S") << both << "T03";
        // Several fields are joined by ';' and take a list of values in the same order; every one
        // of them must match.
        QTest::newRow("two fields") << "Status;Priority" << QVariant(QVariantList{"O'Brien", -3}) << none
                                    << "T03";
        QTest::newRow("two fields, one differs")
            << "Status;Priority" << QVariant(QVariantList{"O'Brien", 12}) << none << "";
    }
    // In each view one query reads every row first and so matches in memory, while a fresh one
    // must ask the engine. Both must land on the expected call at the same record number.
    void theEngineAnswersAsMatchingInMemory()
    {
        QFETCH(QString, fields);
        QFETCH(QVariant, values);
        QFETCH(int, options);
        QFETCH(QString, expected);
        CallsFixture f;
        for (const QString view : {"as written", "filtered", "sorted"})
        {
            TQuery inMemory;
            f.setUp(inMemory, view);
            inMemory.RecordCount(); // reads every row
            const Found read = LocateIn(inMemory, fields, values, options);

            TQuery fresh;
            f.setUp(fresh, view);
            const Found asked = LocateIn(fresh, fields, values, options);

            QVERIFY2(asked.callNr == expected, qPrintable(view + ": found " + asked.callNr));
            QCOMPARE(read.callNr, expected);
            QCOMPARE(asked.recNo, read.recNo);
            // The engine said so: nothing found, and not every row read to learn it.
            if (!asked.found)
                QVERIFY2(fresh.CanFetchMore(), qPrintable(view));
        }
    }

    // Misses on 100000 rows are answered with fewer than 1000 rows fetched, and the cursor stays
    // where the hit on Nr 3 left it.
    void aSearchThatFindsNothingReadsFewRows()
    {
        NumbersFixture f;
        TQuery& query = f.query;
        QVERIFY(query.Locate("Nr", 3));
        QVERIFY(!query.Locate("Name", "name 1000000", loCaseInsensitive | loPartialKey));
        QVERIFY(query.CanFetchMore());
        QVERIFY2(query.FetchedRecordCount() < 1000, qPrintable(QString::number(query.FetchedRecordCount())));
        QCOMPARE(query.RecNo(), 2); // no move
        QVERIFY(!query.Locate("Name", "name 10000000", loCaseInsensitive | loPartialKey));
        QVERIFY(query.CanFetchMore());
        // A whole-text search ignoring case still lands on Nr 99999, at RecNo 99998.
        QVERIFY(query.Locate("Name", "NAME 99999", loCaseInsensitive));
        QCOMPARE(query.RecNo(), 99998);
        QCOMPARE(query.FieldByName("Nr")->AsInteger(), 99999);
    }

    // Each row first misses with one search and then must hit with another, so nothing learned
    // from the miss may stop the second. For example, "name 1000000" matches no Nr, yet the
    // shorter "name 1000" finds Nr 1000 at RecNo 999, and "N1" misses on Name while "N12" finds
    // Code N12 at RecNo 11.
    void aMissHidesNothingAnotherSearchFinds_data()
    {
        QTest::addColumn<QString>("missedField");
        QTest::addColumn<QString>("missedText");
        QTest::addColumn<int>("missedOptions");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("recNo");
        const int cs = loPartialKey;
        const int ci = loCaseInsensitive | loPartialKey;
        QTest::newRow("a shorter text") << "Name"
                                        << "name 1000000" << ci << "Name"
                                        << "name 1000" << ci << 999;
        QTest::newRow("a prefix after a whole text") << "Name"
                                                     << "Name" << 0 << "Name"
                                                     << "Name 5" << cs << 4;
        QTest::newRow("any case after a miss in capitals") << "Name"
                                                           << "NAME" << cs << "Name"
                                                           << "NAME 7" << ci << 6;
        QTest::newRow("another field") << "Name"
                                       << "N1" << cs << "Code"
                                       << "N12" << cs << 11;
    }
    void aMissHidesNothingAnotherSearchFinds()
    {
        QFETCH(QString, missedField);
        QFETCH(QString, missedText);
        QFETCH(int, missedOptions);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, options);
        QFETCH(int, recNo);
        NumbersFixture f;
        QVERIFY(!f.query.Locate(missedField, missedText, TLocateOptions::fromInt(missedOptions)));
        QVERIFY(f.query.Locate(field, text, TLocateOptions::fromInt(options)));
        QCOMPARE(f.query.RecNo(), recNo);
    }

    // Locate works on the rows from the open with Top 5000. Nr 4000 is found, and "5001" misses
    // because those rows stop at 5000. Only after Close and Open with Top 6000 does 5001 appear,
    // at RecNo 5000.
    void aSearchUsesTheParametersTheQueryOpenedWith()
    {
        TestDatabase db;
        TQuery query;
        query.SetDatabaseName(db.folder());
        query.SetSQL("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < :Top)\r\n"
                     "SELECT x AS Nr FROM n");
        query.ParamByName("Top")->SetAsInteger(5000);
        query.Open();
        query.ParamByName("Top")->SetAsInteger(10); // takes effect when the query runs again
        QVERIFY(query.Locate("Nr", 4000));
        QCOMPARE(query.RecNo(), 3999);
        QVERIFY(!query.Locate("Nr", "5001", loPartialKey));
        query.ParamByName("Top")->SetAsInteger(6000);
        query.Close();
        query.Open();
        QVERIFY(query.Locate("Nr", "5001", loPartialKey));
        QCOMPARE(query.RecNo(), 5000);
    }

    // A live query misses "Dee"; after a posted Append with Status "Deep", a search must find T99,
    // so the earlier miss does not hold once the rows change. After the Delete, both "Deep" and
    // the longer "Deeper" miss again.
    void aMissIsForgottenWhenTheRowsChange()
    {
        CallsFixture f;
        TQuery query;
        query.SetDatabaseName(f.db.folder());
        query.SetSQL("SELECT CallNr, Status FROM Call ORDER BY CallNr");
        query.SetRequestLive(true);
        query.Open();
        QVERIFY(!query.Locate("Status", "Dee", loPartialKey));
        query.Append();
        query.FieldByName("CallNr")->SetAsString("T99");
        query.FieldByName("Status")->SetAsString("Deep");
        query.Post();
        query.First();
        QVERIFY(query.Locate("Status", "Deep", loPartialKey));
        QCOMPARE(query.FieldByName("CallNr")->AsString(), QString("T99"));
        query.Delete();
        QVERIFY(!query.Locate("Status", "Deep", loPartialKey));
        QVERIFY(!query.Locate("Status", "Deeper", loPartialKey));
    }

    void aSearchAfterAChangeAnswersFromTheRowsTheQueryYields_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a matching row deleted") << "DELETE FROM Call WHERE CallNr = 'T03'";
        QTest::newRow("a matching row changed") << "UPDATE Call SET Status = 'Other' WHERE CallNr = 'T03'";
        QTest::newRow("a row made to match") << "UPDATE Call SET Status = 'O''Brien' WHERE CallNr = 'F00001'";
    }
    // readAll reads every row after the change and matches in memory, while fresh asks the engine;
    // the answers must agree on hit, call and position.
    void aSearchAfterAChangeAnswersFromTheRowsTheQueryYields()
    {
        QFETCH(QString, change);
        CallsFixture f;
        // Sorted by a column without an index: the engine sorts every row before it yields the first. The
        // fillers come first.
        const QString sql = "SELECT CallNr, Status FROM Call ORDER BY Status DESC, CallNr";
        TQuery readAll;
        TQuery fresh;
        for (TQuery* query : {&readAll, &fresh})
        {
            query->SetDatabaseName(f.db.folder());
            query->SetSQL(sql);
            query->Open();
        }
        // Both queries are open before the change, and neither has read further yet.
        f.db.exec(change);
        readAll.RecordCount();
        const Found read = LocateIn(readAll, "Status", "O'Brien", 0);
        const Found asked = LocateIn(fresh, "Status", "O'Brien", 0);
        QCOMPARE(asked.found, read.found);
        QCOMPARE(asked.callNr, read.callNr);
        QCOMPARE(asked.recNo, read.recNo);
    }

    // Z.CustomerID and C.CustomerID share one name. The match on "" lands on T02, whose Customer
    // row is missing, so the CustomerID searched is the joined Z column. No row holds "C3".
    void aColumnNameTheEngineCannotTellApartStillFinds()
    {
        CallsFixture f;
        TQuery query;
        query.SetDatabaseName(f.db.folder());
        query.SetSQL("SELECT C.CallNr, Z.CustomerID, C.CustomerID FROM Call C\r\n"
                     "LEFT OUTER JOIN Customer Z ON (C.CustomerID = Z.CustomerID) ORDER BY C.CallNr");
        query.Open();
        QVERIFY(query.Locate("CustomerID", "", {}));
        QCOMPARE(query.FieldByName("CallNr")->AsString(), QString("T02"));
        QVERIFY(!query.Locate("CustomerID", "C3", {}));
    }
};

QTEST_MAIN(TestDbLocate)
#include "tst_db_locate.moc"
