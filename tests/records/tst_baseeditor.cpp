/*
 * These tests check the shared record-editor dialog by playing scripted user steps over a real
 * Worker table. They then check what got stored, the dataset state, the caption and the Apply
 * button. WorkerFixture builds the table and a WorkerEditor; execute() queues a script with
 * ScriptedDialogs, sets the mode and calls Execute, and the script plays steps against the shown
 * dialog and records what it sees. Play turns short step words into clicks and keys and stops once
 * ModalResult is set. stored() reads the rows through a separate query, so checks see what reached
 * the table rather than the editor's buffer.
 */
#include "platform/ui/Application.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBDateTimePicker.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBSpinEdit.h"
#include "records/FBaseEditor.h"
#include "support/Caught.h"
#include "support/DataModuleFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QFormLayout>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace
{

// An editor the test builds its controls into. Its validation answers as the test says.
class TestEditor : public TfrmBaseEditor
{
public:
    // The data source is parented to the editor, and the form layout is installed on ClientArea,
    // so every Add lands inside the client area. EntityName feeds the captions the rows expect,
    // such as "Add a new Worker" and "Worker Properties".
    TestEditor(TDataSet* dataSet, const QString& entityName)
        : TfrmBaseEditor(nullptr), source(new TDataSource(this)), layout(new QFormLayout(ClientArea()))
    {
        source->SetDataSet(dataSet);
        EntityName = entityName;
        DataSet = dataSet;
    }

    // Lets each row decide whether validation passes. No message is shown from here;
    // closeSequences expects no dialog texts even in rows that fail validation.
    bool Validate() override { return valid; }
    // Records every call with the mode it saw, so the tests can count real mode changes.
    void EditModeChanged() override { modeChanges << EditMode; }

    // A data-aware control bound to `field`, in a new row of the form.
    template <class Control> Control* Add(const QString& field)
    {
        // The layout parents the control once addRow runs, and the row is labelled with the field
        // name.
        auto* control = new Control;
        control->setDataField(field);
        control->setDataSource(source);
        layout->addRow(field, control);
        return control;
    }

    using TfrmBaseEditor::ClientArea;
    using TfrmBaseEditor::WatchDataControls;

    TDataSource* source;
    QFormLayout* layout;
    // Defaults to true, so editors pass validation unless a row sets otherwise.
    bool valid = true;
    // The mode each call of EditModeChanged saw.
    QList<bool> modeChanges;
};

// The smallest record editor: a worker's number and surname; the number is locked while editing, as the
// record editors lock their keys.
class WorkerEditor : public TestEditor
{
public:
    // Both edits are created in the member initializers, before the body runs, so
    // WatchDataControls finds them. The Gadget test likewise calls it only after its Add.
    explicit WorkerEditor(TDataSet* dataSet)
        : TestEditor(dataSet, QStringLiteral("Worker")),
          edtWorkerNR(Add<TDBEdit>(QStringLiteral("WorkerNR"))),
          edtSurname(Add<TDBEdit>(QStringLiteral("Surname")))
    {
        WatchDataControls();
    }

    // Calls the base first so the mode is recorded, then locks the number field while editing.
    // After an Apply during adding switches the mode, the key therefore becomes read-only.
    void EditModeChanged() override
    {
        TestEditor::EditModeChanged();
        edtWorkerNR->setReadOnly(EditMode);
    }

    TDBEdit* edtWorkerNR;
    TDBEdit* edtSurname;
};

// A worker table holding W1 Adams and W3 Carter, positioned on W3, with the editor over it.
struct WorkerFixture
{
    // W2 is left free, so a new worker sorts between the two stored ones. The table is positioned
    // on W3, and that is the current record the rows expect after anything that drops a new
    // record.
    WorkerFixture()
    {
        db.createTables({QStringLiteral("Worker")});
        for (const auto& [nr, surname] : {std::pair{"W1", "Adams"}, std::pair{"W3", "Carter"}})
            db.exec(QStringLiteral("INSERT INTO Worker (WorkerNR, Surname) VALUES (?, ?)"),
                    {QString::fromLatin1(nr), QString::fromLatin1(surname)});
        table.SetDatabaseName(db.folder());
        table.SetTableName(QStringLiteral("Worker"));
        table.Open();
        table.Locate(QStringLiteral("WorkerNR"), QStringLiteral("W3"));
        // Built last, once the table is open and positioned, so the editor binds to a ready
        // dataset.
        editor = std::make_unique<WorkerEditor>(&table);
    }

    // "number:surname" of every stored worker, sorted.
    QStringList stored() const
    {
        // A separate query reads what the database holds. COALESCE turns a stored record with no
        // number and surname into ":", which sorts ahead of every "W…" row.
        TQuery query;
        query.SetDatabaseName(db.folder());
        query.SetSQL(QStringLiteral(
            "SELECT COALESCE(WorkerNR, '') || ':' || COALESCE(Surname, '') AS Row FROM Worker"));
        query.Open();
        return SortedColumn(&query, QStringLiteral("Row"));
    }

    QString currentNr() const { return table.FieldByName(QStringLiteral("WorkerNR"))->AsString(); }

    // Queues the script before Execute, because the script can only act on the dialog while it is
    // shown. SetEditMode runs first, so a mode change and its caption come before the showing.
    bool execute(bool editMode, std::function<void(WorkerEditor&)> whileShown)
    {
        dialogs.modalScripts.enqueue([this, whileShown](TForm&) { whileShown(*editor); });
        editor->SetEditMode(editMode);
        return editor->Execute();
    }

    // Members are destroyed in reverse order, so the editor goes first, then dialogs, then the
    // table, then the database.
    TestDatabase db;
    TTable table;
    ScriptedDialogs dialogs;
    std::unique_ptr<WorkerEditor> editor;
};

// Selecting everything first makes the typed text replace the current value instead of appending
// to it.
void Type(TDBEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Plays the user's steps in the shown dialog and tells whether it is still open afterwards: "nr=X" and
// "surname=X" type into those edits, "ok", "apply" and "cancel" click the buttons, "close" is the close
// box and "esc" the Escape key. A step after the dialog closed is not played.
bool Play(WorkerEditor& editor, const QStringList& steps)
{
    for (const QString& step : steps)
    {
        if (step.startsWith(QLatin1String("nr=")))
            Type(editor.edtWorkerNR, step.mid(3));
        else if (step.startsWith(QLatin1String("surname=")))
            Type(editor.edtSurname, step.mid(8));
        else if (step == QLatin1String("ok"))
            QTest::mouseClick(editor.btnOk, Qt::LeftButton);
        else if (step == QLatin1String("apply"))
            QTest::mouseClick(editor.btnApply, Qt::LeftButton);
        else if (step == QLatin1String("cancel"))
            QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
        else if (step == QLatin1String("close"))
            editor.close();
        else if (step == QLatin1String("esc"))
            QTest::keyClick(&editor, Qt::Key_Escape);
        else
            qFatal("unknown step %s", qPrintable(step));
        // Lets queued events run, such as a deferred close or a post, before ModalResult is read.
        QCoreApplication::processEvents();
        // Any result other than mrNone means the dialog has closed. The remaining steps are not
        // played, and false is returned.
        if (editor.ModalResult() != mrNone)
            return false;
    }
    // All steps ran and the dialog is still showing.
    return true;
}

// The message expected when the new record takes WorkerNR W1, which Adams already holds.
const QString kKeyViolation =
    QStringLiteral("Key violation: Worker already has a record with WorkerNR 'W1'.");

} // namespace

// These declarations let the types serve as QTest data columns.
Q_DECLARE_METATYPE(TDataSetState)
Q_DECLARE_METATYPE(std::function<void(WorkerFixture&)>)
Q_DECLARE_METATYPE(std::function<void()>)

class TestBaseEditor : public QObject
{
    Q_OBJECT

private slots:
    void closeSequences_data();
    void closeSequences();
    void executeRefuses_data();
    void executeRefuses();
    void setEditModeChangesOnlyOnNewValue_data();
    void setEditModeChangesOnlyOnNewValue();
    void executeSetsCaptionWithoutModeChange_data();
    void executeSetsCaptionWithoutModeChange();
    void applyWhileAddingSwitchesToEditing();
    void applyFollowsModified_data();
    void applyFollowsModified();
    void dataControlChangesMarkModified_data();
    void dataControlChangesMarkModified();
    void failingCancelIsShownAndCloses_data();
    void failingCancelIsShownAndCloses();
    void failedPostKeepsDialogOpen_data();
    void failedPostKeepsDialogOpen();
    void formLayout();

private:
    // Created with the test object, so it exists before any test function builds an editor.
    TApplication m_application;
};

void TestBaseEditor::closeSequences_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("stillOpen");          // after the steps; the close box ends the showing then
    QTest::addColumn<TDataSetState>("stateThen"); // the dataset's state after the steps
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("current"); // the dataset's current worker afterwards
    QTest::addColumn<bool>("result");

    // The table as the fixture left it: nothing was stored.
    const QStringList none{QStringLiteral("W1:Adams"), QStringLiteral("W3:Carter")};
    const QStringList baker{QStringLiteral("W1:Adams"), QStringLiteral("W2:Baker"),
                            QStringLiteral("W3:Carter")};
    const QStringList bell{QStringLiteral("W1:Adams"), QStringLiteral("W2:Bell"),
                           QStringLiteral("W3:Carter")};
    // A new record stored untouched reads as ":" and sorts first.
    const QStringList blank{QStringLiteral(":"), QStringLiteral("W1:Adams"), QStringLiteral("W3:Carter")};
    const QStringList clark{QStringLiteral("W1:Adams"), QStringLiteral("W3:Clark")};
    const QStringList cole{QStringLiteral("W1:Adams"), QStringLiteral("W3:Cole")};
    const auto browse = TDataSetState::dsBrowse;
    const auto insert = TDataSetState::dsInsert;
    const auto edit = TDataSetState::dsEdit;
    const QStringList typed{QStringLiteral("nr=W2"), QStringLiteral("surname=Baker")};
    // `first` is taken by value, so appending never changes the shared `typed` list.
    const auto steps = [](QStringList first, const QStringList& more) { return first << more; };

    // Adding: OK always stores, Apply stores and goes on editing, Cancel drops what Apply did not store.
    QTest::newRow("add, changed, OK")
        << true << steps(typed, {"ok"}) << true << false << browse << baker << "W2" << true;
    // Even an untouched new record is stored on OK. It becomes current with an empty number.
    QTest::newRow("add, unchanged, OK")
        << true << QStringList{"ok"} << true << false << browse << blank << "" << true;
    // Failing validation keeps the dialog open in dsInsert. The close box that ends the showing
    // then drops the record and returns to W3.
    QTest::newRow("add, changed, OK, invalid")
        << true << steps(typed, {"ok"}) << false << true << insert << none << "W3" << false;
    QTest::newRow("add, unchanged, OK, invalid")
        << true << QStringList{"ok"} << false << true << insert << none << "W3" << false;
    // Apply stored W2 and switched to editing, so the later OK updates that same record to Bell
    // instead of adding a second one.
    QTest::newRow("add, changed, Apply, change, OK") << true << steps(typed, {"apply", "surname=Bell", "ok"})
                                                     << true << false << browse << bell << "W2" << true;
    QTest::newRow("add, changed, Apply, OK")
        << true << steps(typed, {"apply", "ok"}) << true << false << browse << baker << "W2" << true;
    QTest::newRow("add, unchanged, Apply, OK")
        << true << QStringList{"apply", "ok"} << true << false << browse << blank << "" << true;
    QTest::newRow("add, changed, Apply, OK, invalid")
        << true << steps(typed, {"apply", "ok"}) << false << true << insert << none << "W3" << false;
    // What Apply stored stays; Cancel drops only the Bell typed after it.
    QTest::newRow("add, changed, Apply, change, Cancel")
        << true << steps(typed, {"apply", "surname=Bell", "cancel"}) << true << false << browse << baker
        << "W2" << false;
    QTest::newRow("add, unchanged, Apply, Cancel")
        << true << QStringList{"apply", "cancel"} << true << false << browse << blank << "" << false;
    // With validation failing, Apply stores nothing, so Cancel leaves the table as it was.
    QTest::newRow("add, changed, Apply, Cancel, invalid")
        << true << steps(typed, {"apply", "cancel"}) << false << false << browse << none << "W3" << false;
    // After Apply the dataset is in dsEdit on W2. Execute returns false because the close box
    // later ends the showing.
    QTest::newRow("add, changed, Apply, stays open")
        << true << steps(typed, {"apply"}) << true << true << edit << baker << "W2" << false;
    QTest::newRow("add, changed, Cancel")
        << true << steps(typed, {"cancel"}) << true << false << browse << none << "W3" << false;
    QTest::newRow("add, unchanged, Cancel")
        << true << QStringList{"cancel"} << true << false << browse << none << "W3" << false;
    QTest::newRow("add, changed, Cancel, invalid")
        << true << steps(typed, {"cancel"}) << false << false << browse << none << "W3" << false;
    // The close box drops a new record just as Cancel does.
    QTest::newRow("add, changed, close box")
        << true << steps(typed, {"close"}) << true << false << browse << none << "W3" << false;
    QTest::newRow("add, unchanged, close box")
        << true << QStringList{"close"} << true << false << browse << none << "W3" << false;
    QTest::newRow("add, changed, close box, invalid")
        << true << steps(typed, {"close"}) << false << false << browse << none << "W3" << false;
    // Escape is the close box: the new record is dropped.
    QTest::newRow("add, changed, Escape")
        << true << steps(typed, {"esc"}) << true << false << browse << none << "W3" << false;

    // Editing: OK stores only a changed or applied record; an untouched one is left as it was.
    QTest::newRow("edit, changed, OK")
        << false << QStringList{"surname=Clark", "ok"} << true << false << browse << clark << "W3" << true;
    // OK on an untouched record stores nothing, and Execute returns false.
    QTest::newRow("edit, unchanged, OK")
        << false << QStringList{"ok"} << true << false << browse << none << "W3" << false;
    // Failing validation on OK keeps the record in dsEdit with the dialog open.
    QTest::newRow("edit, changed, OK, invalid")
        << false << QStringList{"surname=Clark", "ok"} << false << true << edit << none << "W3" << false;
    QTest::newRow("edit, unchanged, OK, invalid")
        << false << QStringList{"ok"} << false << true << edit << none << "W3" << false;
    QTest::newRow("edit, changed, Apply, change, OK")
        << false << QStringList{"surname=Clark", "apply", "surname=Cole", "ok"} << true << false << browse
        << cole << "W3" << true;
    QTest::newRow("edit, changed, Apply, OK") << false << QStringList{"surname=Clark", "apply", "ok"} << true
                                              << false << browse << clark << "W3" << true;
    // Apply is disabled on an untouched record, so OK leaves it as it was.
    QTest::newRow("edit, unchanged, Apply, OK")
        << false << QStringList{"apply", "ok"} << true << false << browse << none << "W3" << false;
    QTest::newRow("edit, changed, Apply, OK, invalid") << false << QStringList{"surname=Clark", "apply", "ok"}
                                                       << false << true << edit << none << "W3" << false;
    // Clark, which Apply stored, stays; Cancel drops only Cole.
    QTest::newRow("edit, changed, Apply, change, Cancel")
        << false << QStringList{"surname=Clark", "apply", "surname=Cole", "cancel"} << true << false << browse
        << clark << "W3" << false;
    QTest::newRow("edit, unchanged, Apply, Cancel")
        << false << QStringList{"apply", "cancel"} << true << false << browse << none << "W3" << false;
    QTest::newRow("edit, changed, Apply, Cancel, invalid")
        << false << QStringList{"surname=Clark", "apply", "cancel"} << false << false << browse << none
        << "W3" << false;
    QTest::newRow("edit, changed, Cancel") << false << QStringList{"surname=Clark", "cancel"} << true << false
                                           << browse << none << "W3" << false;
    QTest::newRow("edit, unchanged, Cancel")
        << false << QStringList{"cancel"} << true << false << browse << none << "W3" << false;
    QTest::newRow("edit, changed, close box")
        << false << QStringList{"surname=Clark", "close"} << true << false << browse << none << "W3" << false;
    QTest::newRow("edit, unchanged, close box")
        << false << QStringList{"close"} << true << false << browse << none << "W3" << false;
    QTest::newRow("edit, changed, close box, invalid") << false << QStringList{"surname=Clark", "close"}
                                                       << false << false << browse << none << "W3" << false;
}

void TestBaseEditor::closeSequences()
{
    QFETCH(bool, adding);
    QFETCH(QStringList, steps);
    QFETCH(bool, valid);
    QFETCH(bool, stillOpen);
    QFETCH(TDataSetState, stateThen);
    QFETCH(QStringList, stored);
    QFETCH(QString, current);
    QFETCH(bool, result);

    WorkerFixture f;
    f.editor->valid = valid;
    // These stay as placeholders unless the script runs and overwrites them.
    bool open = false;
    TDataSetState state = TDataSetState::dsInactive;
    // The editMode argument is the inverse of the row's adding flag.
    const bool executed = f.execute(!adding,
                                    [&](WorkerEditor& editor)
                                    {
                                        open = Play(editor, steps);
                                        state = f.table.State();
                                    });

    QCOMPARE(open, stillOpen);
    QCOMPARE(state, stateThen);
    QCOMPARE(executed, result);
    // However the showing ended, Execute leaves the dataset browsing.
    QCOMPARE(f.table.State(), TDataSetState::dsBrowse);
    QCOMPARE(f.currentNr(), current);
    QCOMPARE(f.stored(), stored);
    // No row shows any message box, not even those that fail validation.
    QCOMPARE(f.dialogs.texts(), QStringList());
    QVERIFY(!f.editor->isVisible());
}

void TestBaseEditor::executeRefuses_data()
{
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<std::function<void(WorkerFixture&)>>("prepare");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");

    const QString notReady = QStringLiteral("Unable to open Worker editor: Dataset not ready");
    const QString endOfData = QStringLiteral("Unable to open Worker editor: Cannot edit at end of data");
    // This clears only the editor's DataSet pointer; the table itself stays open. The rows expect
    // a "show" message here and an "open" message for a dataset that is not ready.
    const auto noDataSet = [](WorkerFixture& f) { f.editor->DataSet = nullptr; };
    const auto closed = [](WorkerFixture& f) { f.table.Close(); };
    const auto inserting = [](WorkerFixture& f) { f.table.Insert(); };
    const auto editing = [](WorkerFixture& f) { f.table.Edit(); };
    const auto emptied = [](WorkerFixture& f) { f.table.EmptyTable(); };
    // Next past the last record leaves the dataset at end of data. The empty table produces the
    // same message.
    const auto pastLast = [](WorkerFixture& f)
    {
        f.table.Last();
        f.table.Next();
    };

    // For adding, SetEditMode(false) alone keeps the design caption (see
    // setEditModeChangesOnlyOnNewValue). "Add a new Worker" therefore comes from Execute, even
    // though it then refuses.
    QTest::newRow("no dataset, adding") << false << std::function<void(WorkerFixture&)>(noDataSet)
                                        << "Unable to show Worker editor: No dataset object"
                                        << "Add a new Worker";
    QTest::newRow("no dataset, editing") << true << std::function<void(WorkerFixture&)>(noDataSet)
                                         << "Unable to show Worker editor: No dataset object"
                                         << "Worker Properties";
    QTest::newRow("closed, adding") << false << std::function<void(WorkerFixture&)>(closed) << notReady
                                    << "Add a new Worker";
    QTest::newRow("closed, editing") << true << std::function<void(WorkerFixture&)>(closed) << notReady
                                     << "Worker Properties";
    QTest::newRow("inserting already")
        << false << std::function<void(WorkerFixture&)>(inserting) << notReady << "Add a new Worker";
    QTest::newRow("editing already") << true << std::function<void(WorkerFixture&)>(editing) << notReady
                                     << "Worker Properties";
    QTest::newRow("editing an empty table")
        << true << std::function<void(WorkerFixture&)>(emptied) << endOfData << "Worker Properties";
    QTest::newRow("editing past the last record")
        << true << std::function<void(WorkerFixture&)>(pastLast) << endOfData << "Worker Properties";
}

void TestBaseEditor::executeRefuses()
{
    QFETCH(bool, editMode);
    QFETCH(std::function<void(WorkerFixture&)>, prepare);
    QFETCH(QString, message);
    QFETCH(QString, caption);

    WorkerFixture f;
    f.editor->SetEditMode(editMode);
    // Preparation comes after SetEditMode, and both snapshots come after preparation, so the
    // checks below catch any change Execute itself makes.
    prepare(f);
    const TDataSetState stateBefore = f.table.State();
    const QStringList storedBefore = f.stored();

    // CaughtMessage runs the call and returns the message of what it threw.
    QCOMPARE(CaughtMessage([&] { f.editor->Execute(); }), message);
    // A refused Execute never shows a modal form.
    QCOMPARE(f.dialogs.modalForms, QStringList());
    QCOMPARE(f.table.State(), stateBefore);
    QCOMPARE(f.editor->Caption(), caption);
    QCOMPARE(f.stored(), storedBefore);
}

void TestBaseEditor::setEditModeChangesOnlyOnNewValue_data()
{
    QTest::addColumn<QList<bool>>("calls");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QList<bool>>("modeChanges");

    // A new editor adds and still shows its design caption.
    QTest::newRow("the mode it has") << QList<bool>{false} << "Base Editor" << QList<bool>{};
    // A new editor starts in adding mode, so only a call with a different value calls
    // EditModeChanged.
    QTest::newRow("editing") << QList<bool>{true} << "Worker Properties" << QList<bool>{true};
    QTest::newRow("editing twice") << QList<bool>{true, true} << "Worker Properties" << QList<bool>{true};
    QTest::newRow("editing, then adding")
        << QList<bool>{true, false} << "Add a new Worker" << QList<bool>{true, false};
    QTest::newRow("editing, then adding twice")
        << QList<bool>{true, false, false} << "Add a new Worker" << QList<bool>{true, false};
}

void TestBaseEditor::setEditModeChangesOnlyOnNewValue()
{
    QFETCH(QList<bool>, calls);
    QFETCH(QString, caption);
    QFETCH(QList<bool>, modeChanges);

    WorkerFixture f;
    for (bool value : calls)
        f.editor->SetEditMode(value);

    // The mode always follows the last call, whether or not that call changed anything.
    QCOMPARE(f.editor->EditMode, calls.last());
    QCOMPARE(f.editor->Caption(), caption);
    QCOMPARE(f.editor->modeChanges, modeChanges);
    // The number field is read-only only when the last real change switched to editing. With no
    // change at all it stays editable.
    QCOMPARE(f.editor->edtWorkerNR->isReadOnly(), !modeChanges.isEmpty() && modeChanges.last());
}

void TestBaseEditor::executeSetsCaptionWithoutModeChange_data()
{
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<QString>("caption");

    QTest::newRow("adding") << false << "Add a new Worker";
    QTest::newRow("editing") << true << "Worker Properties";
}

void TestBaseEditor::executeSetsCaptionWithoutModeChange()
{
    QFETCH(bool, editMode);
    QFETCH(QString, caption);

    WorkerFixture f;
    // The mode is already what the caller asks for, so only Execute can set the caption.
    f.editor->EditMode = editMode;
    QString shown;
    // SetEditMode in execute gets the value the mode already has, so it changes nothing.
    f.execute(editMode, [&](WorkerEditor& editor) { shown = editor.Caption(); });

    QCOMPARE(shown, caption);
    // No EditModeChanged calls prove the caption seen while showing came from Execute alone.
    QCOMPARE(f.editor->modeChanges, QList<bool>());
}

void TestBaseEditor::applyWhileAddingSwitchesToEditing()
{
    WorkerFixture f;
    QString caption;
    bool keyLocked = false;
    TDataSetState state = TDataSetState::dsInactive;
    QString editedNr;
    f.execute(
        false,
        [&](WorkerEditor& editor)
        {
            // Apply during adding stores W2 and turns the dialog into an editor of that record.
            Play(editor, {QStringLiteral("nr=W2"), QStringLiteral("surname=Baker"), QStringLiteral("apply")});
            caption = editor.Caption();
            keyLocked = editor.edtWorkerNR->isReadOnly();
            state = f.table.State();
            editedNr = f.currentNr();
        });

    // One Apply changes everything together: the caption, the locked key, dsEdit on W2, Applied,
    // and exactly one mode change.
    QCOMPARE(caption, QStringLiteral("Worker Properties"));
    QVERIFY(keyLocked);
    QCOMPARE(state, TDataSetState::dsEdit);
    QCOMPARE(editedNr, QStringLiteral("W2"));
    QVERIFY(f.editor->EditMode);
    QVERIFY(f.editor->Applied);
    QCOMPARE(f.editor->modeChanges, QList<bool>{true});
}

void TestBaseEditor::applyFollowsModified_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QStringList>("steps");
    // Apply's state when the dialog shows, then after each step.
    QTest::addColumn<QList<bool>>("enabled");

    // Adding: Apply starts enabled, as an untouched new record can be applied (cf. "add,
    // unchanged, Apply, OK"). Typing keeps it on, Apply turns it off, the next edit turns it on
    // again, and Apply turns it off once more.
    QTest::newRow("adding") << true << QStringList{"nr=W2", "apply", "surname=Bell", "apply"}
                            << QList<bool>{true, true, false, true, false};
    // Editing: Apply starts disabled, and is then on after typing, off after Apply and on after
    // the next edit.
    QTest::newRow("editing") << false << QStringList{"surname=Clark", "apply", "surname=Cole"}
                             << QList<bool>{false, true, false, true};
}

void TestBaseEditor::applyFollowsModified()
{
    QFETCH(bool, adding);
    QFETCH(QStringList, steps);
    QFETCH(QList<bool>, enabled);

    WorkerFixture f;
    // Whatever the last showing left behind, a showing starts with Apply matching its mode.
    f.editor->Modified = !adding;
    // Both are set to the opposite of what the showing must start with.
    f.editor->btnApply->setEnabled(!adding);

    QList<bool> seen;
    bool consistent = true;
    const auto observe = [&](WorkerEditor& editor)
    {
        seen << editor.btnApply->isEnabled();
        // At every observation Modified must match Apply's enabled state, not just the final one.
        consistent = consistent && editor.Modified == editor.btnApply->isEnabled();
    };
    f.execute(!adding,
              [&](WorkerEditor& editor)
              {
                  observe(editor);
                  for (const QString& step : steps)
                  {
                      Play(editor, {step});
                      observe(editor);
                  }
              });

    QCOMPARE(seen, enabled);
    QVERIFY(consistent);
}

void TestBaseEditor::dataControlChangesMarkModified_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    // What the program writes into the field while the dialog is open, and what the user leaves stored.
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QString>("stored");

    QTest::newRow("edit") << "edit"
                          << "Note" << QVariant("Other") << "Third";
    QTest::newRow("labelled edit") << "labelled"
                                   << "Note" << QVariant("Other") << "Third";
    QTest::newRow("memo") << "memo"
                          << "Note" << QVariant("Other") << "Third";
    // The program writes true, and Space toggles it back, so False is stored.
    QTest::newRow("check box") << "check"
                               << "Flag" << QVariant(true) << "False";
    // Up moves the combo from the written "Large" to "Small", the item before it.
    QTest::newRow("combo box") << "combo"
                               << "Kind" << QVariant("Large") << "Small";
    // Up steps the written 9 to 10 inside the 0–100 range.
    QTest::newRow("spin edit") << "spin"
                               << "Amount" << QVariant(9) << "10";
    // Up steps the first section of the yyyy-first format, taking 2024-05-01 to 2025-05-01.
    QTest::newRow("date picker") << "date"
                                 << "Due" << QVariant(QDateTime(QDate(2024, 5, 1), QTime(0, 0)))
                                 << "2025-05-01 00:00:00.000";
}

void TestBaseEditor::dataControlChangesMarkModified()
{
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(QVariant, written);
    QFETCH(QString, stored);

    // A table whose columns suit every kind of data-aware control.
    TestDatabase db;
    // One row, G1. Its values differ from every written value, so each change can be seen.
    db.exec(QStringLiteral("CREATE TABLE Gadget (Code CHAR(10), Note CHAR(40), Kind CHAR(10), Flag BOOLEAN, "
                           "Amount INTEGER, Due DATE, PRIMARY KEY (Code))"));
    db.exec(QStringLiteral("INSERT INTO Gadget VALUES ('G1', 'First', 'Small', 0, 5, "
                           "'2024-03-01 00:00:00.000')"));
    TTable table;
    table.SetDatabaseName(db.folder());
    table.SetTableName(QStringLiteral("Gadget"));
    table.Open();
    ScriptedDialogs dialogs;
    TestEditor editor(&table, QStringLiteral("Gadget"));

    std::function<void()> userChange;
    if (kind == QLatin1String("edit"))
    {
        auto* c = editor.Add<TDBEdit>(field);
        userChange = [c] { Type(c, QStringLiteral("Third")); };
    }
    else if (kind == QLatin1String("labelled"))
    {
        auto* c = editor.Add<TDBLabeledEdit>(field);
        userChange = [c] { Type(c->edit(), QStringLiteral("Third")); };
    }
    else if (kind == QLatin1String("memo"))
    {
        auto* c = editor.Add<TDBMemo>(field);
        userChange = [c]
        {
            c->selectAll();
            QTest::keyClicks(c, QStringLiteral("Third"));
        };
    }
    else if (kind == QLatin1String("check"))
    {
        auto* c = editor.Add<TDBCheckBox>(field);
        userChange = [c] { QTest::keyClick(c, Qt::Key_Space); };
    }
    else if (kind == QLatin1String("combo"))
    {
        auto* c = editor.Add<TDBComboBox>(field);
        c->addItems({QStringLiteral("Small"), QStringLiteral("Large")});
        userChange = [c] { QTest::keyClick(c, Qt::Key_Up); };
    }
    else if (kind == QLatin1String("spin"))
    {
        auto* c = editor.Add<TDBSpinEdit>(field);
        c->setRange(0, 100);
        userChange = [c] { QTest::keyClick(c, Qt::Key_Up); };
    }
    else
    {
        auto* c = editor.Add<TDBDateTimePicker>(field);
        c->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        userChange = [c] { QTest::keyClick(c, Qt::Key_Up); };
    }
    // Called after the control is added, so the watch covers it.
    editor.WatchDataControls();

    bool modifiedByShowing = true;
    bool modifiedByChange = false;
    QString shownValue;
    dialogs.modalScripts.enqueue(
        [&](TForm&)
        {
            // The program writing the field shows the value in the control; that is no change of the user's.
            table.FieldByName(field)->SetValue(written);
            QCoreApplication::processEvents();
            shownValue = table.FieldByName(field)->AsString();
            // Either sign counts as wrongly flagging the program's write as a change.
            modifiedByShowing = editor.Modified || editor.btnApply->isEnabled();
            userChange();
            QCoreApplication::processEvents();
            // The user's change must set both Modified and Apply.
            modifiedByChange = editor.Modified && editor.btnApply->isEnabled();
            QTest::mouseClick(editor.btnOk, Qt::LeftButton);
        });
    // In editing mode Apply starts disabled, so any enabling comes from what happens in the
    // script.
    editor.SetEditMode(true);
    const bool executed = editor.Execute();

    QVERIFY(!modifiedByShowing);
    QVERIFY(modifiedByChange);
    QVERIFY(executed);
    QCOMPARE(dialogs.texts(), QStringList());
    // Re-reading the row means the compared value is the stored one, not the control's.
    table.Refresh();
    QCOMPARE(table.FieldByName(field)->AsString(), stored);
    // The stored value must differ from the program's write, so the user's change is what was
    // stored.
    QVERIFY(stored != shownValue);
}

void TestBaseEditor::failingCancelIsShownAndCloses_data()
{
    QTest::addColumn<QString>("closing");
    QTest::addColumn<std::function<void()>>("raise");
    QTest::addColumn<QString>("shown");

    // Three throw kinds: the library's Exception, a standard exception and a bare int. The text
    // after the blank line is the exception's message, or nothing for the int.
    const std::function<void()> library = [] { throw Exception(QStringLiteral("Record is locked")); };
    const std::function<void()> standard = [] { throw std::runtime_error("Disk gone"); };
    const std::function<void()> bare = [] { throw 42; };
    // Each kind runs once with Cancel and once with the close box, and the rows are named by the
    // closing step.
    for (const char* closing : {"cancel", "close"})
    {
        QTest::addRow("%s, library exception", closing)
            << QString::fromLatin1(closing) << library << "Error during close:\r\n\r\nRecord is locked";
        QTest::addRow("%s, standard exception", closing)
            << QString::fromLatin1(closing) << standard << "Error during close:\r\n\r\nDisk gone";
        QTest::addRow("%s, exception without a message", closing)
            << QString::fromLatin1(closing) << bare << "Error during close:\r\n\r\n";
    }
}

void TestBaseEditor::failingCancelIsShownAndCloses()
{
    QFETCH(QString, closing);
    QFETCH(std::function<void()>, raise);
    QFETCH(QString, shown);

    WorkerFixture f;
    // Every cancel throws, yet the dialog must still close, return false and show one error box.
    f.table.BeforeCancel = [raise](TDataSet*) { raise(); };
    bool open = true;
    const bool executed = f.execute(false,
                                    [&](WorkerEditor& editor) {
                                        open = Play(editor, {QStringLiteral("nr=W2"), closing});
                                    });

    QVERIFY(!open);
    QVERIFY(!executed);
    QVERIFY(!f.editor->isVisible());
    QCOMPARE(f.dialogs.texts(), QStringList{shown});
    QCOMPARE(f.dialogs.shown.first().type, mtError);
    // Removing the handler lets this Cancel go through. stored() then shows that W2 never reached
    // the table.
    f.table.BeforeCancel = nullptr;
    f.table.Cancel();
    QCOMPARE(f.stored(), (QStringList{QStringLiteral("W1:Adams"), QStringLiteral("W3:Carter")}));
}

void TestBaseEditor::failedPostKeepsDialogOpen_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QStringList>("failing"); // steps up to the failed post
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("then");        // what the user does next
    QTest::addColumn<TDataSetState>("stateThen"); // the dataset after the failure
    QTest::addColumn<QStringList>("valuesThen");  // its number and surname after the failure
    QTest::addColumn<QString>("captionThen");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("result");

    const QStringList none{QStringLiteral("W1:Adams"), QStringLiteral("W3:Carter")};
    const QStringList duplicate{"nr=W1", "surname=Baker"};
    const QStringList dupValues{"W1", "Baker"};
    const QStringList fixed{QStringLiteral("W1:Adams"), QStringLiteral("W2:Baker"),
                            QStringLiteral("W3:Carter")};
    const QString adding = QStringLiteral("Add a new Worker");
    const auto steps = [](QStringList first, const QStringList& more) { return first << more; };

    // The taken number fails with the key violation while the dialog stays in dsInsert, keeping W1
    // and Baker and the adding caption. Typing W2 then lets OK store the record.
    QTest::newRow("OK on a taken number, then a free one")
        << true << steps(duplicate, {"ok"}) << kKeyViolation << QStringList{"nr=W2", "ok"}
        << TDataSetState::dsInsert << dupValues << adding << fixed << true;
    QTest::newRow("OK on a taken number, then Cancel")
        << true << steps(duplicate, {"ok"}) << kKeyViolation << QStringList{"cancel"}
        << TDataSetState::dsInsert << dupValues << adding << none << false;
    QTest::newRow("Apply on a taken number, then a free one and OK")
        << true << steps(duplicate, {"apply"}) << kKeyViolation << QStringList{"nr=W2", "ok"}
        << TDataSetState::dsInsert << dupValues << adding << fixed << true;
    QTest::newRow("Apply on a taken number, then Cancel")
        << true << steps(duplicate, {"apply"}) << kKeyViolation << QStringList{"cancel"}
        << TDataSetState::dsInsert << dupValues << adding << none << false;
    // Here BeforePost refuses the first post. The second OK goes through and stores Clark.
    QTest::newRow("OK on a record that will not store, then OK again")
        << false << QStringList{"surname=Clark", "ok"} << "Record is locked" << QStringList{"ok"}
        << TDataSetState::dsEdit << QStringList{"W3", "Clark"} << "Worker Properties"
        << QStringList{"W1:Adams", "W3:Clark"} << true;
    QTest::newRow("Apply on a record that will not store, then Cancel")
        << false << QStringList{"surname=Clark", "apply"} << "Record is locked" << QStringList{"cancel"}
        << TDataSetState::dsEdit << QStringList{"W3", "Clark"} << "Worker Properties" << none << false;
}

void TestBaseEditor::failedPostKeepsDialogOpen()
{
    QFETCH(bool, adding);
    QFETCH(QStringList, failing);
    QFETCH(QString, error);
    QFETCH(QStringList, then);
    QFETCH(TDataSetState, stateThen);
    QFETCH(QStringList, valuesThen);
    QFETCH(QString, captionThen);
    QFETCH(QStringList, stored);
    QFETCH(bool, result);

    WorkerFixture f;
    // The error box runs its own event loop, as the product's does.
    f.dialogs.realMessageBoxes = true;
    // A record being edited refuses to store once.
    bool refuse = !adding;
    // Only records being edited are refused. In the adding rows, the failure comes from the key
    // violation.
    f.table.BeforePost = [&refuse](TDataSet*)
    {
        // std::exchange returns the old flag and clears it, so only the first post throws.
        if (std::exchange(refuse, false))
            throw EDatabaseError(QStringLiteral("Record is locked"));
    };
    bool openAfterFailure = false;
    TDataSetState state = TDataSetState::dsInactive;
    QStringList values;
    QString caption;
    QStringList shown;
    const bool executed = f.execute(!adding,
                                    [&](WorkerEditor& editor)
                                    {
                                        openAfterFailure = Play(editor, failing);
                                        state = f.table.State();
                                        // Reads the current record after the failure, to show the
                                        // typed values survived.
                                        values = RowValues(&f.table, {"WorkerNR", "Surname"});
                                        caption = editor.Caption();
                                        shown = f.dialogs.texts();
                                        Play(editor, then);
                                    });

    QVERIFY(openAfterFailure);
    QCOMPARE(shown, QStringList{error});
    QCOMPARE(f.dialogs.shown.first().type, mtError);
    QCOMPARE(state, stateThen);
    QCOMPARE(values, valuesThen);
    QCOMPARE(caption, captionThen);
    QCOMPARE(executed, result);
    // Over the whole showing there is still only the one error box; the attempt after the failure
    // shows none.
    QCOMPARE(f.dialogs.texts(), QStringList{error});
    QCOMPARE(f.table.State(), TDataSetState::dsBrowse);
    QCOMPARE(f.stored(), stored);
}

void TestBaseEditor::formLayout()
{
    WorkerFixture f;
    WorkerEditor& editor = *f.editor;

    // Before any mode is set, the caption is the design one.
    QCOMPARE(editor.Caption(), QStringLiteral("Base Editor"));
    QCOMPARE(editor.btnOk->text(), QStringLiteral("&OK"));
    QCOMPARE(editor.btnCancel->text(), QStringLiteral("&Cancel"));
    QCOMPARE(editor.btnApply->text(), QStringLiteral("&Apply"));
    QCOMPARE(editor.Position(), poMainFormCenter);
    QVERIFY(editor.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY((editor.windowFlags() & Qt::WindowType_Mask) == Qt::Dialog);
    // Apply, OK, Cancel from left to right at the bottom; OK first when tabbing.
    editor.show();
    QVERIFY(editor.btnApply->x() < editor.btnOk->x());
    QVERIFY(editor.btnOk->x() < editor.btnCancel->x());
    // The buttons sit below the client area.
    QVERIFY(editor.btnOk->geometry().top() > editor.ClientArea()->geometry().bottom());
    QWidgetList tabStops;
    // Walks the focus chain from the widget after the editor until it comes back to it, keeping
    // only widgets that take Tab focus.
    for (QWidget* w = editor.nextInFocusChain(); w != &editor; w = w->nextInFocusChain())
    {
        if (w->focusPolicy() & Qt::TabFocus)
            tabStops << w;
    }
    // OK, Cancel and Apply come first in tab order, ahead of the data edits.
    QCOMPARE(tabStops.mid(0, 3), (QWidgetList{editor.btnOk, editor.btnCancel, editor.btnApply}));
    editor.hide();
}

QTEST_MAIN(TestBaseEditor)
#include "tst_baseeditor.moc"
