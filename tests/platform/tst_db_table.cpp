/*
 * A Qt Test suite for TTable, a dataset over one table of a test database folder. It covers
 * key-order navigation, the order and state of dataset events, insert, edit, post, cancel and
 * delete, key violations, Locate options, rows written by other statements, windowed reads,
 * bookmarks, persistent and dynamic fields, and filtering and sorting. Most slots build a
 * CallsFixture and compare a log that LogEvents fills with name/state entries. Data-driven slots
 * pair a _data slot that adds rows with a slot that reads them through QFETCH, and each slot
 * creates its own TestDatabase.
 */
#include "platform/db/DB.h"
#include "support/Caught.h"
#include "support/StatementLog.h"
#include "support/TestDatabase.h"

#include <QtTest>

namespace
{

// Gives the lowercase name used in the event log; a state outside the four listed falls through to
// an empty string.
QString StateName(TDataSetState state)
{
    switch (state)
    {
    case TDataSetState::dsInactive:
        return "inactive";
    case TDataSetState::dsBrowse:
        return "browse";
    case TDataSetState::dsEdit:
        return "edit";
    case TDataSetState::dsInsert:
        return "insert";
    }
    return {};
}

// Writes "Event/state" for every event of the dataset.
void LogEvents(TDataSet& dataSet, QStringList& log)
{
    // The outer lambda copies the event name into each inner handler, so every handler keeps its
    // own label. The state is read when the event fires, so "AfterOpen/browse" records the state
    // after the change, not before it.
    auto add = [&log](const QString& name)
    { return [&log, name](TDataSet* ds) { log << name + '/' + StateName(ds->State()); }; };
    // Plain assignment replaces any handler set before. A slot that wants its own handler for one
    // event sets it after calling LogEvents, as cancelFromInsideAfterInsert does with AfterInsert.
    dataSet.BeforeOpen = add("BeforeOpen");
    dataSet.AfterOpen = add("AfterOpen");
    dataSet.BeforeClose = add("BeforeClose");
    dataSet.AfterClose = add("AfterClose");
    dataSet.BeforeInsert = add("BeforeInsert");
    dataSet.OnNewRecord = add("OnNewRecord");
    dataSet.AfterInsert = add("AfterInsert");
    dataSet.BeforeEdit = add("BeforeEdit");
    dataSet.AfterEdit = add("AfterEdit");
    dataSet.BeforePost = add("BeforePost");
    dataSet.AfterPost = add("AfterPost");
    dataSet.BeforeCancel = add("BeforeCancel");
    dataSet.AfterCancel = add("AfterCancel");
    dataSet.BeforeDelete = add("BeforeDelete");
    dataSet.AfterDelete = add("AfterDelete");
    dataSet.BeforeScroll = add("BeforeScroll");
    dataSet.AfterScroll = add("AfterScroll");
}

// A Call table with five calls, written out of key order.
struct CallsFixture
{
    // Declared before table, so members are destroyed in reverse: the table goes first, then the
    // database it reads from.
    TestDatabase db;
    TTable table;

    CallsFixture()
    {
        db.createTables({"Call"});
        // The rows are written out of key order, so the navigation checks show that TTable orders
        // by CallNr rather than by insertion. In key order the table holds 000001 New C1, 000002
        // Busy C1, 000003 Complete C2, 000004 Complete C2 and 000005 New C3. Billed is true only
        // for the two Complete rows, which the boolean Locate cases rely on.
        const QList<QStringList> calls{{"000004", "Complete", "C2"},
                                       {"000001", "New", "C1"},
                                       {"000005", "New", "C3"},
                                       {"000002", "Busy", "C1"},
                                       {"000003", "Complete", "C2"}};
        for (const QStringList& call : calls)
            db.exec("INSERT INTO Call (CallNr, Status, CustomerID, Billed) VALUES (?, ?, ?, ?)",
                    {call[0], call[1], call[2], call[1] == "Complete"});
        // The database name is the folder. The ".DB" suffix on the table name is one of the
        // spellings that tableNamesInAnyLetterCase shows resolving to the same table.
        table.SetDatabaseName(db.folder());
        table.SetTableName("Call.DB");
        table.Open();
    }

    // Reads the current record; on a closed table this throws, as openAndCloseAreIdempotent
    // checks.
    QString callNr() const { return table.FieldByName("CallNr")->AsString(); }

    // Returns the CallNr of every visible record in the current filter and sort order. It leaves
    // the table at Eof, still standing on the last record, because Next at the end does not move.
    QStringList walk()
    {
        QStringList numbers;
        for (table.First(); !table.Eof(); table.Next())
            numbers << callNr();
        return numbers;
    }
};

} // namespace

class TestDbTable : public QObject
{
    Q_OBJECT

private slots:
    // Opening stands on the first record with Bof set. RecNo counts from zero, so five records
    // give 0 to 4.
    void navigatesInKeyOrder()
    {
        CallsFixture f;
        QVERIFY(f.table.Bof());
        QVERIFY(!f.table.Eof());
        QCOMPARE(f.callNr(), QString("000001"));
        QCOMPARE(f.walk(), (QStringList{"000001", "000002", "000003", "000004", "000005"}));
        QVERIFY(f.table.Eof());
        QCOMPARE(f.callNr(), QString("000005")); // Next at the end does not move
        f.table.Prior();
        QCOMPARE(f.callNr(), QString("000004"));
        QVERIFY(!f.table.Eof());
        // From 000004 (RecNo 3) a move of -10 can only go back 3 records. MoveBy returns the
        // distance actually moved, -3, and sets Bof.
        QCOMPARE(f.table.MoveBy(-10), -3);
        QVERIFY(f.table.Bof());
        QCOMPARE(f.callNr(), QString("000001"));
        f.table.Last();
        // Last sets Eof as well as moving, and RecNo 4 is the fifth record.
        QVERIFY(f.table.Eof());
        QCOMPARE(f.table.RecNo(), 4);
        f.table.SetRecNo(2);
        QCOMPARE(f.callNr(), QString("000003"));
        QCOMPARE(f.table.RecNo(), 2);
        QCOMPARE(f.table.RecordCount(), 5);
        // RowValues reads a row by its index, here index 3 = 000004, with column 0 being CallNr.
        QCOMPARE(f.table.RowValues(3).value(0).toString(), QString("000004"));
        QCOMPARE(f.callNr(), QString("000003")); // reading a row does not move
    }

    // On an empty table, IsEmpty holds both before and after Open. Bof and Eof are both set, RecNo
    // is -1, and a field reads as an empty string while also reporting IsNull.
    void anEmptyTable()
    {
        TestDatabase db;
        db.createTables({"Worker"});
        TTable table;
        table.SetDatabaseName(db.folder());
        // A lowercase name without an extension still finds the Worker table.
        table.SetTableName("worker");
        QVERIFY(table.IsEmpty()); // closed
        table.Open();
        QVERIFY(table.IsEmpty());
        QVERIFY(table.Eof() && table.Bof());
        QCOMPARE(table.RecordCount(), 0);
        QCOMPARE(table.RecNo(), -1);
        QCOMPARE(table.FieldByName("Surname")->AsString(), QString(""));
        QVERIFY(table.FieldByName("Surname")->IsNull());
        // Delete with no record throws rather than doing nothing.
        QCOMPARE(CaughtMessage([&] { table.Delete(); }),
                 QString("Cannot perform this operation on an empty dataset"));
        table.Edit(); // an empty dataset inserts instead
        QCOMPARE(table.State(), TDataSetState::dsInsert);
    }

    // The fixture has already opened the table before LogEvents attaches handlers. A second Open
    // and a second Close therefore fire nothing, and only the first Close is logged.
    void openAndCloseAreIdempotent()
    {
        CallsFixture f;
        QStringList log;
        LogEvents(f.table, log);
        f.table.Open();
        f.table.Close();
        f.table.Close();
        QCOMPARE(log, (QStringList{"BeforeClose/browse", "AfterClose/inactive"}));
        log.clear();
        f.table.Open();
        QCOMPARE(log, (QStringList{"BeforeOpen/inactive", "AfterOpen/browse"}));
        // The comma operator runs Close and then First inside one lambda. The error comes from
        // First, as does the field read on the next check.
        QCOMPARE(CaughtMessage([&] { f.table.Close(), f.table.First(); }),
                 QString("Cannot perform this operation on a closed dataset"));
        QCOMPARE(CaughtMessage([&] { f.table.FieldByName("CallNr")->AsString(); }),
                 QString("Cannot perform this operation on a closed dataset"));
    }

    // Closing while in insert state discards the pending record without BeforeCancel or
    // AfterCancel and without posting it. After reopening, the count is still 5 and Modified is
    // clear.
    void closingDropsAPendingRecordWithoutEvents()
    {
        CallsFixture f;
        f.table.Insert();
        f.table.FieldByName("CallNr")->SetAsString("000099");
        QStringList log;
        LogEvents(f.table, log);
        f.table.Close();
        QCOMPARE(log, (QStringList{"BeforeClose/insert", "AfterClose/inactive"}));
        f.table.Open();
        QCOMPARE(f.table.RecordCount(), 5);
        QVERIFY(!f.table.Modified());
    }

    void eventsComeInOrder_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("events");
        // Insert and Append fire the same sequence. BeforeInsert and BeforeScroll still see
        // browse; from OnNewRecord on, the state is insert.
        const QStringList insert{"BeforeInsert/browse", "BeforeScroll/browse", "OnNewRecord/insert",
                                 "AfterInsert/insert", "AfterScroll/insert"};
        QTest::newRow("insert, post")
            << "insert post" << insert + QStringList{"BeforePost/insert", "AfterPost/browse"};
        QTest::newRow("append, cancel")
            << "append cancel" << insert + QStringList{"BeforeCancel/insert", "AfterCancel/browse"};
        QTest::newRow("edit, post") << "edit post"
                                    << QStringList{"BeforeEdit/browse", "AfterEdit/edit", "BeforePost/edit",
                                                   "AfterPost/browse"};
        QTest::newRow("edit, cancel")
            << "edit cancel"
            << QStringList{"BeforeEdit/browse", "AfterEdit/edit", "BeforeCancel/edit", "AfterCancel/browse"};
        // Delete is bracketed by scroll events, and the state stays browse throughout.
        QTest::newRow("delete") << "delete"
                                << QStringList{"BeforeDelete/browse", "BeforeScroll/browse",
                                               "AfterDelete/browse", "AfterScroll/browse"};
        QTest::newRow("next") << "next" << QStringList{"BeforeScroll/browse", "AfterScroll/browse"};
        // Next on a modified edit posts first, so the post events come before the scroll events.
        QTest::newRow("modified edit posts on navigation")
            << "edit next" << QStringList{"BeforeEdit/browse", "AfterEdit/edit",      "BeforePost/edit",
                                          "AfterPost/browse",  "BeforeScroll/browse", "AfterScroll/browse"};
        // From 000001, a Locate that finds 000003 moves the cursor and fires scroll events. A
        // Locate that finds nothing fires no events at all.
        QTest::newRow("a found locate scrolls")
            << "locate" << QStringList{"BeforeScroll/browse", "AfterScroll/browse"};
        QTest::newRow("a missed locate does not") << "miss" << QStringList{};
    }
    void eventsComeInOrder()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, events);
        CallsFixture f;
        QStringList log;
        LogEvents(f.table, log);
        if (action == "insert post" || action == "append cancel")
        {
            // Both calls return nothing, and the conditional is used only to pick which one runs.
            action == "insert post" ? f.table.Insert() : f.table.Append();
            f.table.FieldByName("CallNr")->SetAsString("000010");
            action == "insert post" ? f.table.Post() : f.table.Cancel();
        }
        else if (action.startsWith("edit"))
        {
            f.table.Edit();
            f.table.FieldByName("Status")->SetAsString("Busy");
            if (action == "edit post")
                f.table.Post();
            else if (action == "edit cancel")
                f.table.Cancel();
            else
                f.table.Next();
        }
        else if (action == "delete")
            f.table.Delete();
        else if (action == "next")
            f.table.Next();
        else
            f.table.Locate("CallNr", action == "locate" ? "000003" : "nothing");
        QCOMPARE(log, events);
    }

    // BeforeCancel still sees the edited value, "Pending". After Cancel the field shows the stored
    // "New" again, and the database row for 000001 never changed.
    void cancelBeforeCancelSeesTheValues()
    {
        CallsFixture f;
        QString seen;
        f.table.BeforeCancel = [&](TDataSet* ds) { seen = ds->FieldByName("Status")->AsString(); };
        f.table.Edit();
        f.table.FieldByName("Status")->SetAsString("Pending");
        f.table.Cancel();
        QCOMPARE(seen, QString("Pending"));
        QCOMPARE(f.table.FieldByName("Status")->AsString(), QString("New"));
        QCOMPARE(f.db.scalar("SELECT Status FROM Call WHERE CallNr = '000001'").toString(), QString("New"));
    }

    void cancelFromInsideAfterInsert()
    {
        CallsFixture f;
        // Moves to 000002 so the test can show that the insert unwinds to that record rather than
        // to the first one.
        f.table.Next();
        QStringList log;
        LogEvents(f.table, log);
        // Replaces the logging AfterInsert, which is why this entry has no "/state" suffix.
        f.table.AfterInsert = [&](TDataSet* ds)
        {
            log << "AfterInsert";
            ds->Cancel();
        };
        f.table.Insert();
        // Cancel inside AfterInsert runs its events within the Insert call. AfterScroll fires
        // last, already in browse, and the table is left on 000002 with no record added.
        QCOMPARE(f.table.State(), TDataSetState::dsBrowse);
        QCOMPARE(log, (QStringList{"BeforeInsert/browse", "BeforeScroll/browse", "OnNewRecord/insert",
                                   "AfterInsert", "BeforeCancel/insert", "AfterCancel/browse",
                                   "AfterScroll/browse"}));
        QCOMPARE(f.callNr(), QString("000002")); // back on the record it was on
        QCOMPARE(f.table.RecordCount(), 5);
    }

    void anExceptionInAHandlerReachesTheCaller_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<TDataSetState>("stateAfter");
        // A BeforePost failure keeps the insert open so the values can be corrected. Failures in
        // AfterInsert or OnNewRecord drop the new record, and a failing BeforeInsert never leaves
        // browse.
        QTest::newRow("BeforePost keeps the insert") << "BeforePost" << TDataSetState::dsInsert;
        QTest::newRow("AfterInsert drops the new record") << "AfterInsert" << TDataSetState::dsBrowse;
        QTest::newRow("OnNewRecord drops the new record") << "OnNewRecord" << TDataSetState::dsBrowse;
        QTest::newRow("BeforeInsert refuses") << "BeforeInsert" << TDataSetState::dsBrowse;
    }
    void anExceptionInAHandlerReachesTheCaller()
    {
        QFETCH(QString, handler);
        QFETCH(TDataSetState, stateAfter);
        CallsFixture f;
        // CaughtMessage returns the message of what the lambda throws, so these checks compare
        // only the text "refused".
        auto fail = [](TDataSet*) { throw Exception("refused"); };
        if (handler == "BeforePost")
            f.table.BeforePost = fail;
        else if (handler == "AfterInsert")
            f.table.AfterInsert = fail;
        else if (handler == "OnNewRecord")
            f.table.OnNewRecord = fail;
        else
            f.table.BeforeInsert = fail;
        QCOMPARE(CaughtMessage(
                     [&]
                     {
                         // The throw stops the lambda at the failing step. For the three
                         // insert-side handlers, SetAsString and Post never run.
                         f.table.Insert();
                         f.table.FieldByName("CallNr")->SetAsString("000010");
                         f.table.Post();
                     }),
                 QString("refused"));
        QCOMPARE(f.table.State(), stateAfter);
        // Cancel here either discards the kept insert or, in browse, leaves the table as it is. In
        // every case the table still has 5 rows.
        f.table.Cancel();
        QCOMPARE(f.table.RecordCount(), 5);
    }

    // The insert starts at the last record, but Post places "000002A" at its key position between
    // 000002 and 000003. Here it gets RecNo 2, and the cursor follows the posted record.
    void postStandsOnThePostedRecordInKeyOrder()
    {
        CallsFixture f;
        f.table.Last();
        f.table.Insert();
        f.table.FieldByName("CallNr")->SetAsString("000002A");
        f.table.FieldByName("Status")->SetAsString("New");
        QVERIFY(f.table.Modified());
        f.table.Post();
        QVERIFY(!f.table.Modified());
        QCOMPARE(f.callNr(), QString("000002A"));
        QCOMPARE(f.table.RecNo(), 2);
        f.table.Next();
        QCOMPARE(f.callNr(), QString("000003"));
        QCOMPARE(f.table.RecordCount(), 6);
    }

    // Changing the key of 000001 to 000009 moves the record to the end. The cursor stays on it,
    // and the old key can no longer be found.
    void editingTheKeyMovesTheRecord()
    {
        CallsFixture f;
        f.table.Edit();
        f.table.FieldByName("CallNr")->SetAsString("000009");
        f.table.Post();
        QCOMPARE(f.callNr(), QString("000009"));
        QVERIFY(!f.table.Locate("CallNr", "000001"));
        QCOMPARE(f.walk(), (QStringList{"000002", "000003", "000004", "000005", "000009"}));
    }

    // A duplicate key throws a message naming the table, the field and the value. The state stays
    // insert or edit, so the key can be changed and posted again, as the switch to 000006 shows.
    void aDuplicateKeyIsAKeyViolation()
    {
        CallsFixture f;
        f.table.Insert();
        f.table.FieldByName("CallNr")->SetAsString("000003");
        QCOMPARE(CaughtMessage([&] { f.table.Post(); }),
                 QString("Key violation: Call already has a record with CallNr '000003'."));
        QCOMPARE(f.table.State(), TDataSetState::dsInsert);
        f.table.FieldByName("CallNr")->SetAsString("000006");
        f.table.Post();
        f.table.Edit();
        f.table.FieldByName("CallNr")->SetAsString("000001");
        QCOMPARE(CaughtMessage([&] { f.table.Post(); }),
                 QString("Key violation: Call already has a record with CallNr '000001'."));
        QCOMPARE(f.table.State(), TDataSetState::dsEdit);
    }

    // Deleting 000003 moves to the next record, 000004, with Eof clear. Deleting the last record,
    // 000005, moves to the new last, 000004, and sets Eof.
    void deleteMovesToTheNextElseTheNewLast()
    {
        CallsFixture f;
        f.table.Locate("CallNr", "000003");
        f.table.Delete();
        QCOMPARE(f.callNr(), QString("000004"));
        QVERIFY(!f.table.Eof());
        f.table.Last();
        f.table.Delete();
        QCOMPARE(f.callNr(), QString("000004"));
        QVERIFY(f.table.Eof());
        QCOMPARE(f.walk(), (QStringList{"000001", "000002", "000004"}));
        // A loop that deletes as it goes ends.
        for (f.table.First(); !f.table.Eof();)
            f.table.Delete();
        QVERIFY(f.table.IsEmpty());
    }

    void locate_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariant>("values");
        // Holds TLocateOptions flags as an int so the column can carry a flag combination.
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("found"); // empty: not found
        QTest::newRow("exact") << "CallNr" << QVariant("000004") << 0 << "000004";
        QTest::newRow("exact is case-sensitive") << "Status" << QVariant("complete") << 0 << "";
        QTest::newRow("exact is not partial") << "Status" << QVariant("Comp") << 0 << "";
        // Both the field name and the value ignore case here. The first Complete in key order is
        // 000003, even though 000004 was written first.
        QTest::newRow("case-insensitive")
            << "status" << QVariant("COMPLETE") << int(loCaseInsensitive) << "000003";
        QTest::newRow("partial") << "Status" << QVariant("Comp") << int(loPartialKey) << "000003";
        QTest::newRow("partial is case-sensitive") << "Status" << QVariant("comp") << int(loPartialKey) << "";
        // With both options, "bU" finds Busy, which is 000002.
        QTest::newRow("partial, case-insensitive")
            << "Status" << QVariant("bU") << int(loPartialKey | loCaseInsensitive) << "000002";
        // Several fields are separated by ';' and take a QVariantList with one value per field. C2
        // with Complete matches 000003 first.
        QTest::newRow("two fields") << "CustomerID;Status" << QVariant(QVariantList{"C2", "Complete"}) << 0
                                    << "000003";
        QTest::newRow("two fields, no row has both")
            << "CustomerID;Status" << QVariant(QVariantList{"C1", "Complete"}) << 0 << "";
        QTest::newRow("boolean by value") << "Billed" << QVariant(true) << 0 << "000003";
        // Billed can be matched by a bool or by its text form; "False" finds the first unbilled
        // record, 000001.
        QTest::newRow("boolean by text") << "Billed" << QVariant("False") << 0 << "000001";
        // No fixture row sets WorkerNr, so an empty string matches the NULL on the first record in
        // key order.
        QTest::newRow("empty finds NULL") << "WorkerNr" << QVariant("") << 0 << "000001";
        QTest::newRow("no match") << "CallNr" << QVariant("999999") << 0 << "";
    }
    void locate()
    {
        QFETCH(QString, fields);
        QFETCH(QVariant, values);
        QFETCH(int, options);
        QFETCH(QString, found);
        CallsFixture f;
        // Starting at Last makes a found match a visible move, and shows that the search does not
        // begin at the current record. A miss leaves the cursor on 000005 with Eof still set from
        // Last, while a hit clears Eof.
        f.table.Last();
        const bool result = f.table.Locate(fields, values, TLocateOptions::fromInt(options));
        QCOMPARE(result, !found.isEmpty());
        QCOMPARE(f.callNr(), found.isEmpty() ? QString("000005") : found);
        QCOMPARE(f.table.Eof(), found.isEmpty());
    }

    void locateChecksItsArguments()
    {
        CallsFixture f;
        // An unknown field name throws, and so do two field names given with a single value
        // instead of a list.
        QCOMPARE(CaughtMessage([&] { f.table.Locate("Nothing", "x"); }),
                 QString("Field 'Nothing' not found"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, f.table.Locate("CallNr;Status", "x"));
        f.table.Close();
        QCOMPARE(CaughtMessage([&] { f.table.Locate("CallNr", "000001"); }),
                 QString("Cannot perform this operation on a closed dataset"));
    }

    // Rows that other statements wrote after Open show up on the next move. Here that covers the
    // inserted 000002B, the row count of 6 and the updated Status.
    void seesRowsThatStatementsWroteSinceItOpened()
    {
        CallsFixture f;
        f.table.Locate("CallNr", "000002");
        f.db.exec("INSERT INTO Call (CallNr, Status) VALUES ('000002B', 'New')");
        f.db.exec("UPDATE Call SET Status = 'Pending' WHERE CallNr = '000003'");
        f.table.Next();
        QCOMPARE(f.callNr(), QString("000002B"));
        QCOMPARE(f.table.RecordCount(), 6);
        f.table.Next();
        QCOMPARE(f.table.FieldByName("Status")->AsString(), QString("Pending"));
        QVERIFY(f.table.Locate("Status", "Pending"));
        // This removes 000005, so Last lands on 000004.
        f.db.exec("DELETE FROM Call WHERE CallNr > '000004'");
        f.table.Last();
        QCOMPARE(f.callNr(), QString("000004"));
        // An edit starts from what the table holds now.
        f.db.exec("UPDATE Call SET Status = 'Awaiting Parts' WHERE CallNr = '000004'");
        // Edit reads the row again, so it starts from "Awaiting Parts" and not from the value read
        // earlier.
        f.table.Edit();
        QCOMPARE(f.table.FieldByName("Status")->AsString(), QString("Awaiting Parts"));
    }

    // A walk with Next reads the rows after the current one ahead; what a statement writes meanwhile still
    // shows at the next step.
    void aWalkSeesWritesToTheRowsItReadAhead_data()
    {
        QTest::addColumn<QString>("sql");
        // With nothing written, the remaining walk is 000004/Complete and then 000005/New. The
        // other cases change that list in place.
        QTest::addColumn<QStringList>("rest"); // the walk on from 000003: number/status
        QTest::newRow("nothing written") << "" << QStringList{"000004/Complete", "000005/New"};
        QTest::newRow("a row inserted ahead")
            << "INSERT INTO Call (CallNr, Status) VALUES ('000003B', 'Busy')"
            << QStringList{"000003B/Busy", "000004/Complete", "000005/New"};
        QTest::newRow("the next row deleted")
            << "DELETE FROM Call WHERE CallNr = '000004'" << QStringList{"000005/New"};
        QTest::newRow("the next row changed") << "UPDATE Call SET Status = 'Pending' WHERE CallNr = '000004'"
                                              << QStringList{"000004/Pending", "000005/New"};
        QTest::newRow("every later row deleted")
            << "DELETE FROM Call WHERE CallNr > '000003'" << QStringList{};
    }
    void aWalkSeesWritesToTheRowsItReadAhead()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, rest);
        CallsFixture f;
        // First followed by two Next calls stands on 000003. The cursor is placed before the
        // statement runs, so the later rows may already have been read ahead.
        f.table.First();
        f.table.Next();
        f.table.Next();
        QCOMPARE(f.callNr(), QString("000003"));
        if (!sql.isEmpty())
            f.db.exec(sql);
        QStringList walked;
        // When every later row is deleted, the first Next already reaches Eof and nothing is
        // collected.
        for (f.table.Next(); !f.table.Eof(); f.table.Next())
            walked << f.callNr() + '/' + f.table.FieldByName("Status")->AsString();
        QCOMPARE(walked, rest);
    }

    // A table walked from end to end is read in windows of rows, not with a statement a row.
    void aWalkReadsManyRowsAStatement()
    {
        CallsFixture f;
        // Adds 1000 rows whose CallNr is '1' followed by i padded to five digits. For example, i =
        // 7 gives "100007" and i = 1000 gives "101000", all sorting after 000005, for 1005 rows in
        // total.
        f.db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                  "INSERT INTO Call (CallNr, Status) SELECT printf('1%05d', i), 'New' FROM n");
        // Records the statements run on the table's session while the walk takes place. The limit
        // of 20 statements for 1005 rows shows the walk reads in windows; on failure the
        // statements are printed.
        const StatementLog log(f.table.Session());
        QCOMPARE(f.walk().size(), 1005);
        QVERIFY2(log.statements.size() <= 20, qPrintable(log.statements.join('\n')));
    }

    // Refresh keeps the current record and shows its new values. If the record was deleted,
    // Refresh moves to the next key (000003 goes to 000004), or to the new last record when the
    // last one is gone.
    void refreshKeepsTheRecordElseItsNeighbour()
    {
        CallsFixture f;
        f.table.Locate("CallNr", "000003");
        f.db.exec("UPDATE Call SET Status = 'Pending' WHERE CallNr = '000003'");
        f.table.Refresh();
        QCOMPARE(f.callNr(), QString("000003"));
        QCOMPARE(f.table.FieldByName("Status")->AsString(), QString("Pending"));
        f.db.exec("DELETE FROM Call WHERE CallNr = '000003'");
        f.table.Refresh();
        QCOMPARE(f.callNr(), QString("000004"));
        f.table.Last();
        f.db.exec("DELETE FROM Call WHERE CallNr = '000005'");
        f.table.Refresh();
        QCOMPARE(f.callNr(), QString("000004"));
        // After every row is deleted, Refresh leaves the table empty and at Eof.
        f.db.exec("DELETE FROM Call");
        f.table.Refresh();
        QVERIFY(f.table.IsEmpty());
        QVERIFY(f.table.Eof());
    }

    void bookmarksSurviveAReopen()
    {
        CallsFixture f;
        f.table.Locate("CallNr", "000004");
        const TBookmark mark = f.table.GetBookmark();
        // A bookmark compares equal to a TBookmark holding the key value, which is why it still
        // works after Close and Open.
        QCOMPARE(mark, TBookmark{QString("000004")});
        f.table.Close();
        f.table.Open();
        QCOMPARE(f.callNr(), QString("000001"));
        QVERIFY(f.table.GotoBookmark(mark));
        QCOMPARE(f.callNr(), QString("000004"));
        f.db.exec("DELETE FROM Call WHERE CallNr = '000004'");
        f.table.First();
        // Once the row is deleted, GotoBookmark returns false and leaves the cursor where it was
        // (000001). A default bookmark also fails.
        QVERIFY(!f.table.GotoBookmark(mark));
        QCOMPARE(f.callNr(), QString("000001"));
        QVERIFY(!f.table.GotoBookmark({}));
    }

    // EmptyTable on an open table clears it and leaves Eof set. On a closed table it still deletes
    // every row in the database, including the one inserted by a statement.
    void emptyTableWorksOpenOrClosed()
    {
        CallsFixture f;
        f.table.EmptyTable();
        QVERIFY(f.table.IsEmpty());
        QVERIFY(f.table.Eof());
        f.db.exec("INSERT INTO Call (CallNr) VALUES ('1')");
        f.table.Close();
        f.table.EmptyTable();
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM Call").toInt(), 0);
    }

    void tableNamesInAnyLetterCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bare") << "Call";
        QTest::newRow("upper with extension") << "CALL.DB";
        QTest::newRow("lower with extension") << "call.db";
        QTest::newRow("mixed") << "Call.DB";
    }
    void tableNamesInAnyLetterCase()
    {
        QFETCH(QString, name);
        CallsFixture f;
        // A second TTable on the same folder opens the same Call table for every spelling, and
        // EmptyTable through it clears the rows for the fixture too.
        TTable other;
        other.SetDatabaseName(f.db.folder());
        other.SetTableName(name);
        other.Open();
        QCOMPARE(other.RecordCount(), 5);
        QCOMPARE(other.Fields().first()->FieldName(), QString("CallNr"));
        other.Close();
        other.EmptyTable();
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM Call").toInt(), 0);
    }

    void persistentFieldsKeepTheirObjectAndSize()
    {
        TestDatabase db;
        db.createTables({"Customer"});
        TTable customers;
        customers.SetDatabaseName(db.folder());
        customers.SetTableName("Customer.DB");
        // AddField before Open defines persistent fields. After Open, FieldCount is 3, so only
        // these fields appear even though Customer also has LastName and FirstName.
        TField* id = customers.AddField("CustomerID", TFieldType::ftString, 20);
        TField* email = customers.AddField("Email", TFieldType::ftString, 40);
        email->SetDisplayWidth(50);
        // ftUnknown takes its type and size from the column: ftString with 255.
        TField* notes = customers.AddField("Notes", TFieldType::ftUnknown);
        customers.Open();
        QCOMPARE(customers.FieldCount(), 3);
        QCOMPARE(notes->DataType(), TFieldType::ftString);
        QCOMPARE(notes->Size(), 255); // taken from the column
        customers.Append();
        id->SetAsString("C1");
        // The field size of 40 truncates the 45-character value on Post, and the stored length is
        // 40.
        email->SetAsString(QString(45, 'e'));
        customers.Post();
        QCOMPARE(db.scalar("SELECT length(Email) FROM Customer").toInt(), 40);
        customers.Close();
        customers.Open();
        // After reopening, the same TField objects are returned, a case-insensitive name finds
        // them, and size and display width are kept.
        QCOMPARE(customers.FieldByName("email"), email);
        QCOMPARE(email->Size(), 40);
        QCOMPARE(email->DisplayWidth(), 50);
        QCOMPARE(email->AsString(), QString(40, 'e'));
    }

    // The message names the file that lacks the column, so a foreign or outdated file can be found.
    void aPersistentFieldWithoutAColumnFailsTheOpen_data()
    {
        QTest::addColumn<QString>("create");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::newRow("a column the table never had") << ""
                                                      << "Item"
                                                      << "Colour";
        QTest::newRow("a worker file from another program")
            << "CREATE TABLE Worker (ID INTEGER, FullName CHAR(40), PRIMARY KEY (ID))"
            << "Worker"
            << "WorkerNR";
    }
    // Open fails when a persistent field has no column in the table. The table stays inactive, and
    // the message joins the folder, the table name and ".db" as given.
    void aPersistentFieldWithoutAColumnFailsTheOpen()
    {
        QFETCH(QString, create);
        QFETCH(QString, table);
        QFETCH(QString, field);
        TestDatabase db;
        if (create.isEmpty())
            db.createTables({table});
        else
            db.exec(create);
        TTable items;
        items.SetDatabaseName(db.folder());
        items.SetTableName(table);
        items.AddField(field, TFieldType::ftString, 10);
        QCOMPARE(CaughtMessage([&] { items.Open(); }),
                 QString("Field '%1' not found in the table file '%2%3.db'.").arg(field, db.folder(), table));
        QVERIFY(!items.Active());
    }

    // Fields created from the columns can be looked up case-insensitively, report the column's own
    // spelling and size (Status is 20), and remain the same objects after reopening. Call has 18
    // columns.
    void dynamicFieldsKeepTheirObjectsAcrossAReopen()
    {
        CallsFixture f;
        TField* status = f.table.FieldByName("STATUS");
        QCOMPARE(status->FieldName(), QString("Status"));
        QCOMPARE(status->Size(), 20);
        f.table.Close();
        f.table.Open();
        QCOMPARE(f.table.FieldByName("Status"), status);
        QCOMPARE(f.table.FieldCount(), 18);
    }

    // An empty string is stored as '' rather than NULL. FirstName, which was never set, is also
    // stored as ''.
    void emptyTextIsStoredAsEmpty()
    {
        TestDatabase db;
        db.createTables({"Customer"});
        TTable customers;
        customers.SetDatabaseName(db.folder());
        customers.SetTableName("Customer");
        customers.Open();
        customers.Insert();
        customers.FieldByName("CustomerID")->SetAsString("C1");
        customers.FieldByName("LastName")->SetAsString("");
        customers.Post();
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM Customer WHERE LastName = '' AND FirstName = ''").toInt(),
                 1);
        // A NULL written by a statement reads back as IsNull, yet AsString gives an empty string.
        db.exec("UPDATE Customer SET FirstName = NULL");
        customers.Refresh();
        QVERIFY(customers.FieldByName("FirstName")->IsNull());
        QCOMPARE(customers.FieldByName("FirstName")->AsString(), QString(""));
    }

    void filterAndSortOnATable()
    {
        CallsFixture f;
        f.table.Locate("CallNr", "000004");
        // Filtering out the current record (000004) moves to the first visible record with Bof
        // set. RecordCount then counts only visible rows, and Locate cannot find a hidden row.
        f.table.SetFilter("Status<>'Complete'");
        f.table.SetFiltered(true);
        QCOMPARE(f.callNr(), QString("000001"));
        QVERIFY(f.table.Bof());
        QCOMPARE(f.walk(), (QStringList{"000001", "000002", "000005"}));
        QCOMPARE(f.table.RecordCount(), 3);
        QVERIFY(!f.table.Locate("CallNr", "000004"));
        f.table.SetFiltered(false);
        f.table.Locate("CallNr", "000003");
        f.db.exec("UPDATE Call SET Status = NULL WHERE CallNr = '000001'");
        // SetSortField keeps the current record, which is 000003 at position 2 in descending
        // order. Descending gives New (000005), Complete (000004, 000003), Busy (000002) and NULL
        // (000001).
        f.table.SetSortField("Status", false);
        QCOMPARE(f.callNr(), QString("000003")); // the record stays current
        QCOMPARE(f.table.RecNo(), 2);
        // Descending; equal statuses in descending key order, NULL last.
        QCOMPARE(f.walk(), (QStringList{"000005", "000004", "000003", "000002", "000001"}));
        // The walk ended at Eof on 000001, so Prior moves to 000002.
        f.table.Prior();
        QCOMPARE(f.callNr(), QString("000002"));
        // Ascending puts NULL first and breaks ties in ascending key order: 000001, 000002,
        // 000003, 000004, 000005.
        f.table.SetSortField("Status", true);
        QCOMPARE(f.walk(), (QStringList{"000001", "000002", "000003", "000004", "000005"}));
        f.table.Last();
        f.table.Prior();
        QCOMPARE(f.callNr(), QString("000004"));
        f.table.First();
        QCOMPARE(f.table.MoveBy(1), 1);
        QCOMPARE(f.callNr(), QString("000002"));
        QCOMPARE(f.table.RecNo(), 1);
    }

    // Sorted by its key, a table reads that order from the key's own index, either way round, and keeps
    // its record: the key named a second time as the tie-breaker would make the engine sort every row in
    // a temporary tree.
    void aSortByTheKeyReadsTheKeysIndex_data()
    {
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("order");
        // 000002 is index 1 ascending and index 3 descending.
        QTest::addColumn<int>("recNo"); // of the record kept, 000002
        QTest::newRow("ascending") << true << QStringList{"000001", "000002", "000003", "000004", "000005"}
                                   << 1;
        QTest::newRow("descending") << false << QStringList{"000005", "000004", "000003", "000002", "000001"}
                                    << 3;
    }
    void aSortByTheKeyReadsTheKeysIndex()
    {
        QFETCH(bool, ascending);
        QFETCH(QStringList, order);
        QFETCH(int, recNo);
        CallsFixture f;
        QVERIFY(f.table.Locate("CallNr", "000002"));
        {
            // The log covers only the sort change and First. An empty list from sortedInTempTrees
            // means no statement in that span sorted rows in a temporary tree.
            const StatementLog log(f.table.Session());
            f.table.SetSortField("CallNr", ascending);
            QCOMPARE(f.callNr(), QString("000002"));
            QCOMPARE(f.table.RecNo(), recNo);
            f.table.First();
            QCOMPARE(log.sortedInTempTrees(f.table.Session()), QStringList());
        }
        QCOMPARE(f.walk(), order);
        f.table.Last();
        f.table.Prior();
        // Last followed by Prior lands on the fourth record in the chosen order.
        QCOMPARE(f.callNr(), order.value(3));
    }

    void aRefusedFilterLeavesTheOneBefore_data()
    {
        QTest::addColumn<bool>("query");
        QTest::addColumn<bool>("setFiltered"); // the bad filter is switched on, rather than replacing one
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("message");
        // The first term is valid and the second names a missing field, so the error comes from
        // the field lookup.
        const QString unknownField = "Status='Complete' and Colour='Red'";
        // Refused as an expression, with the whole text repeated in the message.
        const QString notAFilter = "Status='Complete' or Status='New'";
        for (const bool query : {false, true})
        {
            const char* kind = query ? "query" : "table";
            QTest::addRow("%s, unknown field after a good term", kind)
                << query << false << unknownField << "Field 'Colour' not found";
            QTest::addRow("%s, bad expression", kind)
                << query << false << notAFilter << "Invalid filter expression: " + notAFilter;
            QTest::addRow("%s, switched on with an unknown field", kind)
                << query << true << unknownField << "Field 'Colour' not found";
        }
    }
    void aRefusedFilterLeavesTheOneBefore()
    {
        QFETCH(bool, query);
        QFETCH(bool, setFiltered);
        QFETCH(QString, filter);
        QFETCH(QString, message);
        CallsFixture f;
        TQuery calls;
        calls.SetDatabaseName(f.db.folder());
        calls.SetSQL("SELECT CallNr, Status FROM Call ORDER BY CallNr");
        // The cast gives both branches of the conditional the base type, so the same checks run on
        // the TQuery and on the table.
        TDataSet& dataSet = query ? static_cast<TDataSet&>(calls) : f.table;
        dataSet.Open();
        // In the replace cases a working filter, Status='Busy', is active first. In the switch-on
        // cases the bad text is stored while filtering is off, so the error comes from
        // SetFiltered(true).
        const QString before = setFiltered ? QString() : "Status='Busy'";
        if (!setFiltered)
        {
            dataSet.SetFilter(before);
            dataSet.SetFiltered(true);
        }
        else
            dataSet.SetFilter(filter);

        QCOMPARE(CaughtMessage([&] { setFiltered ? dataSet.SetFiltered(true) : dataSet.SetFilter(filter); }),
                 message);

        // After the refusal, the earlier filter stays active (only 000002), or filtering stays off
        // with the bad text kept and all five rows shown. The dataset stays open either way.
        QCOMPARE(dataSet.Filtered(), !setFiltered);
        QCOMPARE(dataSet.Filter(), setFiltered ? filter : before);
        QVERIFY(dataSet.Active());
        const QStringList shown = setFiltered ? QStringList{"000001", "000002", "000003", "000004", "000005"}
                                              : QStringList{"000002"};
        QCOMPARE(dataSet.RecordCount(), int(shown.size()));
        QStringList numbers;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            numbers << dataSet.FieldByName("CallNr")->AsString();
        QCOMPARE(numbers, shown);
    }
};

// QTEST_MAIN provides main and runs every private slot. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestDbTable)
#include "tst_db_table.moc"
