// Every record editor in the running program, through its real modal loop and real message boxes that run
// their own event loops: a refused check keeps the editor open in its state, a corrected record is stored
// with OK, and a Cancel leaves the table ready for the next New.
#include "data/DMGlobals.h"
#include "platform/ui/Actions.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBMemo.h"
#include "records/FCallEdtr.h"
#include "records/FCustomerEdtr.h"
#include "records/FItemEditor.h"
#include "records/FReprEditor.h"
#include "records/FServiceContractEdtr.h"
#include "records/FWorkerEdtr.h"
#include "shell/FMain.h"
#include "support/EditorDriving.h"
#include "support/MainWindowRun.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>
#include <functional>

namespace
{

// One kind of record: how the program opens its editor, what fills the editor's fields right, and where the
// stored records are counted.
struct EditorCase
{
    // Opens the editor the way the user does; the scripts queued before drive it.
    std::function<void(MainWindowRun&)> open;
    // Fills the fields with the `n`th record that passes every check.
    std::function<void(TfrmBaseEditor&, int n)> fill;
    QString countSql;
    // The check's message for the editor as it opens, with nothing typed.
    QString refusal;
};

int Count(const QString& sql)
{
    return MainWindowRun::Count(sql);
}

TDBLabeledEdit* Edit(TfrmBaseEditor& editor, const char* name)
{
    return editor.findChild<TDBLabeledEdit*>(QString::fromLatin1(name));
}

EditorCase CaseFor(const QString& kind)
{
    if (kind == "worker")
        return {[](MainWindowRun&) { frmMain->actNewWorker->Execute(); },
                [](TfrmBaseEditor& e, int n)
                {
                    Type(Edit(e, "edtWorkerNR"), QStringLiteral("W%1").arg(n));
                    Type(Edit(e, "edtSurname"), QStringLiteral("Mokoena"));
                },
                "select count(*) from Worker", "The Worker Number field can not be empty."};
    if (kind == "call")
        return {
            [](MainWindowRun&) { frmMain->actNewCall->Execute(); },
            [](TfrmBaseEditor& e, int) { Type(Edit(e, "edtCustomerID"), QStringLiteral("C1")); },
            "select count(*) from Call",
            "The Customer ID field can not be empty.\nPlease specifiy the ID of the Customer that the call "
            "pertain to."};
    if (kind == "customer")
        return {[](MainWindowRun&) { frmMain->actNewCustomer->Execute(); },
                [](TfrmBaseEditor& e, int n)
                {
                    Type(Edit(e, "edtCustomerID"), QStringLiteral("N%1").arg(n));
                    Type(Edit(e, "edtCompany"), QStringLiteral("Acme"));
                },
                "select count(*) from Customer", "The Customer ID field cannot be empty."};
    if (kind == "item")
        return {[](MainWindowRun&) { frmMain->actNewItem->Execute(); },
                [](TfrmBaseEditor& e, int n)
                {
                    Type(Edit(e, "edtSerialNr"), QStringLiteral("NEW%1").arg(n));
                    Type(Edit(e, "edtOwner"), QStringLiteral("C1"));
                },
                "select count(*) from Item", "The Serial Number field can not be empty."};
    if (kind == "service contract")
        return {[](MainWindowRun&) { frmMain->actNewServiceContract->Execute(); },
                [](TfrmBaseEditor& e, int n)
                {
                    Type(Edit(e, "edtItemSerialNr"), QStringLiteral("SN%1").arg(n));
                    Type(Edit(e, "edtCustomerID"), QStringLiteral("C1"));
                },
                "select count(*) from ServiceContract",
                "The Customer ID field can not be empty.\nPlease specifiy the ID of the Customer that the "
                "contract pertain to."};
    // A representative is added from the editor of a stored customer.
    return {[](MainWindowRun& run)
            {
                auto& editors = run.program.dialogs.modalScripts;
                // The representative editor's script was queued first; the customer editor's goes in front.
                const std::function<void(TForm&)> repr = editors.takeLast();
                editors.prepend(repr);
                editors.prepend(
                    [](TForm& form)
                    {
                        auto& customer = static_cast<TfrmCustomerEdtr&>(form);
                        customer.actNewRepr->Execute();
                        customer.btnCancel->click();
                    });
                QVERIFY(dmlGlobals->tblCustomer->Locate("CustomerID", "C1"));
                frmCustomerEdtr->SetEditMode(true);
                frmCustomerEdtr->Execute();
            },
            [](TfrmBaseEditor& e, int n) { Type(Edit(e, "edtSurname"), QStringLiteral("Rep%1").arg(n)); },
            "select count(*) from Representative", "You will need to supply the Name or Surname."};
}

} // namespace

class TestEditorLoops : public QObject
{
    Q_OBJECT

private slots:
    void aRefusedCheckKeepsTheEditorOpen_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"worker", "call", "customer", "representative", "item", "service contract"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void aRefusedCheckKeepsTheEditorOpen()
    {
        QFETCH(QString, kind);
        const EditorCase c = CaseFor(kind);
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                run.Insert(
                    "INSERT INTO Customer (CustomerID, CompanyName) VALUES (:CustomerID, :CompanyName)",
                    {"C1", "Acme"});
                for (const char* serial : {"SN1", "SN2"})
                    run.Insert("INSERT INTO Item (SerialNr, Owner) VALUES (:SerialNr, :Owner)",
                               {serial, "C1"});
                run.program.dialogs.realMessageBoxes = true;
                const int before = Count(c.countSql);
                const qsizetype startUpMessages = run.program.dialogs.texts().size();
                QStringList seen;

                // OK refused: the box is closed and the editor is still there, in its state; corrected, OK
                // stores the record.
                run.program.dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& editor = static_cast<TfrmBaseEditor&>(form);
                        Click(editor.btnOk);
                        QCOMPARE(run.program.dialogs.texts().mid(startUpMessages), QStringList{c.refusal});
                        QCoreApplication::processEvents();
                        seen << QStringLiteral("open:%1").arg(editor.InModalLoop() && editor.isVisible() &&
                                                              editor.ModalResult() == mrNone);
                        seen << QStringLiteral("inserting:%1")
                                    .arg(editor.DataSet->State() == TDataSetState::dsInsert);
                        c.fill(editor, 1);
                        Click(editor.btnOk);
                    });
                c.open(run);
                QCOMPARE(seen, QStringList({"open:1", "inserting:1"}));
                QCOMPARE(Count(c.countSql), before + 1);

                // Refused, then cancelled: the next New opens on a ready table and stores.
                run.program.dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& editor = static_cast<TfrmBaseEditor&>(form);
                        Click(editor.btnOk);
                        seen << QStringLiteral("open:%1").arg(editor.InModalLoop() && editor.isVisible() &&
                                                              editor.ModalResult() == mrNone);
                        Click(editor.btnCancel);
                    });
                c.open(run);
                run.program.dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& editor = static_cast<TfrmBaseEditor&>(form);
                        c.fill(editor, 2);
                        Click(editor.btnOk);
                    });
                c.open(run);
                QCOMPARE(seen, QStringList({"open:1", "inserting:1", "open:1"}));
                QCOMPARE(run.program.dialogs.texts().mid(startUpMessages),
                         QStringList({c.refusal, c.refusal}));
                QCOMPARE(Count(c.countSql), before + 2);
            }));
    }

    // A memo's lines reach its table only when the data engine holds its column for a memo too, and a
    // one-line control's column must not be one: every control of every editor agrees with its column.
    void memosAndLinesAgreeWithTheirColumns()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                QStringList memoColumns, disagreeing;
                for (QWidget* widget : QApplication::allWidgets())
                {
                    const bool memo = qobject_cast<TDBMemo*>(widget) != nullptr;
                    if (!memo && !qobject_cast<TDBEdit*>(widget) && !qobject_cast<TDBComboBox*>(widget))
                        continue;
                    const QString column = dynamic_cast<TDataControl*>(widget)->dataField();
                    if (column.isEmpty())
                        continue;
                    if (memo)
                        memoColumns << column;
                    if (TField(nullptr, column, TFieldType::ftString).MultiLine() != memo)
                        disagreeing << widget->objectName() + ":" + column;
                }
                QCOMPARE(disagreeing, QStringList());
                memoColumns.removeDuplicates();
                memoColumns.sort();
                QCOMPARE(memoColumns, QStringList({"Comments", "Description", "Notes", "PartsUsedReplaced",
                                                   "PhysicalAddr", "PostalAddr", "ProblemDescr"}));
            }));
    }

    void typingStopsAtTheColumnWidth()
    {
        // Worker number CHAR(10) and ID number CHAR(13), though the form would let 20 through.
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                QStringList typed;
                run.program.dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& editor = static_cast<TfrmBaseEditor&>(form);
                        for (const char* name : {"edtWorkerNR", "edtID"})
                        {
                            Type(Edit(editor, name), QString(20, QLatin1Char('7')));
                            typed << Edit(editor, name)->text();
                        }
                        Click(editor.btnCancel);
                    });
                frmMain->actNewWorker->Execute();
                QCOMPARE(typed, (QStringList{QString(10, QLatin1Char('7')), QString(13, QLatin1Char('7'))}));
            }));
    }
};

QTEST_MAIN(TestEditorLoops)
#include "tst_editorloops.moc"
