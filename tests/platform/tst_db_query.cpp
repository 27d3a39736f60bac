/*
 * Checks what a TQuery does with its SQL text, its parameters, its rows and the settings it keeps
 * over Close and Open. Each test makes its own TestDatabase, or a CustomersFixture that holds one,
 * and points a TQuery at its folder with SetDatabaseName. It then sets the SQL, opens the query
 * and reads the results through Column, RowValues and FieldByName. Failures are compared as the
 * text CaughtMessage returns for the failing call. The fixture links a Customer table to a
 * Representatives query through a data source, for the master and detail tests.
 */
#include "platform/db/DB.h"
#include "support/Caught.h"
#include "support/TestDatabase.h"

#include <QtTest>

namespace
{

// Numbers 1..count with a status each, made by the engine without any table.
QString NumberedRows(int count)
{
    // The recursive CTE gives rows without a table, and the status follows x % 3: with count 9,
    // Busy is 1, 4 and 7, Complete is 2, 5 and 8, and New is 3, 6 and 9. So New rows are the
    // multiples of three, and 100000 rows hold 33333 of them.
    return QStringLiteral(
               "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1)\r\n"
               "SELECT x AS Nr, CASE x % 3 WHEN 0 THEN 'New' WHEN 1 THEN 'Busy' ELSE 'Complete' END "
               "AS Status FROM n")
        .arg(count);
}

// Moves the dataset's current record and leaves it at Eof, so callers that check the position
// afterwards must locate again. On a lazily fetched query it also reads every row that is left.
QStringList Column(TDataSet& dataSet, const QString& field)
{
    QStringList values;
    // Starting with First makes the result the same wherever the cursor was before.
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        values << dataSet.FieldByName(field)->AsString();
    return values;
}

// Customers with representatives, and the calls of the navigation's filters.
struct CustomersFixture
{
    // Owns the folder that both datasets open, so it is declared first and outlives them.
    TestDatabase db;
    // The master: Customer opened as a table, with no SQL of its own.
    TTable customers;
    TDataSource dsCustomer;
    // The detail. Each test gives it SQL, and may give it a data source and live mode.
    TQuery representatives;
    // Counts every Open of representatives, including the reruns the master triggers.
    int detailOpens = 0;

    // The lambda captures this, so a fixture must stay where it was built and is never copied or
    // moved.
    CustomersFixture()
    {
        db.createTables({"Customer", "Representative", "Call"});
        // Three customers with zero to two representatives each: C1 has Ann and Bob, C2 has Cid,
        // C3 has none. So a detail shows two rows, one row or nothing.
        for (const QString id : {"C1", "C2", "C3"})
            db.exec("INSERT INTO Customer (CustomerID, CompanyName) VALUES (?, ?)", {id, "Company " + id});
        const QList<QStringList> reps{{"R1", "C1", "Ann"}, {"R2", "C1", "Bob"}, {"R3", "C2", "Cid"}};
        for (const QStringList& rep : reps)
            db.exec("INSERT INTO Representative (RecID, FK_Customer, Name) VALUES (?, ?, ?)",
                    {rep[0], rep[1], rep[2]});
        customers.SetDatabaseName(db.folder());
        customers.SetTableName("Customer.DB");
        dsCustomer.SetDataSet(&customers);
        representatives.SetDatabaseName(db.folder());
        representatives.AfterOpen = [this](TDataSet*) { ++detailOpens; };
    }
};

} // namespace

// Test slots for TQuery, each on a fresh database, so no test depends on another's rows.
class TestDbQuery : public QObject
{
    Q_OBJECT

private slots:
    // A string is split on both CRLF and LF, and a trailing break adds no empty line, so
    // "a\nb\r\n" gives two lines. SQLText always joins the lines with CRLF.
    void sqlIsHeldAsLines()
    {
        TQuery query;
        query.SetSQL("Select * \r\nFrom Representative\r\nWhere :ID = FK_Customer");
        QCOMPARE(query.SQL(), (QStringList{"Select * ", "From Representative", "Where :ID = FK_Customer"}));
        QCOMPARE(query.SQLText(), QString("Select * \r\nFrom Representative\r\nWhere :ID = FK_Customer"));
        query.SetSQL(QStringList{"SELECT 1", "FROM Call"});
        QCOMPARE(query.SQLText(), QString("SELECT 1\r\nFROM Call"));
        query.SetSQL("a\nb\r\n");
        QCOMPARE(query.SQL(), (QStringList{"a", "b"}));
    }

    // Names are matched without case and kept once, in the spelling of their first use. Colons
    // inside quotes and comments are skipped, and names may hold digits and underscores.
    void parametersAreFoundInTheText_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("one") << "Select * From Representative Where :ID = FK_Customer" << QStringList{"ID"};
        QTest::newRow("repeated, any case")
            << "SELECT * FROM Call WHERE :Nr = CallNr OR :nr = ''" << QStringList{"Nr"};
        QTest::newRow("not in literals")
            << "SELECT ':no', \":no\" FROM Call WHERE CallNr = :Yes" << QStringList{"Yes"};
        QTest::newRow("not in comments")
            << "SELECT 1 -- :no\r\nFROM Call /* :no */ WHERE a = :A AND b = :B_2" << QStringList{"A", "B_2"};
        QTest::newRow("a time is not one") << "SELECT '12:30' FROM Call" << QStringList{};
    }
    // Params() keeps the order in which the names first appear in the text.
    void parametersAreFoundInTheText()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        TQuery query;
        query.SetSQL(sql);
        QStringList found;
        for (const TParam* param : query.Params())
            found << param->Name();
        QCOMPARE(found, names);
    }

    // Setting new SQL keeps the same TParam object, with its value and bound state, for each name
    // that remains. Names that are new start unbound.
    void parametersKeepTheirValuesWhenTheSqlChanges()
    {
        TQuery query;
        query.SetSQL("SELECT * FROM Call WHERE CallNr = :Nr");
        // The lookup ignores case: "nr" finds the parameter written :Nr.
        TParam* nr = query.ParamByName("nr");
        nr->SetAsString("000001");
        query.SetSQL("SELECT * FROM Call WHERE CallNr = :Nr AND Status = :Status");
        QCOMPARE(query.ParamByName("Nr"), nr);
        QCOMPARE(nr->AsString(), QString("000001"));
        QVERIFY(nr->Bound());
        QVERIFY(!query.ParamByName("Status")->Bound());
        QCOMPARE(CaughtMessage([&] { query.ParamByName("Missing"); }),
                 QString("Parameter 'Missing' not found"));
    }

    // The quote-laden value would match every row if it were pasted into the text. Bound, it
    // matches nothing. The parameter is changed only between Close and Open.
    void parametersAreBoundNeverPasted()
    {
        CustomersFixture f;
        TQuery query;
        query.SetDatabaseName(f.db.folder());
        query.SetSQL("SELECT CustomerID FROM Customer WHERE CustomerID = :ID");
        query.ParamByName("ID")->SetAsString("x' OR '1'='1");
        query.Open();
        QVERIFY(query.IsEmpty());
        query.Close();
        query.ParamByName("ID")->SetAsString("C2");
        query.Open();
        QCOMPARE(Column(query, "CustomerID"), QStringList{"C2"});
    }

    // ExecSQL returns the number of rows changed: the two customers other than C1. Quotes in the
    // value are stored unchanged.
    void execSqlRunsAStatementWithParameters()
    {
        CustomersFixture f;
        TQuery query;
        query.SetDatabaseName(f.db.folder());
        query.SetSQL("UPDATE Customer SET Notes = :Notes WHERE CustomerID <> :ID");
        query.ParamByName("Notes")->SetAsString("It's \"fine\"");
        query.ParamByName("ID")->SetAsString("C1");
        QCOMPARE(query.ExecSQL(), 2);
        QCOMPARE(f.db.scalar("SELECT Notes FROM Customer WHERE CustomerID = 'C3'").toString(),
                 QString("It's \"fine\""));
        query.SetSQL("CREATE TABLE Worker (WorkerNR CHAR(10), PRIMARY KEY (WorkerNR))");
        query.ExecSQL();
        // A CREATE TABLE run through ExecSQL makes the table's own file in the database folder.
        QVERIFY(QFile::exists(f.db.folder() + "Worker.db"));
        query.SetSQL("SELECT * FROM Worker");
        // The comma runs SetSQL and then Open, so the SELECT set just before is replaced. Opening
        // a statement without rows fails and names that statement.
        QCOMPARE(CaughtMessage([&] { query.SetSQL("DELETE FROM Worker"), query.Open(); }),
                 QString("The query returns no rows: DELETE FROM Worker"));
    }

    // Open reads one row. Locate reads on until it finds a match, so Nr 500 means 500 rows fetched
    // at the 0-based RecNo 499. RowValues(999) fetches up to row 1000 without moving the cursor,
    // which stays at 9. RecordCount reads all rows, so CanFetchMore turns false.
    void rowsAreFetchedAsNeeded()
    {
        TestDatabase db;
        TQuery query;
        query.SetDatabaseName(db.folder());
        query.SetSQL(NumberedRows(100000));
        query.Open();
        QCOMPARE(query.FetchedRecordCount(), 1);
        QVERIFY(query.CanFetchMore());
        QCOMPARE(query.FieldByName("Nr")->DataType(), TFieldType::ftInteger);
        QVERIFY(query.Locate("Nr", 500));
        QCOMPARE(query.FetchedRecordCount(), 500);
        QCOMPARE(query.RecNo(), 499);
        // A partial key matches the start of the value's text. Nr 1 is "1", so the first match is
        // Nr 10.
        QVERIFY(query.Locate("Nr", "10", loPartialKey));
        QCOMPARE(query.FieldByName("Nr")->AsInteger(), 10);
        QCOMPARE(query.RowValues(999).value(0).toInt(), 1000);
        QCOMPARE(query.FetchedRecordCount(), 1000);
        QCOMPARE(query.RecNo(), 9);
        query.FetchMore(10);
        QCOMPARE(query.FetchedRecordCount(), 1010);
        QCOMPARE(query.RecordCount(), 100000);
        QVERIFY(!query.CanFetchMore());
        query.Last();
        QCOMPARE(query.FieldByName("Nr")->AsInteger(), 100000);
    }

    // Values come back as the engine stored them. Integers are qlonglong, up to the largest 64-bit
    // value, and floats are double. Text keeps characters outside the BMP and embedded zeros.
    // Empty text stays an empty string rather than NULL, NULL is an invalid QVariant, and a blob
    // is a QByteArray of 3 bytes.
    void rowsKeepTheValuesAsStored_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("largest integer")
            << "9223372036854775807" << QVariant(qlonglong(9223372036854775807LL));
        QTest::newRow("negative integer") << "-42" << QVariant(qlonglong(-42));
        QTest::newRow("float") << "0.1" << QVariant(0.1);
        QTest::newRow("non-ASCII text") << "'Zoë ✓ 𝄞'" << QVariant(QString("Zoë ✓ 𝄞"));
        QTest::newRow("empty text") << "''" << QVariant(QString(""));
        QTest::newRow("text holding a zero")
            << "'a' || char(0) || 'b'" << QVariant(QString::fromUtf8("a\0b", 3));
        QTest::newRow("NULL") << "NULL" << QVariant();
        QTest::newRow("blob") << "x'00ff41'"
                              << QVariant(QByteArray("\0\xff"
                                                     "A",
                                                     3));
    }
    // The UNION gives V a NULL in the second row, so the type of each value comes from its own row
    // and not from one type per column. RowValues(n) reads any row without moving the cursor,
    // while FieldValue(i) reads the current row by column index.
    void rowsKeepTheValuesAsStored()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        TestDatabase db;
        TQuery query;
        query.SetDatabaseName(db.folder());
        query.SetSQL(QString("SELECT 'before' AS A, %1 AS V, 7 AS Z UNION ALL SELECT 'second', NULL, 8")
                         .arg(expression));
        query.Open();
        const QVariantList first = query.RowValues(0);
        QCOMPARE(first.size(), 3);
        QCOMPARE(first[1].typeId(), expected.typeId());
        QCOMPARE(first[1], expected);
        QCOMPARE(first[2], QVariant(qlonglong(7)));
        QCOMPARE(query.FieldValue(1), expected);
        QCOMPARE(query.RowValues(1), (QVariantList{QString("second"), QVariant(), qlonglong(8)}));
        query.Next();
        QCOMPARE(query.FieldValue(2), QVariant(qlonglong(8)));
        query.Close();
        // After Close no rows are held, and RowValues gives an empty list even for row 0.
        QVERIFY(query.RowValues(0).isEmpty());
    }

    // Traced on the seven calls: NULL Status counts as empty text, so "<>'Complete'" keeps calls 6
    // and 7 along with 1, 2 and 5. Billed false matches 'False', so only call 4 is Complete and
    // unbilled. Comparisons are exact and case-sensitive, '' in a literal is one quote, and
    // numbers match their text.
    void filtersAreEvaluatedByTheEngine_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("equal") << "Status='New'" << QStringList{"000001", "000005"};
        QTest::newRow("not equal, NULL counts as empty")
            << "Status<>'Complete'" << QStringList{"000001", "000002", "000005", "000006", "000007"};
        QTest::newRow("and without a blank")
            << "Status='Complete'and Billed='False'" << QStringList{"000004"};
        QTest::newRow("AND in capitals")
            << "Status = 'Complete' AND Billed = 'True'" << QStringList{"000003"};
        QTest::newRow("exact and case-sensitive") << "Status='new'" << QStringList{};
        QTest::newRow("not partial") << "Status='Ne'" << QStringList{};
        QTest::newRow("empty matches NULL") << "Status=''" << QStringList{"000006"};
        QTest::newRow("quote inside") << "Status='Won''t fix'" << QStringList{"000007"};
        QTest::newRow("integer by its text") << "Priority='2'" << QStringList{"000002"};
        // A text field of the list whose value is a number on some rows matches by that number's text.
        QTest::newRow("number in a text field") << "Mixed='2'" << QStringList{"000002"};
        QTest::newRow("text in a text field") << "Mixed='one'" << QStringList{"000001"};
    }
    // RecordCount counts only the rows that pass the filter. Turning the filter off on an open
    // query gives all seven rows back without reopening.
    void filtersAreEvaluatedByTheEngine()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, calls);
        TestDatabase db;
        db.createTables({"Call"});
        // Call 6 has a NULL Status and call 7 a NULL Billed, for the NULL cases.
        const QList<QVariantList> rows{{"000001", "New", false, 1},
                                       {"000002", "Busy", false, 2},
                                       {"000003", "Complete", true, 1},
                                       {"000004", "Complete", false, 1},
                                       {"000005", "New", true, 1},
                                       {"000006", QVariant(), false, 1},
                                       {"000007", "Won't fix", QVariant(), 1}};
        for (const QVariantList& row : rows)
            db.exec("INSERT INTO Call (CallNr, Status, Billed, Priority) VALUES (?, ?, ?, ?)", row);
        TQuery query;
        query.SetDatabaseName(db.folder());
        query.SetSQL("SELECT C.CallNr, C.Status, C.Billed, C.Priority,\r\n"
                     "  CASE WHEN C.CallNr = '000001' THEN 'one' ELSE C.Priority END AS Mixed\r\n"
                     "FROM Call C\r\nORDER BY C.CallNr");
        query.SetFilter(filter);
        query.SetFiltered(true);
        query.Open();
        QCOMPARE(Column(query, "CallNr"), calls);
        QCOMPARE(query.RecordCount(), int(calls.size()));
        query.Close();
        query.Open(); // reopening keeps the filter
        QVERIFY(query.Filtered());
        QCOMPARE(Column(query, "CallNr"), calls);
        query.SetFiltered(false);
        QCOMPARE(query.RecordCount(), 7);
    }

    // Fetching 50000 rows first shows that applying the filter starts reading again.
    // FetchedRecordCount then counts only matching rows: one at Nr 3, two after Next at Nr 6.
    // RecordCount finds 33333 multiples of three.
    void aFilterDoesNotReadEveryRow()
    {
        TestDatabase db;
        TQuery query;
        query.SetDatabaseName(db.folder());
        query.SetSQL(NumberedRows(100000));
        query.Open();
        QVERIFY(query.Locate("Nr", 50000));
        query.SetFilter("Status='New'");
        query.SetFiltered(true); // a new filter starts at the first row
        QCOMPARE(query.FetchedRecordCount(), 1);
        QCOMPARE(query.RecNo(), 0);
        QCOMPARE(query.FieldByName("Nr")->AsInteger(), 3);
        query.Next();
        QCOMPARE(query.FieldByName("Nr")->AsInteger(), 6);
        QCOMPARE(query.FetchedRecordCount(), 2);
        QCOMPARE(query.RecordCount(), 33333);
    }

    // The filters accepted elsewhere compare one field to a quoted text with = or <>, joined by
    // and. An unknown field reports the field, and any other form reports the whole expression,
    // "or" included.
    void badFiltersAreRefused_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown field") << "Colour='Red'"
                                       << "Field 'Colour' not found";
        QTest::newRow("unquoted value") << "Status=New"
                                        << "Invalid filter expression: Status=New";
        QTest::newRow("open quote") << "Status='New"
                                    << "Invalid filter expression: Status='New";
        QTest::newRow("or") << "Status='New' or Status='Busy'"
                            << "Invalid filter expression: Status='New' or Status='Busy'";
    }
    // The query is open before the filter is set, so the error comes from SetFiltered(true) and
    // not from SetFilter.
    void badFiltersAreRefused()
    {
        QFETCH(QString, filter);
        QFETCH(QString, message);
        TestDatabase db;
        TQuery query;
        query.SetDatabaseName(db.folder());
        query.SetSQL(NumberedRows(10));
        query.Open();
        query.SetFilter(filter);
        QCOMPARE(CaughtMessage([&] { query.SetFiltered(true); }), message);
    }

    // In RecID order Bob is at RecNo 1. Sorting by Name with false gives Cid, Bob, Ann and keeps
    // Bob current, again at RecNo 1. The sort field survives Close and Open, and an empty one
    // restores the SQL's own ORDER BY.
    void sortingKeepsTheCurrentRecord()
    {
        CustomersFixture f;
        TQuery query;
        query.SetDatabaseName(f.db.folder());
        query.SetSQL("SELECT Name, RecID FROM Representative ORDER BY RecID");
        query.SetKeyFields("RecID");
        query.Open();
        QVERIFY(query.Locate("Name", "Bob"));
        query.SetSortField("Name", false);
        QCOMPARE(query.FieldByName("Name")->AsString(), QString("Bob"));
        QCOMPARE(query.RecNo(), 1);
        QCOMPARE(Column(query, "Name"), (QStringList{"Cid", "Bob", "Ann"}));
        query.Close();
        query.Open();
        QCOMPARE(query.SortField(), QString("Name"));
        QCOMPARE(Column(query, "Name"), (QStringList{"Cid", "Bob", "Ann"}));
        query.SetSortField(QString());
        QCOMPARE(Column(query, "Name"), (QStringList{"Ann", "Bob", "Cid"}));
        QCOMPARE(CaughtMessage([&] { query.SetSortField("Colour"); }), QString("Field 'Colour' not found"));
    }

    // Ordered by Name, R2 is at RecNo 1. After the insert and the rename the order is Aaron, Ann,
    // Bobby, Cid, and Refresh finds R2 again at RecNo 2.
    void refreshReadsAgainAndKeepsTheRecord()
    {
        CustomersFixture f;
        TQuery query;
        query.SetDatabaseName(f.db.folder());
        query.SetSQL("SELECT RecID, Name FROM Representative ORDER BY Name");
        query.SetKeyFields("RecID");
        query.Open();
        query.Locate("RecID", "R2");
        f.db.exec("INSERT INTO Representative (RecID, Name) VALUES ('R0', 'Aaron')");
        f.db.exec("UPDATE Representative SET Name = 'Bobby' WHERE RecID = 'R2'");
        QCOMPARE(query.RecordCount(), 3); // a query shows what it read until it is read again
        query.Refresh();
        QCOMPARE(query.FieldByName("Name")->AsString(), QString("Bobby"));
        QCOMPARE(query.RecNo(), 2);
        QCOMPARE(query.RecordCount(), 4);
        // With key fields set, a bookmark holds just the key values.
        const TBookmark mark = query.GetBookmark();
        QCOMPARE(mark, TBookmark{QString("R2")});
        // With R2 gone, Refresh stays at RecNo 2, which is now Cid (R3), and GotoBookmark reports
        // false.
        f.db.exec("DELETE FROM Representative WHERE RecID = 'R2'");
        query.Refresh();
        QCOMPARE(query.FieldByName("RecID")->AsString(), QString("R3")); // the row at the same place
        QVERIFY(!query.GotoBookmark(mark));
    }

    // Without key fields, a bookmark holds the whole row in column order, so it is found again
    // after a reopen.
    void aBookmarkWithoutKeyFieldsHoldsTheRow()
    {
        CustomersFixture f;
        TQuery query;
        query.SetDatabaseName(f.db.folder());
        query.SetSQL("SELECT Name, FK_Customer FROM Representative");
        query.Open();
        query.Locate("Name", "Bob");
        const TBookmark mark = query.GetBookmark();
        QCOMPARE(mark, (TBookmark{QString("Bob"), QString("C1")}));
        query.Close();
        query.Open();
        QVERIFY(query.GotoBookmark(mark));
        QCOMPARE(query.RecNo(), 1);
    }

    // The :CustomerID parameter takes its value from the master field of the same name through
    // dsCustomer, so moving C1, C2, C3 gives two rows, one row, then none.
    void aDetailFollowsItsMaster()
    {
        CustomersFixture f;
        f.representatives.SetSQL(
            "SELECT RecID, Name FROM Representative WHERE FK_Customer = :CustomerID ORDER BY RecID");
        f.representatives.SetDataSource(&f.dsCustomer);
        f.customers.Open();
        f.representatives.Open();
        QCOMPARE(Column(f.representatives, "Name"), (QStringList{"Ann", "Bob"}));
        f.customers.Next();
        QCOMPARE(Column(f.representatives, "Name"), QStringList{"Cid"});
        f.customers.Next();
        QVERIFY(f.representatives.IsEmpty());
        const int opens = f.detailOpens;
        // Editing a field of the master is no move to another record.
        f.customers.Edit();
        f.customers.FieldByName("CompanyName")->SetAsString("Changed");
        f.customers.FieldByName("CustomerID")->SetAsString("C1");
        QCOMPARE(f.detailOpens, opens + 1); // once, when the edit began
        QVERIFY(f.representatives.IsEmpty());
        f.customers.Cancel();
        QCOMPARE(f.detailOpens, opens + 2);
        f.customers.Locate("CustomerID", "C2");
        QCOMPARE(Column(f.representatives, "Name"), QStringList{"Cid"});
        // A new master record has no key yet; posting it runs the detail again.
        f.customers.Insert();
        QVERIFY(f.representatives.IsEmpty());
        f.customers.FieldByName("CustomerID")->SetAsString("C1A");
        f.db.exec("INSERT INTO Representative (RecID, FK_Customer, Name) VALUES ('R9', 'C1A', 'Dee')");
        f.customers.Post();
        QCOMPARE(Column(f.representatives, "Name"), QStringList{"Dee"});
        // A closed master gives NULL; opening it runs the detail again.
        f.customers.Close();
        f.representatives.Close();
        f.representatives.Open();
        QVERIFY(f.representatives.IsEmpty());
        f.customers.Open();
        QCOMPARE(Column(f.representatives, "Name"), (QStringList{"Ann", "Bob"}));
    }

    // No master field is called ID, so Open fails with the field's name and the query stays
    // closed. Once bound by hand, the value is used instead, even after the master moves. Clearing
    // it makes the next master move raise.
    void boundParametersAreKeptAndMissingMasterFieldsRaise()
    {
        CustomersFixture f;
        f.representatives.SetSQL("Select * \r\nFrom Representative\r\nWhere :ID = FK_Customer");
        f.representatives.SetDataSource(&f.dsCustomer);
        f.customers.Open();
        QCOMPARE(CaughtMessage([&] { f.representatives.Open(); }), QString("Field 'ID' not found"));
        QVERIFY(!f.representatives.Active());
        f.representatives.ParamByName("ID")->SetAsString("C1");
        f.representatives.Open();
        QCOMPARE(f.representatives.RecordCount(), 2);
        f.customers.Last(); // runs again with its own value
        QCOMPARE(f.representatives.RecordCount(), 2);
        f.representatives.ParamByName("ID")->Clear();
        QCOMPARE(CaughtMessage([&] { f.customers.First(); }), QString("Field 'ID' not found"));
    }

    // RequestLive on one table whose query reads the key lets edits write to that table, and the
    // key field is found as RecID.
    void aLiveQueryWritesThroughItsTable()
    {
        CustomersFixture f;
        TQuery& reps = f.representatives;
        reps.SetSQL("Select * \r\nFrom Representative\r\nWhere :ID = FK_Customer");
        reps.SetDataSource(&f.dsCustomer);
        reps.SetRequestLive(true);
        reps.ParamByName("ID")->SetAsString("C1");
        f.customers.Open();
        reps.Open();
        QVERIFY(reps.CanModify());
        QCOMPARE(reps.KeyFields(), QString("RecID"));
        reps.Append();
        reps.FieldByName("RecID")->SetAsString("R5");
        reps.FieldByName("FK_Customer")->SetAsString("C1");
        reps.FieldByName("Name")->SetAsString("O'Neil");
        reps.Post();
        // After Post the new row sits at RecNo 2, behind R1 and R2.
        QCOMPARE(reps.RecNo(), 2);
        QCOMPARE(f.db.scalar("SELECT Name FROM Representative WHERE RecID = 'R5'").toString(),
                 QString("O'Neil"));
        // A field the new row never set reads back as empty text.
        QCOMPARE(f.db.scalar("SELECT Surname FROM Representative WHERE RecID = 'R5'").toString(),
                 QString(""));
        reps.Locate("Name", "Ann");
        reps.Edit();
        reps.FieldByName("Surname")->SetAsString("Smith");
        reps.Post();
        QCOMPARE(f.db.scalar("SELECT Surname FROM Representative WHERE RecID = 'R1'").toString(),
                 QString("Smith"));
        reps.Locate("RecID", "R2");
        reps.Delete();
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM Representative WHERE FK_Customer = 'C1'").toInt(), 2);
        QCOMPARE(Column(reps, "RecID"), (QStringList{"R1", "R5"}));
        reps.Insert();
        reps.FieldByName("RecID")->SetAsString("R3");
        // R3 already belongs to C2. Posting it again is refused with the table, the field and the
        // value named, and Cancel then drops the insert.
        QCOMPARE(CaughtMessage([&] { reps.Post(); }),
                 QString("Key violation: Representative already has a record with RecID 'R3'."));
        reps.Cancel();
        reps.Refresh();
        QCOMPARE(Column(reps, "RecID"), (QStringList{"R1", "R5"}));
    }

    // The query has no parameters and no data source, so it opens on C2's single row. Deleting
    // that row leaves the fields empty: Name is NULL, RecID reads "", and the bookmark is empty.
    void deletingTheLastRowLeavesNoValues()
    {
        CustomersFixture f;
        TQuery& reps = f.representatives;
        reps.SetSQL("SELECT RecID, Name FROM Representative WHERE FK_Customer = 'C2'");
        reps.SetRequestLive(true);
        reps.Open();
        QCOMPARE(reps.FieldByName("Name")->AsString(), QString("Cid"));
        reps.Delete();
        QVERIFY(reps.IsEmpty());
        QVERIFY(reps.FieldByName("Name")->IsNull());
        QCOMPARE(reps.FieldByName("RecID")->AsString(), QString(""));
        QVERIFY(reps.GetBookmark().isEmpty());
    }

    // Each case fails one condition of a live query: live mode not asked for, a join, no key
    // column, or a computed column.
    void otherQueriesAreReadOnly_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("live");
        QTest::newRow("not asked to be live") << "SELECT * FROM Representative" << false;
        QTest::newRow("a join") << "SELECT R.RecID, C.CompanyName FROM Representative R JOIN Customer C ON "
                                   "C.CustomerID = R.FK_Customer"
                                << true;
        QTest::newRow("without the key") << "SELECT Name FROM Representative" << true;
        QTest::newRow("computed") << "SELECT COUNT(*) AS N FROM Representative" << true;
    }
    void otherQueriesAreReadOnly()
    {
        QFETCH(QString, sql);
        QFETCH(bool, live);
        CustomersFixture f;
        TQuery query;
        query.SetDatabaseName(f.db.folder());
        query.SetSQL(sql);
        query.SetRequestLive(live);
        query.Open();
        QVERIFY(!query.CanModify());
        // The refused call leaves the query in dsBrowse rather than half in edit or insert.
        QCOMPARE(CaughtMessage([&] { query.Edit(); }), QString("Cannot modify a read-only dataset"));
        QCOMPARE(CaughtMessage([&] { query.Insert(); }), QString("Cannot modify a read-only dataset"));
        QCOMPARE(CaughtMessage([&] { query.Delete(); }), QString("Cannot modify a read-only dataset"));
        QCOMPARE(query.State(), TDataSetState::dsBrowse);
    }

    // Call 2 matches no customer, item or worker. Its joined columns are NULL, and || with NULL
    // gives NULL, so AsString reads "". Tabs and CRLF in the SQL are taken as spacing.
    void theCallsListJoinsEveryCall()
    {
        TestDatabase db;
        db.createTables({"Call", "Customer", "Item", "Worker"});
        db.exec("INSERT INTO Call (CallNr, CustomerID, WorkerNr, EquipmentSerialNr) VALUES ('1', 'C1', 'W1', "
                "'S1')");
        db.exec("INSERT INTO Call (CallNr, CustomerID) VALUES ('2', 'nobody')");
        db.exec("INSERT INTO Customer (CustomerID, CompanyName) VALUES ('C1', 'Acme')");
        db.exec(
            "INSERT INTO Item (SerialNr, Brand, Model, Description) VALUES ('S1', 'Bosch', 'X1', 'Drill')");
        db.exec("INSERT INTO Worker (WorkerNR, Name, Surname) VALUES ('W1', 'Jo', 'Doe')");
        TQuery query;
        query.SetDatabaseName(db.folder());
        query.SetSQL(
            "Select C.CallNr, Z.CompanyName, (I.Brand || ' ' || I.Model || ' ' || I.Description) AS Item,\t"
            "(W.Name || ' ' || W.Surname) AS Worker\r\nFROM Call C\r\n"
            "LEFT OUTER JOIN Customer Z ON (C.CustomerID = Z.CustomerID)\r\n"
            "LEFT OUTER JOIN Item I ON (C.EquipmentSerialNr = I.SerialNr)\r\n"
            "LEFT OUTER JOIN Worker W ON (C.WorkerNr = W.WorkerNR)\r\n");
        query.Open();
        QCOMPARE(Column(query, "Item"), (QStringList{"Bosch X1 Drill", ""}));
        QCOMPARE(Column(query, "Worker"), (QStringList{"Jo Doe", ""}));
        QCOMPARE(Column(query, "CompanyName"), (QStringList{"Acme", ""}));
        // The field size comes from the Customer table's column, not from the values read.
        QCOMPARE(query.FieldByName("CompanyName")->Size(), 40);
    }

    // A sort and a filter set before the first Open apply on it and survive Close. So the nine
    // rows give Busy 1, 4 and 7, shown in descending order.
    void closingAndReopeningKeepsTheSettings()
    {
        TestDatabase db;
        TQuery query;
        query.SetDatabaseName(db.folder());
        query.SetSQL(NumberedRows(9));
        query.SetFilter("Status='Busy'");
        query.SetFiltered(true);
        query.SetSortField("Nr", false);
        query.Open();
        query.Close();
        query.Open();
        QCOMPARE(query.SQLText(), NumberedRows(9));
        QCOMPARE(query.Filter(), QString("Status='Busy'"));
        QCOMPARE(Column(query, "Nr"), (QStringList{"7", "4", "1"}));
    }
};

// Builds the program's main, which runs every slot of TestDbQuery.
QTEST_MAIN(TestDbQuery)
#include "tst_db_query.moc"
