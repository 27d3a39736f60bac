// The worker editor and the workers list: adding a worker with its defaults, the checks on a new worker,
// the number locked while editing, the list's search entries, deleting a worker whose calls stay, and the
// pick list.
#include "platform/ui/Actions.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataLink.h"
#include "platform/ui/HTMLabel.h"
#include "records/FWorkerEdtr.h"
#include "records/FWorkerList.h"
#include "shell/FMain.h"
#include "support/EditorDriving.h"
#include "support/MainWindowRun.h"
#include "support/RecordListFixture.h"
#include "support/Recorders.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QtTest>
#include <functional>

namespace
{

// The expected texts are compared verbatim with the messages shown, so their wording must match
// exactly.
const QString NumberEmpty = QStringLiteral("The Worker Number field can not be empty.");
const QString NameMissing = QStringLiteral("You will need to supply the Name or Surname.");
const QString NumberInUse = QStringLiteral("An Worker with this worker number already exists!");
const QString AskDelete = QStringLiteral("Delete the selected record?");

// Workers W1 (two calls), W2 (none) and W3 (one call); call 000004 has no worker.
class Fixture : public RecordListFixture<TfrmWorkerList, TfrmWorkerEdtr>
{
public:
    // The fixture drives frmWorkerList over the sqlWorker query, keyed on WorkerNr. Rows are
    // inserted before open(), and the call counts in listed() show that the list reads them.
    Fixture() : RecordListFixture(frmWorkerList, &TdmlGlobals::sqlWorker, "WorkerNr")
    {
        // W2 is the only worker not employed and W3 the only one with a passport ID; editWorker
        // expects W2's row to stay "W2|Bob|Khumalo|8105125000|0|0" when nothing changes.
        exec("INSERT INTO Worker (WorkerNR, Name, Surname, IDNR, IDTypeIsPassport, CurrentlyEmployed) VALUES "
             "('W1', 'Ann', 'Lee', '7001015000', 0, 1), ('W2', 'Bob', 'Khumalo', '8105125000', 0, 0), "
             "('W3', 'Cara', 'Adams', 'P1234', 1, 1)");
        // These give the call counts W1:2, W2:0 and W3:1; call 000004 has an empty worker number
        // and counts for nobody.
        exec("INSERT INTO Call (CallNr, CustomerID, WorkerNr) VALUES ('000001', 'C1', 'W1'), "
             "('000002', 'C1', 'W1'), ('000003', 'C2', 'W3'), ('000004', 'C2', '')");
        make(frmWorkerEdtr);
        open();
    }

    // Every stored worker as "number|name|surname|ID|passport|employed", by number.
    QStringList workers() const
    {
        // In SQL a NULL operand makes the whole || result NULL, so each optional text is wrapped
        // in IFNULL; a worker stored with only a name then reads "W9|Dan|||0|1". The two flags are
        // not wrapped, because every row here sets them.
        return column("SELECT WorkerNR || '|' || IFNULL(Name, '') || '|' || IFNULL(Surname, '') || '|' || "
                      "IFNULL(IDNR, '') || '|' || IDTypeIsPassport || '|' || CurrentlyEmployed FROM Worker "
                      "ORDER BY WorkerNR");
    }
    // The list's rows as "number:calls", in list order.
    QStringList listed() const
    {
        QStringList shown;
        // Columns are looked up by field name, so the order of the query's fields does not matter.
        const int nr = FieldNames(rows).indexOf("WorkerNR");
        const int calls = FieldNames(rows).indexOf("CallCount");
        // Rows are read straight from the list's query, in the order it holds them.
        for (int row = 0; row < rows->RecordCount(); ++row)
        {
            const QVariantList values = rows->RowValues(row);
            shown << values.value(nr).toString() + ':' + values.value(calls).toString();
        }
        return shown;
    }
};

} // namespace

class TestWorkers : public QObject
{
    Q_OBJECT

private slots:
    void editorForm();
    void addWorker_data();
    void addWorker();
    void editWorker_data();
    void editWorker();
    void listForm();
    void menus();
    void deleteWorker_data();
    void deleteWorker();
    void pickList_data();
    void pickList();
    void pickListWithoutList();
    void newWorkerFromTheMainWindow_data();
    void newWorkerFromTheMainWindow();
};

// Checks the editor's fixed set-up: its entity and data set, OK as default button, the heading,
// each edit's caption, field, length and input mode, the two checkboxes, and that every data
// control is linked to dsWorker.
void TestWorkers::editorForm()
{
    Fixture f;
    TfrmWorkerEdtr* editor = frmWorkerEdtr;
    QCOMPARE(editor->EntityName, QString("Worker"));
    QCOMPARE(editor->DataSet, static_cast<TDataSet*>(f.dm->tblWorker));
    QVERIFY(editor->btnOk->isDefault());
    QCOMPARE(editor->lblHeading->html(),
             QString("<BR><IND x=\"52\"><FONT size=\"10\">Enter the details of the worker</FONT><br><hr>"));
    const QList<TDBLabeledEdit*> edits{editor->edtWorkerNR, editor->edtName, editor->edtSurname,
                                       editor->edtID};
    QStringList shown;
    for (TDBLabeledEdit* edit : edits)
        shown << edit->labelCaption() + "|" + edit->dataField() + "|" + QString::number(edit->maxLength()) +
                     "|" + QString::number(edit->inputMode());
    // The number is upper-cased and limited to 20 characters, and the ID is alphanumeric with the
    // same limit.
    QCOMPARE(shown, (QStringList{"Worker #|WorkerNR|20|" + QString::number(TDBEdit::imUpperCase),
                                 "Name|Name|0|" + QString::number(TDBEdit::imNormal),
                                 "Surname|Surname|0|" + QString::number(TDBEdit::imNormal),
                                 "ID/Passport Number|IDNR|20|" + QString::number(TDBEdit::imAlphaNumeric)}));
    QCOMPARE(editor->edtWorkerNR->placeholderText(), QString("Enter Unique #"));
    QCOMPARE((QStringList{editor->chkEmployed->text() + "|" + editor->chkEmployed->dataField(),
                          editor->chkUsePassport->text() + "|" + editor->chkUsePassport->dataField()}),
             (QStringList{"Currently &Employed|CurrentlyEmployed", "&Use Passport Number|IDTypeIsPassport"}));
    const QList<TDataControl*> controls{editor->edtWorkerNR->edit(), editor->chkEmployed,
                                        editor->edtName->edit(),     editor->edtSurname->edit(),
                                        editor->edtID->edit(),       editor->chkUsePassport};
    for (TDataControl* control : controls)
        QCOMPARE(control->dataLink()->DataSource(), f.dm->dsWorker);
}

// Worked cases: "w9" is stored as "W9" and "  w9  " is trimmed to it. "a-12 b" with passport
// stored as "a12b" shows the ID mode drops everything but letters and digits and keeps case. "W"
// is accepted although "W1" starts with it, so the in-use check is exact. "w2" is refused, so the
// number is upper-cased before that check.
void TestWorkers::addWorker_data()
{
    QTest::addColumn<QStringList>("typed"); // number, name, surname, ID; the ID is typed last
    QTest::addColumn<bool>("passport");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>(
        "focus"); // the control with the focus after OK: number, ID (where it was) or none
    QTest::addColumn<QString>("stored"); // the new worker's row; empty: nothing was stored

    QTest::newRow("defaults") << QStringList{"w9", "Dan", "", ""} << false << QStringList{} << "none"
                              << "W9|Dan|||0|1";
    QTest::newRow("surname only, passport")
        << QStringList{"W9", "", "Ngema", "a-12 b"} << true << QStringList{} << "none"
        << "W9||Ngema|a12b|1|1";
    QTest::newRow("number empty") << QStringList{"", "Dan", "Ngema", "1"} << false << QStringList{NumberEmpty}
                                  << "number"
                                  << "";
    QTest::newRow("number only blanks")
        << QStringList{"   ", "Dan", "Ngema", "1"} << false << QStringList{NumberEmpty} << "number"
        << "";
    QTest::newRow("number with blanks around")
        << QStringList{"  w9  ", "Dan", "", ""} << false << QStringList{} << "none"
        << "W9|Dan|||0|1";
    QTest::newRow("neither name") << QStringList{"W9", "", "", "1"} << false << QStringList{NameMissing}
                                  << "ID"
                                  << "";
    QTest::newRow("number in use") << QStringList{"W2", "Dan", "", "1"} << false << QStringList{NumberInUse}
                                   << "number"
                                   << "";
    QTest::newRow("number that starts a stored one")
        << QStringList{"W", "Dan", "", ""} << false << QStringList{} << "none"
        << "W|Dan|||0|1";
    QTest::newRow("number in use, typed small")
        << QStringList{"w2", "Dan", "", ""} << false << QStringList{NumberInUse} << "number"
        << "";
}

// The lambda runs while the editor is modal. It first records the state the editor opened with,
// then types number, name, surname and ID in that order, so the focus ends on the ID. After the
// optional passport tick, PressOk reports whether OK was refused and where the focus went.
void TestWorkers::addWorker()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, passport);
    QFETCH(QStringList, messages);
    QFETCH(QString, focus);
    QFETCH(QString, stored);
    Fixture f;
    const QStringList before = f.workers();
    QString caption;
    QWidget* firstFocus = nullptr;
    OkPressed ok;
    bool passportShown = true, employedShown = false, numberReadOnly = true;
    // add returns true only when a new row was stored.
    const bool added = f.add(
        [&](TfrmWorkerEdtr& e)
        {
            caption = e.Caption();
            firstFocus = e.focusWidget();
            passportShown = e.chkUsePassport->isChecked();
            employedShown = e.chkEmployed->isChecked();
            numberReadOnly = e.edtWorkerNR->isReadOnly();
            TypeInto(e.edtWorkerNR, typed[0]);
            TypeInto(e.edtName, typed[1]);
            TypeInto(e.edtSurname, typed[2]);
            TypeInto(e.edtID, typed[3]);
            if (passport)
                Click(e.chkUsePassport);
            ok = PressOk(e);
        });

    QCOMPARE(caption, QString("Add a new Worker"));
    QCOMPARE(firstFocus, FocusOf(frmWorkerEdtr->edtWorkerNR));
    QVERIFY(!passportShown);
    QVERIFY(employedShown);
    QVERIFY(!numberReadOnly);
    QCOMPARE(f.dialogs.texts(), messages);
    for (const ShownMessage& message : f.dialogs.shown)
        QCOMPARE(message.type, mtError);
    // A row is stored exactly when OK was not refused and no message was shown.
    QCOMPARE(added, !stored.isEmpty());
    QCOMPARE(ok.refused, stored.isEmpty());
    QStringList expected = before;
    if (!stored.isEmpty())
    {
        expected << stored;
        expected.sort();
        // The list was read again and shows the new worker.
        QCOMPARE(f.current(), stored.section('|', 0, 0));
    }
    // Compared as sorted texts: a number that is the start of another sorts before it as a key only.
    QStringList workers = f.workers();
    workers.sort();
    QCOMPARE(workers, expected);
    // Where nothing was refused there is no focus to check.
    if (focus == "number")
        QCOMPARE(ok.focus, FocusOf(frmWorkerEdtr->edtWorkerNR));
    else if (focus == "ID")
        QCOMPARE(ok.focus, FocusOf(frmWorkerEdtr->edtID));
}

// Pressing OK without changes returns false. Emptying both names is accepted when editing, with no
// message, while adding a worker with neither name is refused.
void TestWorkers::editWorker_data()
{
    QTest::addColumn<QString>("change"); // "", "surname" or "no names"
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("stored");

    QTest::newRow("no change closes as cancelled") << "" << false << "W2|Bob|Khumalo|8105125000|0|0";
    QTest::newRow("surname changed") << "surname" << true << "W2|Bob|Zulu|8105125000|0|0";
    // The check query in editWorker has no IFNULL, so this row also shows the emptied names are
    // stored as empty text, not NULL.
    QTest::newRow("both names emptied") << "no names" << true << "W2|||8105125000|0|0";
}

// Opening W2 must show the properties caption, focus on OK, and the number read-only with the
// read-only background. Then OK must close the editor with no message, store the expected row and
// leave the list on W2.
void TestWorkers::editWorker()
{
    QFETCH(QString, change);
    QFETCH(bool, result);
    QFETCH(QString, stored);
    Fixture f;
    QString caption, number;
    QWidget* focus = nullptr;
    bool readOnly = false;
    QColor background;
    const bool changed = f.edit("W2",
                                [&](TfrmWorkerEdtr& e)
                                {
                                    caption = e.Caption();
                                    focus = e.focusWidget();
                                    number = e.edtWorkerNR->text();
                                    readOnly = e.edtWorkerNR->isReadOnly();
                                    background = e.edtWorkerNR->edit()->palette().color(QPalette::Base);
                                    if (change == "surname")
                                        TypeInto(e.edtSurname, "Zulu");
                                    if (change == "no names")
                                    {
                                        TypeInto(e.edtName, "");
                                        TypeInto(e.edtSurname, "");
                                    }
                                    Click(e.btnOk);
                                });

    QCOMPARE(caption, QString("Worker Properties"));
    QCOMPARE(focus, static_cast<QWidget*>(frmWorkerEdtr->btnOk));
    QCOMPARE(number, QString("W2"));
    QVERIFY(readOnly);
    QCOMPARE(background, ReadOnlyBackground());
    QCOMPARE(changed, result);
    QCOMPARE(f.dialogs.texts(), QStringList());
    QVERIFY(!frmWorkerEdtr->isVisible());
    QCOMPARE(f.column("SELECT WorkerNR || '|' || Name || '|' || Surname || '|' || IDNR || '|' || "
                      "IDTypeIsPassport || '|' || CurrentlyEmployed FROM Worker WHERE WorkerNR = 'W2'"),
             QStringList{stored});
    QCOMPARE(f.current(), QString("W2"));

    // Adding afterwards unlocks the number again.
    bool readOnlyWhenAdding = true;
    // Its result is not needed: only the number's state while adding is checked.
    f.add(
        [&](TfrmWorkerEdtr& e)
        {
            readOnlyWhenAdding = e.edtWorkerNR->isReadOnly();
            Click(e.btnCancel);
        });
    QVERIFY(!readOnlyWhenAdding);
}

// Both the list and its twin, the pop-up copy with no frmPopup, get the same search entries, grid
// columns and widths. Their grid is bound to dsQWorker and shows no sort indicator.
void TestWorkers::listForm()
{
    Fixture f;
    TfrmWorkerList* list = f.list;
    QCOMPARE(list->Caption(), QString("Workers"));
    QCOMPARE(list->pnlMain->Caption(), QString("<B><P align=\"center\">Workers</P></B>"));
    QVERIFY(!list->IsPopup());
    QVERIFY(f.twin);
    QVERIFY(f.twin->IsPopup());
    QCOMPARE(f.twin->frmPopup, nullptr);
    for (TfrmWorkerList* window : {list, f.twin})
    {
        QCOMPARE(SearchByCaptions(window), (QStringList{"Name", "Surname", "ID"}));
        QCOMPARE(window->cbxSearchBy->currentIndex(), 0);
        QCOMPARE(window->edtSearch->inputMode(), TDBEdit::imNormal);

        const TDBGrid* grid = window->dbcGrid;
        QCOMPARE(grid->DataSource(), f.dm->dsQWorker);
        QStringList shown;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            shown << grid->model()->headerData(c, Qt::Horizontal).toString() + "|" +
                         QString::number(grid->Columns().at(c).Width) + "|" +
                         grid->GridModel()->ColumnAt(c).FieldName;
        QCOMPARE(shown, (QStringList{"Name|110|Name", "Surname|119|Surname", "ID/Passport #|89|IDNR",
                                     "Calls|55|CallCount"}));
        QVERIFY(!grid->horizontalHeader()->isSortIndicatorShown());
    }
    QCOMPARE(f.listed(), (QStringList{"W1:2", "W2:0", "W3:1"}));
    // After the fixture is set up the main list is the active data list.
    QCOMPARE(g_pActiveDataList, static_cast<TfrmDataList*>(list));
}

// The main list's menu starts with a separator, and Edit is its default action.
void TestWorkers::menus()
{
    Fixture f;
    QCOMPARE(MenuTexts(f.list->pmnuWorkerOptions), (QStringList{"-", "New", "Edit", "Delete"}));
    QCOMPARE(f.list->pmnuWorkerOptions->defaultAction(), f.list->miEdit);
    QCOMPARE(f.list->dbcGrid->PopupMenu(), f.list->pmnuWorkerOptions);

    // Shown as the pick list, the twin picks rather than edits; its search box starts empty.
    QStringList twinMenu;
    QAction* twinDefault = nullptr;
    QString searchText = "x";
    // Text set before the pick list opens, to show that opening it clears the search box.
    f.twin->edtSearch->setText("Bo");
    f.dialogs.modalScripts.enqueue(
        [&](TForm&)
        {
            twinMenu = MenuTexts(f.twin->pmnuWorkerOptions);
            twinDefault = f.twin->pmnuWorkerOptions->defaultAction();
            searchText = f.twin->edtSearch->text();
            Click(f.twin->btnCancel);
        });
    // Opens the twin as a modal pick list; the queued script reads its state and cancels.
    ExecuteWorkerList(nullptr);
    QCOMPARE(twinMenu, (QStringList{"Select", "-", "New", "Edit", "Delete"}));
    QCOMPARE(twinDefault, f.twin->miSelect);
    QCOMPARE(searchText, QString());
}

// answer is the reply queued for the delete confirmation. vanished removes W1 by SQL after the
// list was read, so the list still shows it while the table no longer holds it. In "gone already"
// the confirmed delete then fails with a message, returns false and leaves the list as it was.
void TestWorkers::deleteWorker_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("vanished"); // the worker was deleted elsewhere after the list was read
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("workers");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("yes") << int(mrYes) << false << true << QStringList{AskDelete} << QStringList{"W2", "W3"}
                         << QStringList{"W2:0", "W3:1"};
    QTest::newRow("no") << int(mrNo) << false << false << QStringList{AskDelete}
                        << QStringList{"W1", "W2", "W3"} << QStringList{"W1:2", "W2:0", "W3:1"};
    QTest::newRow("gone already") << int(mrYes) << true << false
                                  << QStringList{AskDelete, "Error deleting record: Record not found!"}
                                  << QStringList{"W2", "W3"} << QStringList{"W1:2", "W2:0", "W3:1"};
}

void TestWorkers::deleteWorker()
{
    QFETCH(int, answer);
    QFETCH(bool, vanished);
    QFETCH(bool, result);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, workers);
    QFETCH(QStringList, listed);
    Fixture f;
    // The list is put on W1, the row DeleteCurrentRecord acts on.
    f.go("W1");
    if (vanished)
        f.exec("DELETE FROM Worker WHERE WorkerNR = 'W1'");
    // The confirmation takes this queued reply instead of waiting for the user.
    f.dialogs.answers.enqueue(TModalResult(answer));

    // True only when the row was deleted; after a delete, the list shows the remaining workers
    // with their counts.
    QCOMPARE(f.list->DeleteCurrentRecord(), result);

    QCOMPARE(f.dialogs.texts(), messages);
    QCOMPARE(f.column("SELECT WorkerNR FROM Worker ORDER BY WorkerNR"), workers);
    QCOMPARE(f.listed(), listed);
    // The calls stay, still carrying the worker's number.
    QCOMPARE(f.column("SELECT CallNr || ':' || WorkerNr FROM Call ORDER BY CallNr"),
             (QStringList{"000001:W1", "000002:W1", "000003:W3", "000004:"}));
}

// OK, the Select menu entry and a double-click all return the current row's number; Cancel and
// closing the window return an empty string.
void TestWorkers::pickList_data()
{
    QTest::addColumn<QString>("action"); // what the user does in the pick list
    QTest::addColumn<QString>("picked");

    QTest::newRow("ok") << "ok"
                        << "W3";
    QTest::newRow("select from the menu") << "select"
                                          << "W3";
    QTest::newRow("double-click") << "dblclick"
                                  << "W3";
    QTest::newRow("cancel") << "cancel" << QString();
    QTest::newRow("closed") << "close" << QString();
}

// Both windows show dsQWorker, so f.go inside the script moves the row the twin picks from. The
// list starts on W1, the pick takes W3, and afterwards the list must be back on W1.
void TestWorkers::pickList()
{
    QFETCH(QString, action);
    QFETCH(QString, picked);
    Fixture f;
    f.go("W1");
    f.dialogs.modalScripts.enqueue(
        [&](TForm& form)
        {
            // Done inside the script, while the twin is shown as the modal pick list.
            f.go("W3");
            if (action == "ok")
                Click(f.twin->btnOK);
            else if (action == "select")
                f.twin->miSelect->trigger();
            else if (action == "dblclick")
                f.twin->dbcGridDblClick(f.twin->dbcGrid);
            else if (action == "cancel")
                Click(f.twin->btnCancel);
            else
                form.close();
        });

    // Every picking action returns "W3"; cancel and close return an empty string.
    QCOMPARE(ExecuteWorkerList(nullptr), picked);

    QCOMPARE(f.dialogs.modalForms, QStringList{"TfrmWorkerList"});
    // The workers list is back on its own row.
    QCOMPARE(f.current(), QString("W1"));
    QCOMPARE(g_pActiveDataList, static_cast<TfrmDataList*>(f.list));
}

// With frmWorkerList null the pick returns an empty string, writes one trace line and opens no
// form.
void TestWorkers::pickListWithoutList()
{
    Fixture f;
    TfrmWorkerList* list = frmWorkerList;
    frmWorkerList = nullptr;
    // Collects the trace lines written while it exists.
    TraceLog log;
    QCOMPARE(ExecuteWorkerList(nullptr), QString());
    // Restored before any check, so that a failing check, which returns at once, does not leave
    // the global null.
    frmWorkerList = list;
    QCOMPARE(log.lines, QStringList{"FWorkerList|TfrmWorkerList::ExecuteWorkerList|frmWorkerList is Null"});
    QVERIFY(f.dialogs.modalForms.isEmpty());
}

// With OK the typed "w7" is stored upper-cased as W7 with no calls; with Cancel only W1 remains.
void TestWorkers::newWorkerFromTheMainWindow_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("OK") << true << QStringList{"W1:1", "W7:0"};
    QTest::newRow("Cancel") << false << QStringList{"W1:1"};
}

// Runs the whole main window: the New Worker action opens the editor modally. The script types and
// presses OK or Cancel, and no message beyond those from start-up may appear. The shared worker
// query must then hold the expected rows.
void TestWorkers::newWorkerFromTheMainWindow()
{
    QFETCH(bool, stored);
    QFETCH(QStringList, listed);
    MainWindowRun run;
    QVERIFY(run.Run(
        [&]
        {
            run.Insert("INSERT INTO Worker (WorkerNR, Name) VALUES (:WorkerNR, :Name)", {"W1", "Ann"});
            run.Insert("INSERT INTO Call (CallNr, WorkerNr) VALUES (:CallNr, :WorkerNr)", {"000001", "W1"});
            run.program.dialogs.modalScripts.enqueue(
                [&](TForm& form)
                {
                    auto& editor = static_cast<TfrmWorkerEdtr&>(form);
                    QTest::keyClicks(editor.edtWorkerNR->edit(), QStringLiteral("w7"));
                    QTest::keyClicks(editor.edtSurname->edit(), QStringLiteral("Mokoena"));
                    (stored ? editor.btnOk : editor.btnCancel)->click();
                });
            // What the start-up said is not the editor's.
            const qsizetype startUpMessages = run.program.dialogs.texts().size();
            QVERIFY(frmMain->actNewWorker->Execute());
            QCOMPARE(run.program.dialogs.modalForms, QStringList{"TfrmWorkerEdtr"});
            // Messages from start-up are skipped by position.
            QCOMPARE(run.program.dialogs.texts().mid(startUpMessages), QStringList());
            QStringList rows;
            TQuery* query = dmlGlobals->sqlWorker;
            // Sorted by number so the rows compare in a fixed order.
            query->SetSortField("WorkerNR");
            // Positions 3 and 4 are read by index, and the expected "W1:1" shows them to be the
            // number and the call count.
            for (int row = 0; row < query->RecordCount(); ++row)
                rows << query->RowValues(row).value(3).toString() + ':' +
                            query->RowValues(row).value(4).toString();
            QCOMPARE(rows, listed);
        }));
}

QTEST_MAIN(TestWorkers)
#include "tst_workers.moc"
