#include "data/DMGlobals.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/HTMLabel.h"
#include "records/FCallEdtr.h"
#include "records/FDataList.h"
#include "support/CallEditorFixture.h"
#include "support/EditorDriving.h"
#include "support/MainWindowRun.h"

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
    void enterStoresWithoutLeavingTheField();
    void nothingCarriesOverToTheNextShowing();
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

void TestCallLookups::enterStoresWithoutLeavingTheField()
{
    // Enter presses OK with the caret still in the field: the new customer was never left, so it is not
    // there yet and the check says so. Leaving the field then adds it.
    CallEditorFixture f;
    f.dialogs.boxesRunEventLoop = true;
    const QString noCustomer = QStringLiteral(
        "A customer could not be found for the Customer ID that you specified.\nPlease add this "
        "Customer first or specify a different Customer ID.");
    bool open = false;
    Rows whileRefused;
    const bool stored = f.execute(QString(),
                                  [&](TfrmCallEdtr& editor)
                                  {
                                      Play(editor, {"customer=NEWCO", "enter"});
                                      open = editor.isVisible();
                                      whileRefused = Customers(f);
                                      Play(editor, {"tab", "ok"});
                                  });

    QCOMPARE(f.dialogs.texts(), QStringList{noCustomer});
    QVERIFY(open);
    QCOMPARE(whileRefused, kSeededCustomers);
    QVERIFY(stored);
    QCOMPARE(NewCall(f), QStringLiteral("|NEWCO"));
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
    QTest::qWait(20);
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
                                    {"edtCell", 25},         {"edtEmail", 50},      {"edtOrderNr", 10},
                                    {"edtJobcard", 10},      {"edtWorkerNr", 10},   {"edtStorageArea", 80}};
    QCOMPARE(limits, widths);
    QCOMPARE(typed.value("company"), QString(40, QLatin1Char('x')));
}

QTEST_MAIN(TestCallLookups)
#include "tst_calllookups.moc"
