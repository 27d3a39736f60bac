#include "data/DMGlobals.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/HTMLabel.h"
#include "records/FCallEdtr.h"
#include "records/FDataList.h"
#include "shell/FMain.h"
#include "support/CallEditorFixture.h"
#include "support/EditorDriving.h"
#include "support/MainWindowRun.h"
#include "support/StatementLog.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace
{

using Rows = QStringList;

// The fields are entered and typed into as the user does, so their look-ups run.
void Play(TfrmCallEdtr& editor, const QStringList& steps)
{
    PlayCallSteps(editor, steps, StepTyping::AsUser);
}

// What the editor shows of the item and the customer.
QStringList Shown(const TfrmCallEdtr& editor)
{
    return {editor.edtItemSerialNr->text(), editor.edtBrand->text(), editor.edtCustomerID->text(),
            editor.edtCompany->text()};
}

Rows Items(const CallEditorFixture& f)
{
    return f.data.column(QStringLiteral("SELECT SerialNr || '|' || COALESCE(Owner, '') || '|' || "
                                        "COALESCE(Brand, '') FROM Item ORDER BY SerialNr"));
}

Rows Customers(const CallEditorFixture& f)
{
    return f.data.column(QStringLiteral("SELECT CustomerID || '|' || COALESCE(CompanyName, '') FROM Customer "
                                        "ORDER BY CustomerID"));
}

// The new call's serial number and customer, "-" when it was not stored.
QString NewCall(const CallEditorFixture& f)
{
    const QStringList call = f.data.column(
        QStringLiteral("SELECT EquipmentSerialNr || '|' || CustomerID FROM Call WHERE CallNr = '000003'"));
    return call.isEmpty() ? QStringLiteral("-") : call.first();
}

const Rows kSeededItems{"S1|C1|Canon"};
const Rows kSeededCustomers{"C1|Acme Ltd", "C2|Brick & Co"};

} // namespace

class TestCallLookups : public QObject
{
    Q_OBJECT

private slots:
    void typedSerial_data();
    void typedSerial();
    void typedCustomer_data();
    void typedCustomer();
    void prefixOfTypedSerialLeavesNoCustomer();
    void okAndApplyTakeTheKeyBeingTyped_data();
    void okAndApplyTakeTheKeyBeingTyped();
    void enterInTheRunningProgram();
    void nothingCarriesOverToTheNextShowing();
    void eachEditorKeepsItsOwnLookups();
    void picks_data();
    void picks();
    void typingStopsAtTheColumnWidth();

private:
    TApplication m_application;
};

void TestCallLookups::typedSerial_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("shown"); // serial, brand, customer, company before the last step
    QTest::addColumn<Rows>("items");        // after the editor closed
    QTest::addColumn<QString>("call");

    QTest::newRow("known serial fills the item and its owner")
        << QStringList{"serial=S1", "tab", "ok"} << QStringList{"S1", "Canon", "C1", "Acme Ltd"}
        << kSeededItems << "S1|C1";
    QTest::newRow("known serial left before its look-up")
        << QStringList{"serial!=S1", "ok"} << QStringList{"S1", "Canon", "C1", "Acme Ltd"} << kSeededItems
        << "S1|C1";
    // The owner is given when the call is stored, never before.
    QTest::newRow("new serial, OK") << QStringList{"customer=C2", "serial=N-1", "tab", "ok"}
                                    << QStringList{"N-1", "", "C2", "Brick & Co"}
                                    << Rows{"N-1|C2|", "S1|C1|Canon"} << "N-1|C2";
    QTest::newRow("new serial, Cancel")
        << QStringList{"customer=C2", "serial=N-1", "tab", "cancel"}
        << QStringList{"N-1", "", "C2", "Brick & Co"} << Rows{"N-1||", "S1|C1|Canon"} << "-";
    QTest::newRow("new serial, Apply, Cancel")
        << QStringList{"customer=C2", "serial=N-1", "tab", "apply", "cancel"}
        << QStringList{"N-1", "", "C2", "Brick & Co"} << Rows{"N-1|C2|", "S1|C1|Canon"} << "N-1|C2";
    QTest::newRow("new serial, customer changed, OK")
        << QStringList{"customer=C2", "serial=N-1", "tab", "customer=C1", "tab", "ok"}
        << QStringList{"N-1", "", "C1", "Acme Ltd"} << Rows{"N-1|C1|", "S1|C1|Canon"} << "N-1|C1";
    QTest::newRow("new serial, its brand typed, OK")
        << QStringList{"customer=C2", "serial=N-1", "tab", "brand=Ricoh", "ok"}
        << QStringList{"N-1", "Ricoh", "C2", "Brick & Co"} << Rows{"N-1|C2|Ricoh", "S1|C1|Canon"} << "N-1|C2";
    QTest::newRow("new serial left before its look-up")
        << QStringList{"customer=C2", "serial!=S1X", "ok"} << QStringList{"S1X", "", "C2", "Brick & Co"}
        << Rows{"S1|C1|Canon", "S1X|C2|"} << "S1X|C2";
    // The call moved on to an existing item: the one created on the way keeps no owner.
    QTest::newRow("new serial, then a known one")
        << QStringList{"customer=C2", "serial=N-1", "tab", "serial=S1", "tab", "ok"}
        << QStringList{"S1", "Canon", "C1", "Acme Ltd"} << Rows{"N-1||", "S1|C1|Canon"} << "S1|C1";
    QTest::newRow("quotes and letters beyond ASCII")
        << QStringList{"customer=C2", "serial=Ü'7\"x ß", "tab", "ok"}
        << QStringList{"Ü'7\"x ß", "", "C2", "Brick & Co"} << Rows{"S1|C1|Canon", "Ü'7\"x ß|C2|"}
        << "Ü'7\"x ß|C2";
    // A serial number that is the start of a stored one is one of its own.
    QTest::newRow("new serial that starts a stored one")
        << QStringList{"customer=C2", "serial=S", "tab", "ok"} << QStringList{"S", "", "C2", "Brick & Co"}
        << Rows{"S|C2|", "S1|C1|Canon"} << "S|C2";
    QTest::newRow("emptied field adds nothing")
        << QStringList{"customer=C2", "serial=N-1", "serial=", "tab", "ok"}
        << QStringList{"", "", "C2", "Brick & Co"} << kSeededItems << "|C2";
}

void TestCallLookups::typedSerial()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, shown);
    QFETCH(Rows, items);
    QFETCH(QString, call);

    CallEditorFixture f;
    f.dialogs.boxesRunEventLoop = true;
    QStringList seen;
    f.execute(QString(),
              [&](TfrmCallEdtr& editor)
              {
                  Play(editor, steps.mid(0, steps.size() - 1));
                  seen = Shown(editor);
                  Play(editor, steps.mid(steps.size() - 1));
              });

    QCOMPARE(f.dialogs.texts(), QStringList());
    QCOMPARE(seen, shown);
    QCOMPARE(Items(f), items);
    QCOMPARE(NewCall(f), call);
    // The items list shows every item there is now.
    QStringList serials;
    for (const QString& item : items)
        serials << item.section('|', 0, 0);
    QCOMPARE(SortedColumn(f.data.dm->sqlItem, QStringLiteral("SerialNr")), serials);
}

void TestCallLookups::typedCustomer_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("company"); // shown before the last step
    QTest::addColumn<Rows>("customers");
    QTest::addColumn<QString>("call");

    QTest::newRow("known customer") << QStringList{"customer=C2", "tab", "ok"} << "Brick & Co"
                                    << kSeededCustomers << "|C2";
    QTest::newRow("new customer, details typed, OK")
        << QStringList{"customer=NEWCO", "tab", "company=New Co", "ok"} << "New Co"
        << Rows{"C1|Acme Ltd", "C2|Brick & Co", "NEWCO|New Co"} << "|NEWCO";
    // The customer row stays, with its ID only; the call is not stored.
    QTest::newRow("new customer, Cancel")
        << QStringList{"customer=NEWCO", "tab", "company=New Co", "cancel"} << "New Co"
        << Rows{"C1|Acme Ltd", "C2|Brick & Co", "NEWCO|"} << "-";
    // The field takes capitals: what is typed is stored as the field shows it.
    QTest::newRow("quotes and letters beyond ASCII")
        << QStringList{"customer=o'brïen & \"co\"", "tab", "ok"} << ""
        << Rows{"C1|Acme Ltd", "C2|Brick & Co", "O'BRÏEN & \"CO\"|"} << "|O'BRÏEN & \"CO\"";
    QTest::newRow("new ID that starts a stored one")
        << QStringList{"customer=C", "tab", "ok"} << "" << Rows{"C|", "C1|Acme Ltd", "C2|Brick & Co"} << "|C";
    QTest::newRow("prefix of a new ID that is a customer")
        << QStringList{"customer=C1", "customer=C10", "tab", "ok"} << ""
        << Rows{"C1|Acme Ltd", "C10|", "C2|Brick & Co"} << "|C10";
}

void TestCallLookups::typedCustomer()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, company);
    QFETCH(Rows, customers);
    QFETCH(QString, call);

    CallEditorFixture f;
    QString seen;
    f.execute(QString(),
              [&](TfrmCallEdtr& editor)
              {
                  Play(editor, steps.mid(0, steps.size() - 1));
                  seen = editor.edtCompany->text();
                  Play(editor, steps.mid(steps.size() - 1));
              });

    QCOMPARE(f.dialogs.texts(), QStringList());
    QCOMPARE(seen, company);
    QCOMPARE(Customers(f), customers);
    QCOMPARE(NewCall(f), call);
    // The customers list shows every customer there is now, as stored.
    QStringList listed;
    f.data.dm->sqlCustomer->First();
    for (; !f.data.dm->sqlCustomer->Eof(); f.data.dm->sqlCustomer->Next())
        listed << f.data.dm->sqlCustomer->FieldByName(QStringLiteral("CustomerID"))->AsString() + '|' +
                      f.data.dm->sqlCustomer->FieldByName(QStringLiteral("CompanyName"))->AsString();
    listed.sort();
    customers.sort();
    QCOMPARE(listed, customers);
}

void TestCallLookups::prefixOfTypedSerialLeavesNoCustomer()
{
    CallEditorFixture f;
    Insert(f.data, "Item", {"SerialNr", "Owner"}, {"AB", "C2"});
    QStringList onTheWay, atTheEnd;
    f.execute(QString(),
              [&](TfrmCallEdtr& editor)
              {
                  Play(editor, {"customer=C1", "serial=AB"});
                  onTheWay = {editor.edtCustomerID->text(), editor.edtCompany->text()};
                  // One more letter names no item: the customer that "AB" brought goes again.
                  editor.edtItemSerialNr->edit()->end(false);
                  QTest::keyClick(editor.edtItemSerialNr->edit(), 'C');
                  QTRY_VERIFY(!editor.timIdle->isActive());
                  atTheEnd = {editor.edtCustomerID->text(), editor.edtCompany->text()};
                  Play(editor, {"tab", "ok"});
              });

    QCOMPARE(onTheWay, (QStringList{"C2", "Brick & Co"}));
    QCOMPARE(atTheEnd, (QStringList{"C1", "Acme Ltd"}));
    QCOMPARE(NewCall(f), QStringLiteral("ABC|C1"));
    QCOMPARE(f.data.column(QStringLiteral("SELECT SerialNr || '|' || Owner FROM Item ORDER BY SerialNr")),
             (Rows{"AB|C2", "ABC|C1", "S1|C1"}));
}

// Enter presses OK, and a button's key Apply, with the caret still in the field: the key typed there is
// taken as leaving the field takes it, whether or not its look-up has run yet.
void TestCallLookups::okAndApplyTakeTheKeyBeingTyped_data()
{
    QTest::addColumn<QStringList>("steps"); // before the key is typed
    QTest::addColumn<QString>("field");     // serial, customer
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("lookedUp"); // the look-up of the last keystroke ran before the button's key
    QTest::addColumn<QString>("press"); // enter (OK) or apply (its key), Cancel after Apply
    QTest::addColumn<Rows>("items");
    QTest::addColumn<Rows>("customers");
    QTest::addColumn<QString>("call");

    for (const bool lookedUp : {true, false})
    {
        const char* when = lookedUp ? "looked up" : "not looked up yet";
        // A new item gets the customer of the call that stores it as its owner.
        QTest::addRow("new serial, %s, OK", when)
            << QStringList{"customer=C2"} << "serial"
            << "N-1" << lookedUp << "enter" << Rows{"N-1|C2|", "S1|C1|Canon"} << kSeededCustomers << "N-1|C2";
        QTest::addRow("new serial, %s, Apply", when)
            << QStringList{"customer=C2"} << "serial"
            << "N-1" << lookedUp << "apply" << Rows{"N-1|C2|", "S1|C1|Canon"} << kSeededCustomers << "N-1|C2";
        QTest::addRow("new customer, %s, OK", when)
            << QStringList{} << "customer"
            << "NEWCO" << lookedUp << "enter" << kSeededItems
            << Rows{"C1|Acme Ltd", "C2|Brick & Co", "NEWCO|"} << "|NEWCO";
        QTest::addRow("new customer, %s, Apply", when)
            << QStringList{} << "customer"
            << "NEWCO" << lookedUp << "apply" << kSeededItems
            << Rows{"C1|Acme Ltd", "C2|Brick & Co", "NEWCO|"} << "|NEWCO";
    }
    // Keys that are the start of stored ones, or start with one, are keys of their own.
    QTest::newRow("serial that starts a stored one, OK")
        << QStringList{"customer=C2"} << "serial"
        << "S" << true << "enter" << Rows{"S|C2|", "S1|C1|Canon"} << kSeededCustomers << "S|C2";
    QTest::newRow("serial that a stored one starts, Apply")
        << QStringList{"customer=C2"} << "serial"
        << "S10" << false << "apply" << Rows{"S1|C1|Canon", "S10|C2|"} << kSeededCustomers << "S10|C2";
    QTest::newRow("customer ID that starts a stored one, OK")
        << QStringList{} << "customer"
        << "C" << true << "enter" << kSeededItems << Rows{"C|", "C1|Acme Ltd", "C2|Brick & Co"} << "|C";
    // The new item's owner is the new customer the call is stored with.
    QTest::newRow("new customer left, new serial, OK")
        << QStringList{"customer=NEWCO", "tab"} << "serial"
        << "N-1" << false << "enter" << Rows{"N-1|NEWCO|", "S1|C1|Canon"}
        << Rows{"C1|Acme Ltd", "C2|Brick & Co", "NEWCO|"} << "N-1|NEWCO";
    // Blanks around the key are dropped as leaving the field drops them.
    QTest::newRow("new serial with blanks, OK")
        << QStringList{"customer=C2"} << "serial"
        << " N-1 " << true << "enter" << Rows{"N-1|C2|", "S1|C1|Canon"} << kSeededCustomers << "N-1|C2";
    // A stored key typed is no new one: nothing is added, the item's owner is the call's customer.
    QTest::newRow("stored serial, not looked up yet, OK")
        << QStringList{"customer=C2"} << "serial"
        << "S1" << false << "enter" << kSeededItems << kSeededCustomers << "S1|C1";
}

void TestCallLookups::okAndApplyTakeTheKeyBeingTyped()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, lookedUp);
    QFETCH(QString, press);
    QFETCH(Rows, items);
    QFETCH(Rows, customers);
    QFETCH(QString, call);

    CallEditorFixture f;
    f.dialogs.boxesRunEventLoop = true;
    int leftField = -1; // how often the field was left while the key was pressed and handled
    bool openAfterApply = false;
    const bool closedWithOk =
        f.execute(QString(),
                  [&](TfrmCallEdtr& editor)
                  {
                      Play(editor, steps);
                      TDBLabeledEdit* edit =
                          field == "serial" ? editor.edtItemSerialNr : editor.edtCustomerID;
                      edit->edit()->setFocus(Qt::MouseFocusReason);
                      Type(edit, typed);
                      if (lookedUp)
                          QTRY_VERIFY(!editor.timIdle->isActive());
                      else
                          QVERIFY(editor.timIdle->isActive());
                      leftField = 0;
                      const QMetaObject::Connection counting =
                          QObject::connect(edit, &TDBLabeledEdit::Exit, [&] { ++leftField; });
                      if (press == "enter")
                          QTest::keyClick(edit->edit(), Qt::Key_Return);
                      else
                          QTest::keySequence(&editor, QKeySequence::mnemonic(editor.btnApply->text()));
                      QCoreApplication::processEvents();
                      if (press == "apply")
                      {
                          QTRY_VERIFY(!editor.btnApply->isEnabled());
                          openAfterApply = editor.isVisible() && editor.ModalResult() == mrNone;
                      }
                      QObject::disconnect(counting);
                      if (press == "apply")
                          Play(editor, {"cancel"});
                  });

    QCOMPARE(f.dialogs.texts(), QStringList());
    // Neither key moved the focus: the field was never left.
    QCOMPARE(leftField, 0);
    QCOMPARE(closedWithOk, press == "enter");
    QCOMPARE(openAfterApply, press == "apply");
    QCOMPARE(NewCall(f), call);
    QCOMPARE(Items(f), items);
    QCOMPARE(Customers(f), customers);
}

// Enter in the running program, its boxes real: the new customer and the new item are there with the call,
// and in their lists.
void TestCallLookups::enterInTheRunningProgram()
{
    MainWindowRun run;
    QVERIFY(run.Run(
        [&]
        {
            ScriptedDialogs& dialogs = run.program.dialogs;
            dialogs.realMessageBoxes = true;
            const qsizetype startUpMessages = dialogs.texts().size();
            dialogs.modalScripts.enqueue(
                [&](TForm&)
                {
                    TfrmCallEdtr& editor = *frmCallEdtr;
                    Play(editor, {"customer=NEWCO"});
                    editor.edtItemSerialNr->edit()->setFocus(Qt::MouseFocusReason);
                    Type(editor.edtItemSerialNr, QStringLiteral("N-1"));
                    QTest::keyClick(editor.edtItemSerialNr->edit(), Qt::Key_Return);
                });
            frmMain->actNewCall->Execute();

            QCOMPARE(dialogs.texts().mid(startUpMessages), QStringList());
            QVERIFY(!frmCallEdtr->isVisible());
            QCOMPARE(SortedColumn(dmlGlobals->sqlItem, QStringLiteral("SerialNr")), QStringList{"N-1"});
            QCOMPARE(SortedColumn(dmlGlobals->sqlCustomer, QStringLiteral("CustomerID")),
                     QStringList{"NEWCO"});
            TQuery query;
            query.SetDatabaseName(dmlGlobals->DatabasePath.Str());
            query.SetSQL(QStringLiteral("SELECT C.EquipmentSerialNr || '|' || C.CustomerID || '|' || I.Owner "
                                        "FROM Call C JOIN Item I ON I.SerialNr = C.EquipmentSerialNr"));
            query.Open();
            QCOMPARE(query.FieldValue(0).toString(), QStringLiteral("N-1|NEWCO|NEWCO"));
        }));
}

void TestCallLookups::nothingCarriesOverToTheNextShowing()
{
    CallEditorFixture f;
    // The editor is closed by its close box while the caret is in the serial field of a serial number no
    // item has: nothing is added, then or later.
    f.execute(QString(), [&](TfrmCallEdtr& editor) { Play(editor, {"customer=C2", "serial=ZZ"}); });
    QCOMPARE(NewCall(f), QStringLiteral("-"));

    // The call table moves to another call behind the hidden editor; nothing is looked up or read for it.
    QVERIFY(f.data.dm->tblCall->Locate(QStringLiteral("CallNr"), QStringLiteral("000002")));
    // Whatever the move queued has run once the queue is empty.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!f.editor->sqlItem->Active());
    QVERIFY(!f.editor->sqlCustomer->Active());
    QCOMPARE(Items(f), kSeededItems);

    // Its serial number names no item; visiting the field without a change adds none.
    const bool stored = f.execute(QStringLiteral("000002"),
                                  [&](TfrmCallEdtr& editor)
                                  {
                                      Play(editor, {});
                                      editor.edtItemSerialNr->edit()->setFocus(Qt::MouseFocusReason);
                                      Play(editor, {"tab", "ok"});
                                  });
    QVERIFY(!stored);
    QCOMPARE(Items(f), kSeededItems);
    QCOMPARE(f.call(QStringLiteral("CustomerID"), QStringLiteral("000002")), QStringLiteral("C2"));
    QCOMPARE(f.dialogs.texts(), QStringList());
}

// What one editor is typing never makes another look anything up.
void TestCallLookups::eachEditorKeepsItsOwnLookups()
{
    CallEditorFixture f;
    TfrmCallEdtr other(nullptr);
    QStringList lookedUp;
    f.execute(QStringLiteral("000001"),
              [&](TfrmCallEdtr& editor)
              {
                  Play(editor, {});
                  editor.edtItemSerialNr->edit()->setFocus(Qt::MouseFocusReason);
                  StatementLog log(f.data.dm->tblCall->Session());
                  // The look-up of this change is still waiting for its timer.
                  QTest::keyClick(editor.edtItemSerialNr->edit(), Qt::Key_X);
                  QVERIFY(editor.timIdle->isActive());
                  other.ProcessPendingLookups();
                  lookedUp = log.containing(QStringLiteral("from Item"));
                  Play(editor, {"cancel"});
              });
    QCOMPARE(lookedUp, QStringList());
}

// The "..." buttons run the pick lists of the running program.
void TestCallLookups::picks_data()
{
    QTest::addColumn<QString>("button"); // serial, customer, worker
    QTest::addColumn<QString>("typed");  // typed into the serial field first, left focused
    QTest::addColumn<QString>("pick");   // the key chosen in the list; empty: the pick is cancelled
    // Serial, brand, customer, company, worker label, and the call's serial, customer and worker.
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("item") << "serial"
                          << ""
                          << "P'1" << QStringList{"P'1", "Äcme", "C'2", "Zoë's", "...  ", "P'1|C'2|"};
    // A serial number reported missing and then replaced by a pick is not added on leaving.
    QTest::newRow("item over a missing serial")
        << "serial"
        << "MISSING"
        << "P'1" << QStringList{"P'1", "Äcme", "C'2", "Zoë's", "...  ", "P'1|C'2|"};
    QTest::newRow("item without an owner") << "serial"
                                           << ""
                                           << "P2" << QStringList{"P2", "Brand", "", "", "...  ", "P2||"};
    QTest::newRow("item cancelled") << "serial"
                                    << ""
                                    << "" << QStringList{"", "", "", "", "...  ", "||"};
    QTest::newRow("customer") << "customer"
                              << ""
                              << "C'2" << QStringList{"", "", "C'2", "Zoë's", "...  ", "|C'2|"};
    QTest::newRow("worker") << "worker"
                            << ""
                            << "W'1" << QStringList{"", "", "", "", "... Tom O'Neil", "||W'1"};
}

void TestCallLookups::picks()
{
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QString, pick);
    QFETCH(QStringList, shown);

    MainWindowRun run;
    QVERIFY(run.Run(
        [&]
        {
            run.Insert("INSERT INTO Customer (CustomerID, CompanyName) VALUES (:CustomerID, :CompanyName)",
                       {"C'2", "Zoë's"});
            run.Insert("INSERT INTO Item (SerialNr, Brand, Owner) VALUES (:SerialNr, :Brand, :Owner)",
                       {"P'1", "Äcme", "C'2"});
            run.Insert("INSERT INTO Item (SerialNr, Brand, Owner) VALUES (:SerialNr, :Brand, :Owner)",
                       {"P2", "Brand", ""});
            run.Insert("INSERT INTO Worker (WorkerNR, Name, Surname) VALUES (:WorkerNR, :Name, :Surname)",
                       {"W'1", "Tom", "O'Neil"});
            QStringList seen;
            QString pickedForm;
            ScriptedDialogs& dialogs = run.program.dialogs;
            dialogs.modalScripts.enqueue(
                [&](TForm&)
                {
                    TfrmCallEdtr& editor = *frmCallEdtr;
                    Play(editor, {});
                    if (!typed.isEmpty())
                        Play(editor, {"serial=" + typed});
                    QToolButton* pickButton = button == "serial"     ? editor.SpeedButton1
                                              : button == "customer" ? editor.SpeedButton2
                                                                     : editor.edtWorkerNr->button();
                    Click(pickButton);
                    QTRY_VERIFY(!editor.timIdle->isActive());
                    seen = Shown(editor);
                    seen << editor.DBHTMLabel3->text();
                    QStringList call;
                    for (const char* field : {"EquipmentSerialNr", "CustomerID", "WorkerNr"})
                        call << dmlGlobals->tblCall->FieldByName(field)->AsString();
                    seen << call.join('|');
                    if (!typed.isEmpty())
                        Play(editor, {"tab"});
                    Play(editor, {"cancel"});
                });
            dialogs.modalScripts.enqueue(
                [&](TForm& form)
                {
                    pickedForm = QString::fromLatin1(form.metaObject()->className());
                    auto& list = static_cast<TfrmDataList&>(form);
                    if (pick.isEmpty())
                    {
                        Click(list.btnCancel);
                        return;
                    }
                    TQuery* query = button == "serial"     ? dmlGlobals->sqlItem
                                    : button == "customer" ? dmlGlobals->sqlCustomer
                                                           : dmlGlobals->sqlWorker;
                    const char* key = button == "serial"     ? "SerialNr"
                                      : button == "customer" ? "CustomerID"
                                                             : "WorkerNR";
                    QVERIFY(query->Locate(key, pick));
                    Click(list.btnOK);
                });
            frmCallEdtr->SetEditMode(false);
            frmCallEdtr->Execute();

            QCOMPARE(pickedForm, button == "serial"     ? QStringLiteral("TfrmItemList")
                                 : button == "customer" ? QStringLiteral("TfrmCustomerList")
                                                        : QStringLiteral("TfrmWorkerList"));
            QCOMPARE(seen, shown);
            QCOMPARE(dialogs.texts(), QStringList());
            // Nothing was added: the items are the two the test made.
            QVERIFY(dmlGlobals->IsQueryEmpty(UStrings::ListStr("SELECT * FROM Item WHERE SerialNr NOT IN "
                                                               "('P''1', 'P2')")));
        }));
}

void TestCallLookups::typingStopsAtTheColumnWidth()
{
    CallEditorFixture f;
    QMap<QString, int> limits;
    QMap<QString, QString> typed;
    f.execute(QStringLiteral("000001"),
              [&](TfrmCallEdtr& editor)
              {
                  for (TDBLabeledEdit* edit : editor.findChildren<TDBLabeledEdit*>())
                  {
                      if (edit->isReadOnly() || edit->editMask().size() > 0)
                          continue;
                      limits[edit->objectName()] = edit->edit()->typingLimit();
                  }
                  Play(editor, {});
                  Play(editor, {"company=" + QString(45, QLatin1Char('x'))});
                  typed[QStringLiteral("company")] = editor.edtCompany->text();
                  Play(editor, {"cancel"});
              });

    const QMap<QString, int> widths{{"edtItemSerialNr", 20}, {"edtBrand", 20},      {"edtModel", 20},
                                    {"edtMeterReading", 11}, {"edtCustomerID", 20}, {"edtCompany", 40},
                                    {"edtName", 20},         {"edtSurname", 20},    {"edtTel", 25},
                                    {"edtCell", 25},         {"edtEmail", 40},      {"edtOrderNr", 10},
                                    {"edtJobcard", 10},      {"edtWorkerNr", 10},   {"edtStorageArea", 80}};
    QCOMPARE(limits, widths);
    QCOMPARE(typed.value("company"), QString(40, QLatin1Char('x')));
}

QTEST_MAIN(TestCallLookups)
#include "tst_calllookups.moc"
