// A table file that another program holds while the program runs: the calls list waits for it once, says
// so once, keeps what was typed and carries on by itself once the file is free; an editor's write fails with
// its reason and keeps the editor open with what was typed; a lock held only briefly is waited out unsaid.
#include "platform/db/DB.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Screen.h"
#include "records/FCallsList.h"
#include "support/CallEditorFixture.h"
#include "support/EditorDriving.h"
#include "support/OtherProgramLock.h"
#include "support/RecordListFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <thread>

namespace
{

const int kCalls = 600;

// The calls list over 600 calls, 000001 to 000600 (jobcards J1 to J600), on the first of them: only the
// rows at the top of the list have been read.
class Fixture : public RecordListFixture<TfrmCallsList>
{
public:
    Fixture() : RecordListFixture(frmCallsList, &TdmlGlobals::sqlCall, "CallNr")
    {
        exec("INSERT INTO Customer (CustomerID, CompanyName) VALUES ('C1', 'Acme')");
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :count) "
             "INSERT INTO Call (CallNr, CustomerID, JobcardNumber, Status) "
             "SELECT printf('%06d', i), 'C1', 'J' || i, 'New' FROM n",
             {kCalls});
        open();
        // The idle step runs from the message loop, as the main window has it run.
        app.Initialize();
        app.OnIdle = []
        {
            if (g_pActiveDataList)
                g_pActiveDataList->ProcessIdle();
        };
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        idle();
        dialogs.realMessageBoxes = true;
    }

    // Runs the message loop until it has run empty and the idle step has run.
    void idle()
    {
        QEventLoop loop;
        QObject::connect(&app, &TApplication::ActionsUpdate, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QTimer::singleShot(0, &loop, [] {});
        loop.exec();
    }

    TDatabaseSession& session() const { return rows->Session(); }
    QString file() const { return folder.databasePath() + "Call.db"; }
    QString cell(int row) const { return list->dbcGrid->GridModel()->index(row, 0).data().toString(); }
    QLineEdit* searchBox() const { return list->edtSearch->edit(); }
};

QString HeldMessage(const QString& file)
{
    return QStringLiteral("The table file '%1' is in use by another program (database is locked).").arg(file);
}

// What the user does while the file is held.
enum class Doing
{
    Moving,    // Ctrl+End in the grid: the last row is not read yet
    Searching, // typing a call number whose row is not read yet
    Painting,  // scrolling the grid to rows not read yet
};

// Does it the first time or, with `again`, once more: a search takes back its last key and types it again.
void Do(Fixture& f, Doing doing, bool again = false)
{
    switch (doing)
    {
    case Doing::Moving:
        f.list->dbcGrid->setFocus();
        QTest::keyClick(f.list->dbcGrid, Qt::Key_End, Qt::ControlModifier);
        break;
    case Doing::Searching:
        f.searchBox()->setFocus();
        if (again)
            QTest::keyClick(f.searchBox(), Qt::Key_Backspace);
        QTest::keyClicks(f.searchBox(), again ? QStringLiteral("5") : QStringLiteral("000555"));
        break;
    case Doing::Painting:
        f.list->dbcGrid->scrollToBottom();
        f.list->dbcGrid->viewport()->repaint();
        break;
    }
}

} // namespace

class TestHeldTables : public QObject
{
    Q_OBJECT

private slots:
    void init() { TDatabaseSession::SetLockWait(300); }
    void cleanup() { TDatabaseSession::SetLockWait(m_lockWait); }

    void waitedForOnceSaidOnceAndTakenUpWhenFree_data();
    void waitedForOnceSaidOnceAndTakenUpWhenFree();
    void keysTypedDuringTheWaitAreKeptAndSearchedWhenFree();
    void aBriefLockIsWaitedOutUnsaid();
    void aWriteFailsAndKeepsTheEditorOpen();

private:
    const int m_lockWait = TDatabaseSession::LockWait();
};

void TestHeldTables::waitedForOnceSaidOnceAndTakenUpWhenFree_data()
{
    QTest::addColumn<Doing>("doing");
    QTest::addColumn<QString>("currentOnceFree");
    QTest::newRow("a move to the last row") << Doing::Moving << "000001";
    QTest::newRow("a search for a row not read yet") << Doing::Searching << "000555";
    QTest::newRow("rows painted that are not read yet") << Doing::Painting << "000001";
}

// The first read that needs the file waits and fails, and that is said in one box (a real one, with its
// own event loop). Reads after it fail at once, without waiting and without a box, until the file is
// free: then a failed search runs again and the grid reads the rows it could not.
void TestHeldTables::waitedForOnceSaidOnceAndTakenUpWhenFree()
{
    QFETCH(Doing, doing);
    QFETCH(QString, currentOnceFree);
    Fixture f;
    // Each wait that lasts more than a moment says so once, so with this lock wait every wait is counted.
    QSignalSpy waits(&TLockWatch::Instance(), &TLockWatch::Waiting);
    TCursor cursorWhileWaiting = crDefault;
    QObject::connect(&TLockWatch::Instance(), &TLockWatch::Waiting, &f.app,
                     [&] { cursorWhileWaiting = Screen->Cursor(); });
    OtherProgramLock other(f.file(), "BEGIN EXCLUSIVE");
    QVERIFY(other.Held());

    Do(f, doing);
    QTRY_COMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown.first().text, HeldMessage(f.file()));
    QVERIFY(f.session().HeldByOthers());
    QCOMPARE(waits.size(), 1);
    QCOMPARE(cursorWhileWaiting, crHourGlass);
    QCOMPARE(Screen->Cursor(), crDefault);
    QCOMPARE(f.current(), QString("000001"));

    // Again and again while the file is held: each read is tried and fails at once, unsaid.
    const quint64 failuresBefore = TDatabaseSession::HeldFailures();
    for (int i = 0; i < 3; ++i)
    {
        Do(f, doing, true);
        f.idle();
    }
    QCoreApplication::processEvents();
    QVERIFY(TDatabaseSession::HeldFailures() >= failuresBefore + 3);
    QCOMPARE(waits.size(), 1);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.current(), QString("000001"));
    QCOMPARE(f.cell(kCalls - 1), QString());

    other.Release();
    QTRY_VERIFY(!f.session().HeldByOthers());
    QTRY_COMPARE(f.current(), currentOnceFree);
    QCOMPARE(f.cell(kCalls - 1), QString("000600"));
    QCOMPARE(f.dialogs.shown.size(), 1);
}

// Keys typed while the search waits stay in the box; once the file is free the search runs with them.
void TestHeldTables::keysTypedDuringTheWaitAreKeptAndSearchedWhenFree()
{
    Fixture f;
    TDatabaseSession::SetLockWait(1500);
    OtherProgramLock other(f.file(), "BEGIN EXCLUSIVE");
    QVERIFY(other.Held());
    f.searchBox()->setFocus();
    QTest::keyClicks(f.searchBox(), "000");
    QCOMPARE(f.current(), QString("000001"));

    // The key is handed over from another thread while the search waits; it is delivered once the program
    // is back in its event loop.
    std::atomic<bool> typed = false;
    std::thread typist(
        [&]
        {
            QThread::msleep(400);
            qt_handleKeyEvent(f.frame->windowHandle(), QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
            typed = true;
        });
    QTest::keyClick(f.searchBox(), Qt::Key_5);
    QTRY_VERIFY(typed);
    typist.join();

    QTRY_COMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.searchBox()->text(), QString("00057"));
    QCOMPARE(f.current(), QString("000001"));
    other.Release();
    QTRY_COMPARE(f.current(), QString("000570"));
    QCOMPARE(f.dialogs.shown.size(), 1);
}

// Another program's lock that ends within the wait: the read waits for it and goes on; nothing is said.
void TestHeldTables::aBriefLockIsWaitedOutUnsaid()
{
    Fixture f;
    TDatabaseSession::SetLockWait(10000);
    OtherProgramLock other(f.file(), "BEGIN EXCLUSIVE", 300);
    QVERIFY(other.Held());
    Do(f, Doing::Searching);
    QCOMPARE(f.current(), QString("000555"));
    QVERIFY(TDatabaseSession::TakeWaitedForLock());
    QVERIFY(!f.session().HeldByOthers());
    QCoreApplication::processEvents();
    QCOMPARE(f.dialogs.shown.size(), 0);
}

// OK while the call's file is held: the reason is shown once, the editor stays open with the choice made,
// and OK once the file is free stores it.
void TestHeldTables::aWriteFailsAndKeepsTheEditorOpen()
{
    CallEditorFixture f;
    TApplication app;
    const QString file = f.data.folder.databasePath() + "Call.db";
    bool openAfterFailure = false;
    QString statusAfterFailure;
    const bool stored = f.execute("000001",
                                  [&](TfrmCallEdtr& editor)
                                  {
                                      OtherProgramLock other(file, "BEGIN EXCLUSIVE");
                                      QVERIFY(other.Held());
                                      PlayCallSteps(editor, {"status=Pending", "ok"}, StepTyping::Direct);
                                      QCoreApplication::processEvents();
                                      openAfterFailure = editor.isVisible() && editor.ModalResult() == mrNone;
                                      statusAfterFailure = editor.cbxStatus->currentText();
                                      other.Release();
                                      QTRY_VERIFY(!f.data.dm->tblCall->Session().HeldByOthers());
                                      PlayCallSteps(editor, {"ok"}, StepTyping::Direct);
                                  });
    QVERIFY(openAfterFailure);
    QCOMPARE(statusAfterFailure, QString("Pending"));
    QCOMPARE(f.dialogs.shown.size(), 1);
    QVERIFY2(f.dialogs.shown.first().text.contains(HeldMessage(file)),
             qPrintable(f.dialogs.shown.first().text));
    QVERIFY(stored);
    QCOMPARE(f.call("Status", "000001"), QString("Pending"));
}

QTEST_MAIN(TestHeldTables)
#include "tst_heldtables.moc"
