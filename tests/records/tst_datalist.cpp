// The list window base: search-by choices, incremental search, editing, adding and deleting through the
// list, the sort that keeps the current record, the pick list, the idle refresh and the current list.
#include "core/Debugctrl.h"
#include "platform/ui/Actions.h"
#include "platform/ui/DBEdit.h"
#include "records/FBaseEditor.h"
#include "records/FDataList.h"
#include "support/Caught.h"
#include "support/ListDriving.h"
#include "support/ListWindowFixture.h"
#include "support/Recorders.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace
{

// Workers in list order (by number); several surnames start alike in different letter cases.
const QList<std::pair<QString, QString>> kWorkers{
    {"1001", "Adams"}, {"1002", "abbot"}, {"2001", "Baker"}, {"2002", "ABBEY"}, {"3001", "Abel"}};

// Search-by entries of the test list.
enum Entry
{
    // Tests the list window base TfrmDataList through WorkerList, a subclass over a live query of
    // the seeded Worker table, with a WorkerEditor as its record editor and a popup twin over the
    // same data source. The Fixture makes the query, editor, list and twin and activates the list;
    // tests then drive the search box, grid and editor with simulated keys and clicks. Dialogs are
    // recorded in f.dialogs, which answers message boxes from a queue and runs queued scripts
    // while a modal form is shown, so those scripts play the editor or the twin. TraceLog captures
    // the trace lines written when a list lacks a dataset, editor or twin.
    BySurname,
    ByNumber,
    ByName
};

// The record editor of workers: number and surname.
class WorkerEditor : public TfrmBaseEditor
{
public:
    // Builds one labelled data edit per field, each bound to source, and binds the editor to the
    // same dataset. WatchDataControls is called only after both edits exist and are bound.
    explicit WorkerEditor(TDataSource* source) : TfrmBaseEditor(nullptr)
    {
        // Used in the editor's failure text, as in Unable to show Worker editor: No dataset
        // object.
        EntityName = QStringLiteral("Worker");
        DataSet = source->DataSet();
        auto* layout = new QFormLayout(ClientArea());
        for (auto [edit, field] : {std::pair{&edtWorkerNR, "WorkerNR"}, std::pair{&edtSurname, "Surname"}})
        {
            *edit = new TDBEdit;
            (*edit)->setDataField(QLatin1String(field));
            (*edit)->setDataSource(source);
            layout->addRow(QLatin1String(field), *edit);
        }
        WatchDataControls();
    }
    TDBEdit* edtWorkerNR = nullptr;
    TDBEdit* edtSurname = nullptr;
};

// A list of workers over a live query of its own, paired with the data module's worker table.
class WorkerList : public TfrmDataList
{
public:
    // Points the grid and m_pDataset at the source's dataset, with m_pDataset left null if there
    // is no source. It then registers three search-by entries in the order of the Entry enum, only
    // Worker # being numeric. ApplySearchByEntries fills the search-by box, which formLayout
    // expects to hold three entries with Surname first.
    WorkerList(QObject* owner, bool popup, TDataSource* source, TDBTableAccess* access,
               TfrmBaseEditor* editor, const QString& keyField = QStringLiteral("WorkerNR"))
        : TfrmDataList(owner, popup)
    {
        dbcGrid->SetDataSource(source);
        m_pDataset = source ? source->DataSet() : nullptr;
        m_pTableAccess = access;
        m_pEditor = editor;
        m_KeyField = keyField;
        m_SearchByList.Add({QStringLiteral("Surname"), QStringLiteral("Surname"), false});
        m_SearchByList.Add({QStringLiteral("Worker #"), QStringLiteral("WorkerNR"), true});
        m_SearchByList.Add({QStringLiteral("Name"), QStringLiteral("Name"), false});
        ApplySearchByEntries();
    }

    // Counts refresh requests instead of loading anything, so processIdle can check how often the
    // base class asks for a refresh.
    void RefreshDetails() override { ++detailRefreshes; }

    using TfrmDataList::dbcGridClick;
    using TfrmDataList::FormActivate;
    using TfrmDataList::FormDeactivate;
    using TfrmDataList::m_bDetailsDirty;
    using TfrmDataList::m_pDataset;
    using TfrmDataList::m_pEditor;
    using TfrmDataList::m_SearchByList;
    using TfrmDataList::m_SearchField;
    using TfrmDataList::m_SortKey;
    int detailRefreshes = 0;
};

class Fixture : public ListWindowFixture
{
public:
    // Seeds the five workers, naming them Name0 to Name4 by position, so a Name search for name3
    // must land on the fourth one, 2002. The query is live and sorted by WorkerNR, so list order
    // is kWorkers order. The list and its popup twin share source, access and editor, and the
    // editor is handed to app so the destructor removes it with the lists.
    Fixture()
    {
        for (int i = 0; i < kWorkers.size(); ++i)
            exec("INSERT INTO Worker (WorkerNR, Surname, Name) VALUES (:nr, :surname, :name)",
                 {kWorkers[i].first, kWorkers[i].second, QStringLiteral("Name%1").arg(i)});
        dm->SetDatabaseActive(true);
        query.SetSQL(QStringLiteral("SELECT WorkerNR, Surname, Name FROM Worker"));
        query.SetRequestLive(true);
        query.SetSortField(QStringLiteral("WorkerNR"));
        query.SetDatabaseName(dm->DatabasePath.Str());
        query.Open();
        source.SetDataSet(&query);
        editor = new WorkerEditor(dm->dsWorker);
        app.InsertComponent(editor);
        list = makeList();
        list->frmPopup = twin = new WorkerList(&app, true, &source, &access, editor);
        activate(list);
    }
    // Destroys every component app owns: both lists, any extra list from makeList, and the editor.
    ~Fixture() { app.DestroyComponents(); }

    // Another list window over the same workers, shown as the program shows them: maximised.
    WorkerList* makeList(const QString& keyField = QStringLiteral("WorkerNR"))
    {
        auto* made = new WorkerList(&app, false, &source, &access, editor, keyField);
        made->SetWindowState(wsMaximized);
        QCoreApplication::processEvents();
        return made;
    }

    // Key of the query's current record, which the list and its grid follow.
    QString current() const { return query.FieldByName("WorkerNR")->AsString(); }
    // Fails the test if the key is not in the query.
    void go(const QString& key) { QVERIFY(query.Locate("WorkerNR", key)); }
    // Row of a key in list order, which is kWorkers order because the query sorts by WorkerNR; -1
    // for an unknown key.
    int rowOf(const QString& key) const
    {
        for (int i = 0; i < kWorkers.size(); ++i)
            if (kWorkers[i].first == key)
                return i;
        return -1;
    }
    QStringList storedNumbers() const { return column("SELECT WorkerNR FROM Worker ORDER BY WorkerNR"); }
    // Runs `whileShown` in the next dialog shown modally.
    void whenShown(std::function<void(TForm&)> whileShown) { dialogs.modalScripts.enqueue(whileShown); }

    // The list's own dataset; it is opened live so edits and deletes made through the list can
    // reach the table.
    TQuery query;
    TDataSource source;
    // Ties the data module's worker table, which the editor edits, to this query by WorkerNR;
    // pickList calls its RefreshView to reread the list after a change.
    TDBTableAccess access{dm->tblWorker, &query, QStringLiteral("WorkerNR")};
    WorkerEditor* editor = nullptr;
    WorkerList* list = nullptr;
    WorkerList* twin = nullptr;
};

// setCurrentIndex alone does not emit activated, so the signal is emitted by hand so the list
// reacts as if the user had picked the entry.
void ChooseSearchBy(TfrmDataList* list, int index)
{
    list->cbxSearchBy->setCurrentIndex(index);
    emit list->cbxSearchBy->activated(index);
}

// Types into the search box; '\b' is the backspace key. Returns the current key after each keystroke.
QStringList TypeSearch(Fixture& f, const QString& keys)
{
    QStringList positions;
    for (const QChar key : keys)
    {
        if (key == '\b')
            QTest::keyClick(f.list->edtSearch->edit(), Qt::Key_Backspace);
        else
            QTest::keyClicks(f.list->edtSearch->edit(), QString(key));
        // Read after every keystroke so a test can see where each partial text landed.
        positions << f.current();
    }
    return positions;
}

// Clicks the centre of the row's first cell on the viewport, which is where the grid receives
// mouse input.
void ClickRow(TDBGrid* grid, int row, bool twice = false)
{
    const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
    if (twice)
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
}

void TypeInto(TDBEdit* edit, const QString& text)
{
    // Selecting all first makes the typed keys replace the text instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Plays steps in the editor: "nr=X" and "surname=X" type, "ok", "apply" and "cancel" click.
void PlayEditor(WorkerEditor& editor, const QStringList& steps)
{
    for (const QString& step : steps)
    {
        if (step.startsWith("nr="))
            TypeInto(editor.edtWorkerNR, step.mid(3));
        else if (step.startsWith("surname="))
            TypeInto(editor.edtSurname, step.mid(8));
        else if (step == "ok")
            QTest::mouseClick(editor.btnOk, Qt::LeftButton);
        else if (step == "apply")
            QTest::mouseClick(editor.btnApply, Qt::LeftButton);
        else if (step == "cancel")
            QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
        // Events are processed after each step so the editor has handled one click or edit before
        // the next begins.
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestDataList : public QObject
{
    Q_OBJECT

private slots:
    void setActiveIndex_data();
    void setActiveIndex();
    void captionsInEntryOrder();
    void formLayout_data();
    void formLayout();
    void incrementalSearch_data();
    void incrementalSearch();
    void changingSearchByEmptiesTheBox_data();
    void changingSearchByEmptiesTheBox();
    void canEditAndDelete_data();
    void canEditAndDelete();
    void editAndAppend_data();
    void editAndAppend();
    void editingAVanishedRowOpensNothing();
    void editorFailurePassesThrough();
    void missingPartsAreTraced_data();
    void missingPartsAreTraced();
    void confirmDelete_data();
    void confirmDelete();
    void deleteCurrentRecord_data();
    void deleteCurrentRecord();
    void doubleClick_data();
    void doubleClick();
    void sortKeepsTheCurrentRecord_data();
    void sortKeepsTheCurrentRecord();
    void sortWithoutKeyOrRowsLocatesNothing_data();
    void sortWithoutKeyOrRowsLocatesNothing();
    void pickList_data();
    void pickList();
    void pickListWithoutTwin();
    void processIdle_data();
    void processIdle();
    void rowChangeWithoutDetails();
    void goToWithoutTarget();
    void currentList_data();
    void currentList();
    void activationColours_data();
    void activationColours();
    void setTitle();
};

// Indexes 0 to 2 are the three entries; -1, 3 and 50 lie outside and must be rejected.
void TestDataList::setActiveIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("valid");
    QTest::newRow("first") << 0 << true;
    QTest::newRow("last") << 2 << true;
    QTest::newRow("below zero") << -1 << false;
    QTest::newRow("the number of entries") << 3 << false;
    QTest::newRow("far beyond") << 50 << false;
}

// Starts on Worker # and wraps the list's own change handler so every call is recorded yet still
// reaches the list. A valid index must move the active entry, the search-by box and the list's
// search field, and fire the handler once with that entry's field and numeric flag. An invalid
// index must leave Worker # active, fire nothing, and write exactly one Invalid Index trace line.
void TestDataList::setActiveIndex()
{
    QFETCH(int, index);
    QFETCH(bool, valid);
    Fixture f;
    ChooseSearchBy(f.list, ByNumber);
    TraceLog trace;
    QList<QVariantList> changes;
    TSearchByList& entries = f.list->m_SearchByList;
    // Kept so the wrapper can forward the change; without the forward the list would never learn
    // of it and m_SearchField would not follow.
    const TSearchByList::ChangeEvent listsOwn = entries.OnChange;
    entries.OnChange = [&](int i, const QString& field, bool numeric)
    {
        changes << QVariantList{i, field, numeric};
        listsOwn(i, field, numeric);
    };

    entries.SetActiveIndex(index);

    const int active = valid ? index : int(ByNumber);
    QCOMPARE(entries.ActiveIndex, active);
    QCOMPARE(entries.ActiveField, entries.Entries[active].Field);
    QCOMPARE(entries.ActiveNumeric, entries.Entries[active].Numeric);
    QCOMPARE(f.list->cbxSearchBy->currentIndex(), active);
    QCOMPARE(f.list->m_SearchField, entries.Entries[active].Field);
    if (valid)
    {
        QCOMPARE(changes, (QList<QVariantList>{
                              {index, entries.Entries[index].Field, entries.Entries[index].Numeric}}));
        QVERIFY(trace.lines.isEmpty());
    }
    else
    {
        QVERIFY(changes.isEmpty());
        QCOMPARE(trace.lines, QStringList{"FDataList|TSearchByList::SetActiveIndex|Invalid Index"});
    }
}

// A new TSearchByList gives no captions; after two adds the captions follow the order added.
void TestDataList::captionsInEntryOrder()
{
    TSearchByList entries;
    QCOMPARE(entries.GetCaptions().Text(), QString());
    entries.Add({"Call #", "CallNr", false});
    entries.Add({"Count", "Qty", true});
    QCOMPARE(entries.GetCaptions().Strings(), (QStringList{"Call #", "Count"}));
    // Made, not yet chosen.
    QCOMPARE(entries.ActiveIndex, 0);
    QCOMPARE(entries.ActiveField, QString());
    QCOMPARE(entries.ActiveNumeric, false);
}

void TestDataList::formLayout_data()
{
    QTest::addColumn<bool>("popup");
    QTest::newRow("list window") << false;
    QTest::newRow("popup twin") << true;
}

// The list and its popup twin must share one layout: the XXX List caption, a 57-pixel title panel
// holding that caption as centred bold markup, Search and Search By labels, and three search-by
// entries. Only the twin shows Ok and Cancel, is a normal rather than MDI child form, is centred
// on the main form and starts hidden.
void TestDataList::formLayout()
{
    QFETCH(bool, popup);
    Fixture f;
    WorkerList* form = popup ? f.twin : f.list;

    QCOMPARE(form->Caption(), QString("XXX List"));
    QCOMPARE(form->pnlMain->height(), 57);
    QCOMPARE(form->pnlMain->Caption(), QString("<B><P align=\"center\">XXX List</P></B>"));
    QCOMPARE(form->edtSearch->labelCaption(), QString("Search"));
    QCOMPARE(form->cbxSearchBy->count(), 3);
    QCOMPARE(form->cbxSearchBy->itemText(0), QString("Surname"));
    const QList<QLabel*> labels = form->pnlMain->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [&](QLabel* l)
                        { return l->text() == "Search By" && l->buddy() == form->cbxSearchBy; }));
    QCOMPARE(form->btnOK->text(), QString("&Ok"));
    QCOMPARE(form->btnCancel->text(), QString("&Cancel"));
    QCOMPARE(form->btnOK->isVisibleTo(form), popup);
    QCOMPARE(form->btnCancel->isVisibleTo(form), popup);
    QCOMPARE(form->IsPopup(), popup);
    QCOMPARE(form->FormStyle(), popup ? fsNormal : fsMDIChild);
    QCOMPARE(form->isVisible(), !popup);
    if (popup)
        QCOMPARE(form->Position(), poMainFormCenter);
    QCOMPARE(form->dbcGrid->verticalHeader()->width(), 20);
    QCOMPARE(form->dbcGrid->verticalHeader()->defaultSectionSize(), 22);
    QCOMPARE(form->dbcGrid->selectionBehavior(), QAbstractItemView::SelectRows);
}

// Matching ignores letter case and takes the first match in list order: from 3001, a lands on
// Adams 1001 and ab on abbot 1002. Typing further narrows, so abbe moves from abbot to ABBEY 2002.
// A text with no match leaves the record where it was, and so does erasing the text. The numeric
// entry refuses letters, so 2a00b2 leaves 2002 in the box and the letter keys move nothing. On the
// Name entry, name3 finds Name3, which is 2002.
void TestDataList::incrementalSearch_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("positions"); // the current worker after each keystroke
    QTest::addColumn<QString>("boxText");

    QTest::newRow("letter case ignored, first in list order") << int(BySurname) << "3001"
                                                              << "ab" << QStringList{"1001", "1002"} << "ab";
    QTest::newRow("typing further narrows")
        << int(BySurname) << "1001"
        << "abbe" << QStringList{"1001", "1002", "1002", "2002"} << "abbe";
    QTest::newRow("capitals find small letters") << int(BySurname) << "1001"
                                                 << "ABE" << QStringList{"1001", "1002", "3001"} << "ABE";
    QTest::newRow("no match keeps the record") << int(BySurname) << "1001"
                                               << "bz" << QStringList{"2001", "2001"} << "bz";
    QTest::newRow("deleting the text keeps the record")
        << int(BySurname) << "1001"
        << "ba\b\b" << QStringList{"2001", "2001", "2001", "2001"} << "";
    QTest::newRow("numeric entry refuses letters")
        << int(ByNumber) << "1001"
        << "2a00b2" << QStringList{"2001", "2001", "2001", "2001", "2001", "2002"} << "2002";
    QTest::newRow("text entry takes digits")
        << int(ByName) << "1001"
        << "name3" << QStringList{"1001", "1001", "1001", "1001", "2002"} << "name3";
}

// Chooses the entry before going to the start record, then types the keys one at a time.
void TestDataList::incrementalSearch()
{
    QFETCH(int, entry);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QStringList, positions);
    QFETCH(QString, boxText);
    Fixture f;
    ChooseSearchBy(f.list, entry);
    f.go(start);

    QCOMPARE(TypeSearch(f, keys), positions);
    QCOMPARE(f.list->edtSearch->text(), boxText);
    // The grid shows the record found.
    QCOMPARE(f.list->dbcGrid->Row(), f.rowOf(positions.last()));
}

// mode is the input mode the search box must switch to: digits only for the numeric Worker #
// entry, normal text otherwise. Choosing the entry already active must still empty the box.
void TestDataList::changingSearchByEmptiesTheBox_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("field");
    QTest::addColumn<TDBEdit::InputMode>("mode");
    QTest::newRow("to a numeric entry") << int(BySurname) << int(ByNumber) << "WorkerNR" << TDBEdit::imDigits;
    QTest::newRow("back to text") << int(ByNumber) << int(ByName) << "Name" << TDBEdit::imNormal;
    QTest::newRow("the same entry again")
        << int(BySurname) << int(BySurname) << "Surname" << TDBEdit::imNormal;
}

// Types 2 and then a, which a numeric entry refuses, so the box holds text in every case before
// the switch. The switch must empty the box and set the field and mode without moving the record.
void TestDataList::changingSearchByEmptiesTheBox()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, field);
    QFETCH(TDBEdit::InputMode, mode);
    Fixture f;
    ChooseSearchBy(f.list, from);
    TypeSearch(f, "2");
    QTest::keyClicks(f.list->edtSearch->edit(), "a");
    const QString before = f.current();

    ChooseSearchBy(f.list, to);

    QCOMPARE(f.list->edtSearch->text(), QString());
    QCOMPARE(f.list->m_SearchField, field);
    QCOMPARE(f.list->edtSearch->inputMode(), mode);
    QCOMPARE(f.current(), before);
}

void TestDataList::canEditAndDelete_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("can");
    QTest::newRow("records shown") << "open" << true;
    QTest::newRow("filtered to nothing") << "empty" << false;
    QTest::newRow("closed") << "closed" << false;
    QTest::newRow("no dataset") << "none" << false;
}

// Editing and deleting are expected only with an open dataset that has rows. A filter matching
// nothing, a closed query or no dataset at all turns both off, and printing is off in every case
// for this list.
void TestDataList::canEditAndDelete()
{
    QFETCH(QString, state);
    QFETCH(bool, can);
    Fixture f;
    if (state == "empty")
    {
        f.query.SetFilter("Surname='Nobody'");
        f.query.SetFiltered(true);
    }
    else if (state == "closed")
        f.query.Close();
    else if (state == "none")
        f.list->m_pDataset = nullptr;

    QCOMPARE(f.list->CanEdit(), can);
    QCOMPARE(f.list->CanDelete(), can);
    QCOMPARE(f.list->CanPrint(), false);
}

// result is what EditCurrentRecord or AppendRecord returns, true only when Ok stores a change; Ok
// with nothing changed returns false. A change already stored by Apply stays stored after Cancel
// while the call still returns false. After an applied add, the list stands on the new record 1500
// instead of going back to 2001.
void TestDataList::editAndAppend_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("current"); // the list's current worker afterwards
    QTest::addColumn<QString>("surname"); // as the list shows it
    QTest::addColumn<QStringList>("stored");

    const QStringList all{"1001", "1002", "2001", "2002", "3001"};
    QTest::newRow("edit stored") << true << QStringList{"surname=Zed", "ok"} << true << "2001"
                                 << "Zed" << all;
    QTest::newRow("edit left unchanged") << true << QStringList{"ok"} << false << "2001"
                                         << "Baker" << all;
    QTest::newRow("edit cancelled") << true << QStringList{"surname=Zed", "cancel"} << false << "2001"
                                    << "Baker" << all;
    QTest::newRow("edit applied, then cancelled")
        << true << QStringList{"surname=Zed", "apply", "surname=Zoe", "cancel"} << false << "2001"
        << "Zed" << all;
    QTest::newRow("add stored") << false << QStringList{"nr=1500", "surname=New", "ok"} << true << "1500"
                                << "New" << QStringList{"1001", "1002", "1500", "2001", "2002", "3001"};
    QTest::newRow("add cancelled") << false << QStringList{"nr=1500", "surname=New", "cancel"} << false
                                   << "2001"
                                   << "Baker" << all;
    QTest::newRow("add applied, then cancelled")
        << false << QStringList{"nr=1500", "surname=New", "apply", "cancel"} << false << "1500"
        << "New" << QStringList{"1001", "1002", "1500", "2001", "2002", "3001"};
}

// The editor must open exactly once, in edit mode only when editing, showing 2001 for an edit and
// an empty number for an add. Afterwards the current worker, the surname the list shows and the
// stored numbers must match the row, and the grid row must equal the query's RecNo.
void TestDataList::editAndAppend()
{
    QFETCH(bool, editing);
    QFETCH(QStringList, steps);
    QFETCH(bool, result);
    QFETCH(QString, current);
    QFETCH(QString, surname);
    QFETCH(QStringList, stored);
    Fixture f;
    f.go("2001");
    // The table stands elsewhere: editing must move it to the list's row first.
    f.dm->tblWorker->First();
    // Starts at the opposite of the expected mode, so the check fails if the editor is never
    // shown.
    bool editModeShown = !editing;
    QString recordShown;
    f.whenShown(
        [&](TForm&)
        {
            editModeShown = f.editor->EditMode;
            recordShown = f.editor->edtWorkerNR->text();
            PlayEditor(*f.editor, steps);
        });

    QCOMPARE(editing ? f.list->EditCurrentRecord() : f.list->AppendRecord(), result);

    QCOMPARE(f.dialogs.modalForms.size(), 1);
    QCOMPARE(editModeShown, editing);
    QCOMPARE(recordShown, editing ? QString("2001") : QString());
    QCOMPARE(f.current(), current);
    QCOMPARE(f.query.FieldByName("Surname")->AsString(), surname);
    QCOMPARE(f.storedNumbers(), stored);
    QCOMPARE(f.list->dbcGrid->Row(), f.query.RecNo());
}

// 2001 is deleted behind the list while the worker table stands on 1001. Editing must then open no
// editor, show one error with only an Ok button, and leave the table browsing at 1001.
void TestDataList::editingAVanishedRowOpensNothing()
{
    Fixture f;
    f.go("2001");
    f.dm->tblWorker->First();
    f.exec("DELETE FROM Worker WHERE WorkerNR = '2001'");

    QCOMPARE(f.list->EditCurrentRecord(), false);

    QCOMPARE(f.dialogs.modalForms, QStringList());
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].text, QString("Error editing record: Record not found!"));
    QCOMPARE(f.dialogs.shown[0].type, mtError);
    QCOMPARE(f.dialogs.shown[0].buttons, TMsgDlgButtons(mbOK));
    QCOMPARE(f.dm->tblWorker->State(), TDataSetState::dsBrowse);
    QCOMPARE(f.dm->tblWorker->FieldByName("WorkerNR")->AsString(), QString("1001"));
}

// With the editor's dataset cleared, both edit and add must let the failure escape as an exception
// whose text names the entity, and no editor may be shown.
void TestDataList::editorFailurePassesThrough()
{
    Fixture f;
    f.editor->DataSet = nullptr;
    QCOMPARE(CaughtMessage([&] { f.list->EditCurrentRecord(); }),
             QString("Unable to show Worker editor: No dataset object"));
    QCOMPARE(CaughtMessage([&] { f.list->AppendRecord(); }),
             QString("Unable to show Worker editor: No dataset object"));
    QCOMPARE(f.dialogs.modalForms, QStringList());
}

// Each row removes the dataset or the editor from the list and gives the single trace line,
// written as unit|method|text, that the operation must produce; the texts are compared exactly.
void TestDataList::missingPartsAreTraced_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("trace");
    QTest::newRow("edit without dataset") << "dataset"
                                          << "edit"
                                          << "FDataList|TfrmDataList::EditCurrentRecord|NULL dataset";
    QTest::newRow("edit without editor") << "editor"
                                         << "edit"
                                         << "FDataList|TfrmDataList::EditCurrentRecord|No Editor";
    QTest::newRow("add without dataset") << "dataset"
                                         << "append"
                                         << "FDataList|TfrmDataList::AppendRecord|NULL dataset";
    QTest::newRow("add without editor") << "editor"
                                        << "append"
                                        << "FDataList|TfrmDataList::AppendRecord|NULL Editor";
    QTest::newRow("delete without dataset") << "dataset"
                                            << "delete"
                                            << "FDataList|TfrmDataList::DeleteCurrentRecord|NULL dataset";
}

// Every operation must return false and leave only its trace line, with no message shown and no
// form opened.
void TestDataList::missingPartsAreTraced()
{
    QFETCH(QString, missing);
    QFETCH(QString, operation);
    QFETCH(QString, trace);
    Fixture f;
    if (missing == "dataset")
        f.list->m_pDataset = nullptr;
    else
        f.list->m_pEditor = nullptr;
    TraceLog log;

    const bool result = operation == "edit"     ? f.list->EditCurrentRecord()
                        : operation == "append" ? f.list->AppendRecord()
                                                : f.list->DeleteCurrentRecord();

    QCOMPARE(result, false);
    QCOMPARE(log.lines, QStringList{trace});
    QVERIFY(f.dialogs.shown.isEmpty());
    QVERIFY(f.dialogs.modalForms.isEmpty());
}

void TestDataList::confirmDelete_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("yes") << int(mrYes) << true;
    QTest::newRow("no") << int(mrNo) << false;
}

// The question must be an information dialog with Yes and No, and only Yes confirms.
void TestDataList::confirmDelete()
{
    QFETCH(int, answer);
    QFETCH(bool, confirmed);
    Fixture f;
    f.dialogs.answers.enqueue(answer);
    QCOMPARE(f.list->ConfirmDelete(), confirmed);
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].text, QString("Delete the selected record?"));
    QCOMPARE(f.dialogs.shown[0].type, mtInformation);
    QCOMPARE(f.dialogs.shown[0].buttons, mbYes | mbNo);
    // Enter keeps the record.
    QCOMPARE(f.dialogs.shown[0].defaultButton, mbNo);
}

// stored is what the table holds afterwards and listed is what the query's rows show. When 2001
// was deleted behind the list, Yes still returns true but adds a Record not found error, and the
// list's rows stay as they were.
void TestDataList::deleteCurrentRecord_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("vanished"); // the row was deleted behind the list
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("listed");

    const QString question = "Delete the selected record?";
    const QStringList all{"1001", "1002", "2001", "2002", "3001"};
    const QStringList without{"1001", "1002", "2002", "3001"};
    QTest::newRow("no") << int(mrNo) << false << false << QStringList{question} << all << all;
    QTest::newRow("yes") << int(mrYes) << false << true << QStringList{question} << without << without;
    QTest::newRow("row gone") << int(mrYes) << true << true
                              << QStringList{question, "Error deleting record: Record not found!"} << without
                              << all;
}

// The listed keys are read from the query row by row, so they show what the list holds rather than
// what the table stores.
void TestDataList::deleteCurrentRecord()
{
    QFETCH(int, answer);
    QFETCH(bool, vanished);
    QFETCH(bool, result);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, listed);
    Fixture f;
    f.go("2001");
    if (vanished)
        f.exec("DELETE FROM Worker WHERE WorkerNR = '2001'");
    f.dialogs.answers.enqueue(answer);

    QCOMPARE(f.list->DeleteCurrentRecord(), result);

    QCOMPARE(f.dialogs.texts(), messages);
    if (messages.size() > 1)
        QCOMPARE(f.dialogs.shown[1].type, mtError);
    QCOMPARE(f.storedNumbers(), stored);
    QStringList shown;
    for (int row = 0; row < f.query.RecordCount(); ++row)
        shown << f.query.RowValues(row).value(0).toString();
    QCOMPARE(shown, listed);
}

void TestDataList::doubleClick_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QStringList>("modal");
    QTest::newRow("a row opens the editor on it") << false << QStringList{"TfrmBaseEditor"};
    QTest::newRow("an empty list opens nothing") << true << QStringList{};
}

// Double-clicking the 2002 row must open the editor once, in edit mode, with the worker table
// moved to 2002. With the list filtered to nothing there is no row to click, so the handler is
// called directly and nothing may open.
void TestDataList::doubleClick()
{
    QFETCH(bool, empty);
    QFETCH(QStringList, modal);
    Fixture f;
    if (empty)
    {
        f.query.SetFilter("Surname='Nobody'");
        f.query.SetFiltered(true);
    }
    bool editMode = false;
    QString shownRecord;
    f.whenShown(
        [&](TForm&)
        {
            editMode = f.editor->EditMode;
            shownRecord = f.dm->tblWorker->FieldByName("WorkerNR")->AsString();
        });

    if (empty)
        f.list->dbcGridDblClick(f.list->dbcGrid);
    else
        ClickRow(f.list->dbcGrid, f.rowOf("2002"), true);

    QCOMPARE(f.dialogs.modalForms, modal);
    if (!empty)
    {
        QVERIFY(editMode);
        QCOMPARE(shownRecord, QString("2002"));
    }
}

// column is the grid column to sort by, in the query's order (0 number, 1 surname, 2 name); key is
// the worker to stand on.
void TestDataList::sortKeepsTheCurrentRecord_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("key");
    QTest::newRow("by surname") << 1 << "2001";
    QTest::newRow("by name") << 2 << "1002";
    QTest::newRow("by number") << 0 << "3001";
}

// Sorting must keep the same worker current without a scroll, remember its key in m_SortKey and
// keep the grid row on the query row. The second half calls the CanSort and ClickSort handlers
// separately and moves the query between them, to the last row or to the first if the last is the
// key. This shows that ClickSort returns to the key saved by CanSort, not to the record that is
// current when ClickSort runs.
void TestDataList::sortKeepsTheCurrentRecord()
{
    QFETCH(int, column);
    QFETCH(QString, key);
    Fixture f;
    f.go(key);
    // The sort keeps the record itself: the list does not move to it once more.
    bool scrolled = false;
    f.query.AfterScroll = [&](TDataSet*) { scrolled = true; };

    f.list->dbcGrid->SortByColumn(column);
    QVERIFY(!scrolled);
    f.query.AfterScroll = nullptr;
    QCOMPARE(f.current(), key);
    QCOMPARE(f.list->m_SortKey, key);
    QCOMPARE(f.list->dbcGrid->Row(), f.query.RecNo());

    // The record saved before a sort is the one located after it, wherever the sort left the list.
    bool allow = false;
    f.list->dbcGridCanSort(f.list->dbcGrid, column, allow);
    QVERIFY(allow);
    f.query.Last();
    if (f.current() == key)
        f.query.First();
    f.list->dbcGridClickSort(f.list->dbcGrid, column);
    QCOMPARE(f.current(), key);
}

void TestDataList::sortWithoutKeyOrRowsLocatesNothing_data()
{
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<bool>("empty");
    QTest::newRow("no key field") << "" << false;
    QTest::newRow("empty list") << "WorkerNR" << true;
}

// A list made with no key field, or one filtered to nothing, saves no sort key, so the sort must
// locate nothing: m_SortKey stays empty and the query does not scroll.
void TestDataList::sortWithoutKeyOrRowsLocatesNothing()
{
    QFETCH(QString, keyField);
    QFETCH(bool, empty);
    Fixture f;
    WorkerList& list = *f.makeList(keyField);
    if (empty)
    {
        f.query.SetFilter("Surname='Nobody'");
        f.query.SetFiltered(true);
    }
    int scrolls = 0;
    f.query.AfterScroll = [&](TDataSet*) { ++scrolls; };

    bool allow = false;
    list.dbcGridCanSort(list.dbcGrid, 1, allow);
    QVERIFY(allow);
    if (!empty)
        f.go("3001");
    // Reset after go so that only moves made by the sort handler are counted.
    scrolls = 0;
    list.dbcGridClickSort(list.dbcGrid, 1);

    QCOMPARE(list.m_SortKey, QString());
    QCOMPARE(scrolls, 0);
    if (!empty)
        QCOMPARE(f.current(), QString("3001"));
}

// picked is what ExecutePopup returns for WorkerNR, and after is where the list must stand once
// the twin closes. Ok returns the clicked row's key and a double-click returns the double-clicked
// one; Cancel, the close box and Ok on an empty list return an empty string. The list goes back to
// 1002, the record it showed, except when that record was deleted in the twin.
void TestDataList::pickList_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("after"); // the list's current worker after the pick

    QTest::newRow("Ok on a row") << "ok" << false << "3001"
                                 << "1002";
    QTest::newRow("double-click on a row") << "dblclick" << false << "2002"
                                           << "1002";
    QTest::newRow("Cancel") << "cancel" << false << ""
                            << "1002";
    QTest::newRow("close box") << "close" << false << ""
                               << "1002";
    QTest::newRow("Ok on an empty list") << "ok" << true << ""
                                         << "";
    QTest::newRow("the shown record changed in the twin") << "change" << false << ""
                                                          << "1002";
    // The record to go back to is gone: the list stays where reading it again left it, and nothing fails.
    QTest::newRow("the shown record deleted in the twin") << "delete" << false << ""
                                                          << "1001";
}

// The twin must be shown modally at 618 by 270 and be hidden once ExecutePopup returns. In the
// change case the query is reopened read-only, then the twin's update and RefreshView outdate the
// row the list saved, and going back must still land on 1002 with no error.
void TestDataList::pickList()
{
    QFETCH(QString, action);
    QFETCH(bool, empty);
    QFETCH(QString, picked);
    QFETCH(QString, after);
    Fixture f;
    if (empty)
    {
        f.query.SetFilter("Surname='Nobody'");
        f.query.SetFiltered(true);
    }
    else
        f.go("1002");
    if (action == "change")
    {
        // A list that is only read: its bookmarks hold whole rows, which a change outdates.
        f.query.Close();
        f.query.SetRequestLive(false);
        f.query.Open();
        f.go("1002");
    }
    QSize shownSize;
    bool shownVisible = false;
    f.whenShown(
        [&](TForm& form)
        {
            // The form shown modally must be the twin itself.
            QCOMPARE(&form, static_cast<TForm*>(f.twin));
            shownSize = form.size();
            shownVisible = form.isVisible();
            if (action == "ok")
            {
                if (!empty)
                    ClickRow(f.twin->dbcGrid, f.rowOf("3001"));
                QTest::mouseClick(f.twin->btnOK, Qt::LeftButton);
            }
            else if (action == "dblclick")
                ClickRow(f.twin->dbcGrid, f.rowOf("2002"), true);
            else if (action == "cancel")
                QTest::mouseClick(f.twin->btnCancel, Qt::LeftButton);
            else if (action == "close")
                form.close();
            else if (action == "change")
            {
                f.exec("UPDATE Worker SET Surname = 'Zed' WHERE WorkerNR = '1002'");
                f.access.RefreshView();
                QTest::mouseClick(f.twin->btnCancel, Qt::LeftButton);
            }
            else if (action == "delete")
            {
                // Yes answers the twin's own delete question, which must be the only message
                // shown.
                f.dialogs.answers.enqueue(mrYes);
                f.twin->DeleteCurrentRecord();
                QTest::mouseClick(f.twin->btnCancel, Qt::LeftButton);
            }
        });

    QCOMPARE(f.list->ExecutePopup("WorkerNR"), picked);

    QCOMPARE(shownSize, QSize(618, 270));
    QVERIFY(shownVisible);
    QVERIFY(!f.twin->isVisible());
    QCOMPARE(f.query.IsEmpty() ? QString() : f.current(), after);
    // Only the delete's own question was shown: no error.
    QCOMPARE(f.dialogs.texts(),
             action == "delete" ? QStringList{"Delete the selected record?"} : QStringList{});
}

// Without a twin, ExecutePopup must return an empty string, trace frmPopup is NULL once, and open
// nothing.
void TestDataList::pickListWithoutTwin()
{
    Fixture f;
    f.list->frmPopup = nullptr;
    TraceLog log;
    QCOMPARE(f.list->ExecutePopup("WorkerNR"), QString());
    QCOMPARE(log.lines, QStringList{"FDataList|TfrmDataList::ExecutePopup|frmPopup is NULL"});
    QVERIFY(f.dialogs.modalForms.isEmpty());
}

void TestDataList::processIdle_data()
{
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<int>("refreshes");
    QTest::newRow("after a row change") << true << 1;
    QTest::newRow("nothing changed") << false << 0;
}

// ProcessIdle refreshes details only while m_bDetailsDirty is set and clears the flag, so the
// second call does nothing: one refresh after a row change, none otherwise.
void TestDataList::processIdle()
{
    QFETCH(bool, dirty);
    QFETCH(int, refreshes);
    Fixture f;
    f.list->m_bDetailsDirty = dirty;
    f.list->ProcessIdle();
    f.list->ProcessIdle();
    QCOMPARE(f.list->detailRefreshes, refreshes);
    QCOMPARE(f.list->m_bDetailsDirty, false);
}

// Moving down one row with the keyboard, from 1001 to 1002, must not mark this list's details
// dirty, so an idle pass refreshes nothing.
void TestDataList::rowChangeWithoutDetails()
{
    Fixture f;
    f.go("1001");
    RowDown(f.list->dbcGrid);
    QCOMPARE(f.current(), QString("1002"));
    QVERIFY(!f.list->m_bDetailsDirty);
    f.list->ProcessIdle();
    QCOMPARE(f.list->detailRefreshes, 0);
}

// A list asked for a go-to command it does not have: the command stays off and opens nothing.
void TestDataList::goToWithoutTarget()
{
    // For each go-to command, runs the update handler on an enabled action and expects it
    // disabled, then runs the execute handler anyway. The recorder must end with no view opened.
    Fixture f;
    RecordingDataView views;
    TAction command(QStringLiteral("Go"), f.list);
    using Handler = void (TfrmDataList::*)(TAction*);
    const QList<std::pair<Handler, Handler>> handlers{
        {&TfrmDataList::actGotoCustomerExecute, &TfrmDataList::actGotoCustomerUpdate},
        {&TfrmDataList::actGotoItemExecute, &TfrmDataList::actGotoItemUpdate},
        {&TfrmDataList::actGotoServiceContractExecute, &TfrmDataList::actGotoServiceContractUpdate},
        {&TfrmDataList::actGotoWorkerExecute, &TfrmDataList::actGotoWorkerUpdate}};
    for (const auto& [execute, update] : handlers)
    {
        // Enabled again before each update so every handler is seen turning the action off.
        command.setEnabled(true);
        (f.list->*update)(&command);
        QVERIFY(!command.isEnabled());
        (f.list->*execute)(&command);
    }
    QCOMPARE(views.views, QList<int>());
}

void TestDataList::currentList_data()
{
    // Steps: "A" and "B" activate that list window in the frame; "+x" and "-x" run x's activation and
    // deactivation handlers; "click x" clicks x's grid. "T" is A's popup twin.
    QTest::addColumn<QStringList>("steps");
    // current names the list expected in g_pActiveDataList afterwards, empty for none.
    QTest::addColumn<QString>("current");
    QTest::newRow("activating sets") << QStringList{"+A"} << "A";
    QTest::newRow("a window brought to the front") << QStringList{"A", "B"} << "B";
    QTest::newRow("and back") << QStringList{"A", "B", "A"} << "A";
    QTest::newRow("deactivating the current list clears") << QStringList{"+A", "-A"} << "";
    QTest::newRow("deactivating another list leaves it") << QStringList{"+A", "-B"} << "A";
    QTest::newRow("a grid click sets") << QStringList{"+A", "click B"} << "B";
    QTest::newRow("the twin never sets") << QStringList{"+A", "+T", "click T"} << "A";
    QTest::newRow("the twin never clears") << QStringList{"+A", "-T"} << "A";
    QTest::newRow("nothing current") << QStringList{"-A", "+T"} << "";
}

void TestDataList::currentList()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, current);
    Fixture f;
    WorkerList* b = f.makeList();
    const QMap<QString, WorkerList*> lists{{"A", f.list}, {"B", b}, {"T", f.twin}};
    // Cleared after the fixture has activated A, so every row starts with no current list.
    g_pActiveDataList = nullptr;

    for (const QString& step : steps)
    {
        // The last character of a step names its list, so click B and -B both pick B.
        WorkerList* list = lists.value(step.right(1));
        if (step.startsWith('+'))
            list->FormActivate();
        else if (step.startsWith('-'))
            list->FormDeactivate();
        else if (step.startsWith("click"))
            ClickRow(list->dbcGrid, 1);
        else
            f.activate(list);
    }

    QCOMPARE(g_pActiveDataList,
             current.isEmpty() ? nullptr : static_cast<TfrmDataList*>(lists.value(current)));
}

void TestDataList::activationColours_data()
{
    QTest::addColumn<bool>("popup");
    QTest::newRow("list window") << false;
    QTest::newRow("popup twin") << true;
}

// Activation gives the title panel the active caption colour and the grid a fixed selection
// colour. Deactivation sets both to the inactive caption colour, which must differ from the active
// one so the change is visible.
void TestDataList::activationColours()
{
    QFETCH(bool, popup);
    Fixture f;
    WorkerList* form = popup ? f.twin : f.list;

    form->FormActivate();
    QCOMPARE(form->pnlMain->CaptionColor(), TfrmDataList::ActiveCaptionColor());
    QCOMPARE(form->dbcGrid->SelectionColor(), QColor(182, 202, 234));

    form->FormDeactivate();
    QCOMPARE(form->pnlMain->CaptionColor(), TfrmDataList::InactiveCaptionColor());
    QCOMPARE(form->dbcGrid->SelectionColor(), TfrmDataList::InactiveCaptionColor());
    QVERIFY(TfrmDataList::ActiveCaptionColor() != TfrmDataList::InactiveCaptionColor());
}

// SetTitle must wrap the text in the same centred bold markup as the caption, and the panel's
// caption text must still contain it.
void TestDataList::setTitle()
{
    Fixture f;
    f.list->SetTitle("Calls by Status: New");
    QCOMPARE(f.list->pnlMain->Caption(), QString("<B><P align=\"center\">Calls by Status: New</P></B>"));
    QVERIFY(f.list->pnlMain->CaptionText().contains("Calls by Status: New"));
}

QTEST_MAIN(TestDataList)
#include "tst_datalist.moc"
