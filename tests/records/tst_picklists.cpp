/*
 * Tests the worker, item and customer pick functions, and the customer pick reached from the item
 * editor's owner field, each inside a MainWindowRun with its own inserted rows. Each test queues
 * scripts on run.program.dialogs.modalScripts before it calls the code that opens a modal form,
 * and relies on them running in queue order, one per modal form that opens. A script moves the
 * list's query to the wanted row and clicks OK or Cancel. The test then checks the returned key,
 * the forms that opened, and the row the list query is left on.
 */
#include "data/DMGlobals.h"
#include "platform/db/DB.h"
#include "platform/ui/DBEdit.h"
#include "records/FDataList.h"
#include "records/FItemEditor.h"
#include "records/Picklists.h"
#include "support/MainWindowRun.h"

#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace
{

// Pending events are processed right after the click, so that work the click posts to the event
// loop has run before the caller checks anything.
void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Reads the key field of the query's current row; used to check which row a list is left on after
// a pick.
QString Current(TQuery* query, const char* key)
{
    return query->FieldByName(key)->AsString();
}

} // namespace

class TestPicklists : public QObject
{
    Q_OBJECT

private slots:
    void pick_data();
    void pick();
    void theItemEditorPicksItsOwner_data();
    void theItemEditorPicksItsOwner();
};

// kind selects an entry of the map built in pick, choose is the key the dialog moves to, and ok
// decides between OK and Cancel. A cancelled pick must return an empty string, while an accepted
// one returns the key exactly as stored, including the quote and, for "W'2 ", the trailing blank.
void TestPicklists::pick_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("choose");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("picked");

    QTest::newRow("worker") << "worker"
                            << "W'2 " << true << "W'2 ";
    QTest::newRow("worker cancelled") << "worker"
                                      << "W'2 " << false << "";
    QTest::newRow("customer") << "customer"
                              << "C'2" << true << "C'2";
    QTest::newRow("customer cancelled") << "customer"
                                        << "C'2" << false << "";
    QTest::newRow("item") << "item"
                          << "SN-2" << true << "SN-2";
    QTest::newRow("item cancelled") << "item"
                                    << "SN-2" << false << "";
}

void TestPicklists::pick()
{
    QFETCH(QString, kind);
    QFETCH(QString, choose);
    QFETCH(bool, ok);
    QFETCH(QString, picked);
    MainWindowRun run;
    QVERIFY(run.Run(
        [&]
        {
            // Two rows per table, so the row the list starts on and the row chosen in the dialog
            // differ.
            for (const char* worker : {"W1", "W'2 "})
                run.Insert("INSERT INTO Worker (WorkerNR, Surname) VALUES (:WorkerNR, :Surname)",
                           {worker, "Smith"});
            for (const char* item : {"SN-1", "SN-2"})
                run.Insert("INSERT INTO Item (SerialNr, Brand) VALUES (:SerialNr, :Brand)", {item, "Acme"});
            for (const char* customer : {"C1", "C'2"})
                run.Insert("INSERT INTO Customer (CustomerID, LastName) VALUES (:CustomerID, :LastName)",
                           {customer, "Jones"});
            // Everything that differs per kind: the shared query, its key field, the row it starts
            // on, the class name the pick dialog must have and the pick function under test.
            struct PickList
            {
                TQuery* query;
                const char* key;
                QString before;
                QString form;
                QString (*select)();
            };
            const QMap<QString, PickList> lists{
                {"worker", {dmlGlobals->sqlWorker, "WorkerNR", "W1", "TfrmWorkerList", SelectWorker}},
                {"item", {dmlGlobals->sqlItem, "SerialNr", "SN-1", "TfrmItemList", SelectItem}},
                {"customer",
                 {dmlGlobals->sqlCustomer, "CustomerID", "C1", "TfrmCustomerList", SelectCustomer}}};
            // Every data row uses one of the three keys held in the map.
            const PickList pickList = lists.value(kind);
            TQuery* query = pickList.query;
            const char* key = pickList.key;
            const QString before = pickList.before;
            // The list is put on before first, so the last check can show the pick moved it back
            // there.
            QVERIFY(query->Locate(key, before));
            // This script runs while the pick dialog is modal, inside pickList.select(), so the
            // locals it captures by reference are still alive.
            run.program.dialogs.modalScripts.enqueue(
                [&](TForm& form)
                {
                    QVERIFY(query->Locate(key, choose));
                    // Treated as a TfrmDataList to reach its OK and Cancel buttons; the same cast
                    // serves all three list forms.
                    auto& list = static_cast<TfrmDataList&>(form);
                    Click(ok ? list.btnOK : list.btnCancel);
                });
            // For example, "worker" with ok false opens the worker list, moves to "W'2 ", clicks
            // Cancel and must return "".
            QCOMPARE(pickList.select(), picked);
            // Exactly one modal form opened: the list of that kind.
            QCOMPARE(run.program.dialogs.modalForms, QStringList{pickList.form});
            // The list that owns the pick dialog is back on its own row.
            QCOMPARE(Current(query, key), before);
        }));
}

// Picking stores the chosen customer as the owner; cancelling leaves the owner typed into the
// editor, "C1".
void TestPicklists::theItemEditorPicksItsOwner_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("owner");
    QTest::newRow("picked") << true << "C'2";
    QTest::newRow("cancelled") << false << "C1";
}

// The editor script types the serial number and owner, then clicks the owner's button; that opens
// the customer list, whose script moves to C'2 and clicks OK or Cancel. Back in the editor the
// shown owner is read and OK saves, so with ok true both shown and the stored Owner are "C'2".
void TestPicklists::theItemEditorPicksItsOwner()
{
    QFETCH(bool, ok);
    QFETCH(QString, owner);
    MainWindowRun run;
    QVERIFY(run.Run(
        [&]
        {
            for (const char* customer : {"C1", "C'2"})
                run.Insert("INSERT INTO Customer (CustomerID, LastName) VALUES (:CustomerID, :LastName)",
                           {customer, "Jones"});
            QString shown;
            run.program.dialogs.modalScripts.enqueue(
                [&](TForm& form)
                {
                    auto& editor = static_cast<TfrmItemEdtr&>(form);
                    QTest::keyClicks(editor.edtSerialNr->edit(), QStringLiteral("SN-9"));
                    QTest::keyClicks(editor.edtOwner->edit(), QStringLiteral("C1"));
                    // The customer list opens from inside the editor's modal run, so the second
                    // queued script has run by the time this click returns.
                    editor.edtOwner->button()->click();
                    shown = editor.edtOwner->text();
                    Click(editor.btnOk);
                });
            run.program.dialogs.modalScripts.enqueue(
                [&](TForm& form)
                {
                    QVERIFY(dmlGlobals->sqlCustomer->Locate("CustomerID", "C'2"));
                    auto& list = static_cast<TfrmDataList&>(form);
                    Click(ok ? list.btnOK : list.btnCancel);
                });
            // Add mode, which is why a new row SN-9 is expected in tblItem afterwards.
            frmItemEdtr->SetEditMode(false);
            QVERIFY(frmItemEdtr->Execute());
            // Forms in the order they opened: the editor, then the list nested in it.
            QCOMPARE(run.program.dialogs.modalForms, QStringList({"TfrmItemEdtr", "TfrmCustomerList"}));
            QCOMPARE(shown, owner);
            QVERIFY(dmlGlobals->tblItem->Locate("SerialNr", "SN-9"));
            QCOMPARE(dmlGlobals->tblItem->FieldByName("Owner")->AsString(), owner);
        }));
}

QTEST_MAIN(TestPicklists)
#include "tst_picklists.moc"
