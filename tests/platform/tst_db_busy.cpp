#include "platform/db/DB.h"
#include "platform/ui/Application.h"
#include "support/Caught.h"
#include "support/OtherProgramLock.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <thread>

// A table file that another program holds locked: the failure names that file, and only that one, and
// what the user typed while the program waited for it is kept.
class TestDbBusy : public QObject
{
    Q_OBJECT

private slots:
    void init() { TDatabaseSession::SetLockWait(200); }
    void cleanup() { TDatabaseSession::SetLockWait(m_lockWait); }

    void onlyTheLockedFilesAreNamed_data()
    {
        QTest::addColumn<QString>("lockedTable");
        QTest::addColumn<QString>("lock");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("inTransaction");
        // Whether the session then knows the file held, so that nothing waits for it again until it is free.
        QTest::addColumn<bool>("held");

        const QString search = "SELECT C.CallNr, U.CompanyName, I.Description, W.WorkerNr FROM Call C LEFT "
                               "JOIN Customer U ON U.CustomerID = C.CustomerID "
                               "LEFT JOIN Item I ON I.SerialNr = C.EquipmentSerialNr "
                               "LEFT JOIN Worker W ON W.WorkerNr = C.WorkerNr WHERE C.CallNr LIKE '0077%'";
        QTest::newRow("a search over four tables, one written by another program")
            << "Call"
            << "BEGIN EXCLUSIVE" << search << false << true;
        QTest::newRow("a read of two tables, the second one locked")
            << "Item"
            << "BEGIN EXCLUSIVE"
            << "SELECT C.CallNr, I.Description FROM Call C LEFT JOIN Item I ON I.SerialNr = "
               "C.EquipmentSerialNr"
            << false << true;
        QTest::newRow("a write blocked by another writer")
            << "Item"
            << "BEGIN IMMEDIATE"
            << "UPDATE Item SET Description = 'x' WHERE Owner IN (SELECT CustomerID FROM Customer)" << false
            << false;
        QTest::newRow("a commit held up by another reader")
            << "Customer"
            << "SELECT * FROM Customer"
            << "UPDATE Customer SET CompanyName = 'x' WHERE CustomerID IN (SELECT CustomerID FROM Call)"
            << true << false;
    }

    void onlyTheLockedFilesAreNamed()
    {
        QFETCH(QString, lockedTable);
        QFETCH(QString, lock);
        QFETCH(QString, statement);
        QFETCH(bool, inTransaction);
        QFETCH(bool, held);
        TestDatabase db;
        db.createTables({"Call", "Customer", "Item", "Worker"});
        db.exec("INSERT INTO Customer (CustomerID) VALUES ('C1')");
        db.exec("INSERT INTO Call (CallNr, CustomerID) VALUES ('0077', 'C1')");
        db.exec("INSERT INTO Item (SerialNr, Owner) VALUES ('S1', 'C1')");
        // The program has read every table before: their layouts are known, no lock is needed to prepare.
        db.scalar("SELECT COUNT(*) FROM Call, Customer, Item, Worker");
        const QString file = db.folder() + lockedTable + ".db";
        OtherProgramLock other(file, lock);
        QVERIFY(other.Held());

        const QString message = CaughtMessage(
            [&]
            {
                if (inTransaction)
                    db.session().BeginTransaction();
                db.exec(statement);
                if (inTransaction)
                    db.session().Commit();
            });
        if (db.session().InTransaction())
            db.session().Rollback();
        QCOMPARE(message,
                 QString("The table file '%1' is in use by another program (database is locked).").arg(file));
        QCOMPARE(db.session().HeldByOthers(), held);
        QCOMPARE(db.session().HeldText(), held ? message : QString());

        // Once the other program lets go, the session finds the file free and says so.
        QSignalSpy released(&TLockWatch::Instance(), &TLockWatch::Released);
        other.Release();
        QTRY_VERIFY(!db.session().HeldByOthers());
        QCOMPARE(released.size(), held ? 1 : 0);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM Call").toInt(), 1);
    }

    // A search box that searches at every key, as the lists' boxes do. While the search for "0077" waits for
    // the locked file, one more key comes; once the wait fails, that key is still in the box, and the one
    // message (through a real box) names the file.
    void keysTypedDuringTheWaitAreKept()
    {
        TestDatabase db;
        db.createTables({"Call"});
        db.exec("INSERT INTO Call (CallNr) VALUES ('0077777')");
        db.session().Release();
        OtherProgramLock other(db.folder() + "Call.db", "BEGIN EXCLUSIVE");
        QVERIFY(other.Held());
        TDatabaseSession::SetLockWait(1500);
        ScriptedDialogs dialogs;
        dialogs.realMessageBoxes = true;
        TApplication application;
        QLineEdit edit;
        int searches = 0;
        Connect(&edit, &QLineEdit::textEdited, &edit,
                [&](const QString& text)
                {
                    ++searches;
                    db.scalar("SELECT CallNr FROM Call WHERE CallNr LIKE :text", {text + "%"});
                });
        edit.show();
        edit.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        edit.setText("007");

        std::thread typist(
            [&]
            {
                QThread::msleep(400);
                qt_handleKeyEvent(edit.windowHandle(), QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
            });
        QTest::keyClick(&edit, Qt::Key_7);
        typist.join();

        QCOMPARE(edit.text(), QString("00777"));
        QCOMPARE(searches, 2);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown.first().text,
                 QString("The table file '%1Call.db' is in use by another program (database is locked).")
                     .arg(db.folder()));
    }

    // A list read as it is shown: the rows another program's lock kept out are read once the file is
    // free, not taken for the end of the list.
    void aListReadOnceTheFileIsFreeGoesOnWhereItStopped()
    {
        TestDatabase db;
        db.createTables({"Customer"});
        db.exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
            "INSERT INTO Customer (CustomerID, CompanyName) SELECT printf('C%03d', i), 'Firm ' || i FROM n");
        TQuery query;
        query.SetDatabaseName(db.folder());
        query.SetSQL("SELECT CustomerID, CompanyName FROM Customer ORDER BY CustomerID");
        query.Open();
        QCoreApplication::processEvents(); // the statement ends once the program is idle
        const int read = query.FetchedRecordCount();
        QVERIFY(read < 500);

        OtherProgramLock other(db.folder() + "Customer.db", "BEGIN EXCLUSIVE");
        QVERIFY(other.Held());
        QVERIFY(!CaughtMessage([&] { query.Locate("CompanyName", "Firm 450"); }).isEmpty());
        QVERIFY(query.CanFetchMore());
        QCOMPARE(query.FetchedRecordCount(), read);
        other.Release();
        QTRY_VERIFY(!db.session().HeldByOthers());

        QVERIFY(query.Locate("CompanyName", "Firm 450"));
        QCOMPARE(query.FieldByName("CustomerID")->AsString(), QString("C450"));
        query.Last();
        QCOMPARE(query.RecordCount(), 500);
    }

private:
    const int m_lockWait = TDatabaseSession::LockWait();
};

QTEST_MAIN(TestDbBusy)
#include "tst_db_busy.moc"
