/*
 * Seeds a small database with customers, an item, a worker and two calls, fixes the clock, and
 * drives the call editor through scripted steps. The fixture seeds and fixes the clock before it
 * builds the editor, and it opens the database only after that. execute positions the call table,
 * queues the test's script for the scripted dialogs to play on the modal form, then runs the
 * editor. call and comments read back what was stored. PlayCallSteps turns each step string into
 * typing, picking, clicking or key presses in the shown editor.
 */
#include "CallEditorFixture.h"

#include "EditorDriving.h"
#include "platform/sys/Clock.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

const QString kShippedStatuses = QStringLiteral("New\r\nBusy\r\nPending\r\nAwaiting Parts\r\nComplete\r\n");
const QString kBuiltInStatuses =
    QStringLiteral("xNew\r\nxBusy\r\nxPending\r\nxAwaiting Parts\r\nxComplete\r\n");
const QDateTime kNow(QDate(2026, 4, 7), QTime(10, 20, 30, 450));

// Each column gets a named placeholder, so the values must come in the columns' order and match
// their count. For example, columns {"A", "B"} of table T give "INSERT INTO T (A, B) VALUES (:A,
// :B)".
void Insert(const DataModuleFixture& data, const QString& table, const QStringList& columns,
            const QVariantList& values)
{
    QStringList params;
    for (const QString& column : columns)
        params << QLatin1Char(':') + column;
    data.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
              values);
}

void SeedCalls(const DataModuleFixture& data)
{
    Insert(data, "Customer", {"CustomerID", "CompanyName", "FirstName", "LastName", "Tel", "Cell", "Email"},
           {"C1", "Acme Ltd", "Ann", "Lee", "011 555 0101", "082 555 0101", "ann@acme.example"});
    Insert(data, "Customer", {"CustomerID", "CompanyName"}, {"C2", "Brick & Co"});
    Insert(data, "Item", {"SerialNr", "Brand", "Model", "Description", "Owner"},
           {"S1", "Canon", "IR2016", "Copier", "C1"});
    Insert(data, "Worker", {"WorkerNR", "Name", "Surname"}, {"W1", "Tom", "Baker"});
    Insert(data, "Call",
           {"CallNr", "CustomerID", "WorkerNr", "EquipmentSerialNr", "OrderNumber", "JobcardNumber",
            "Date_Time", "Status", "Priority", "ProblemDescr", "PartsUsedReplaced", "BillTime", "Billed",
            "Callout", "StorageArea", "MeterReading"},
           {"000001", "C1", "W1", "S1", "PO-7", "JC-1", "2026-03-02 09:15:00.000", "Busy", 3, "Paper jam",
            "Roller", "", 0, 1, "Shelf 4", 12345});
    // Unlike 000001, this call has a finish time and a BillTime given as text with leading spaces,
    // and it has no worker.
    Insert(data, "Call",
           {"CallNr", "CustomerID", "EquipmentSerialNr", "Date_Time", "Status", "Priority",
            "Date_TimeFinished", "BillTime", "Billed", "Callout", "MeterReading"},
           {"000002", "C2", "S9", "2026-03-04 08:00:00.000", "Complete", 1, "2026-03-05 16:40:00.000",
            "  1:30:00", 1, 0, 0});
    Insert(data, "CallComments", {"ID", "DateTime", "CallNr", "CommentLine"},
           {"{00000000-0000-0000-0000-000000000001}", "2026-03-02 09:15:00.000", "000001", "Call Created."});
}

// The settings are installed only when a status list is given; with std::nullopt,
// g_pProgramSettings is left as it was.
CallEditorFixture::CallEditorFixture(std::optional<QString> statuses)
{
    SeedCalls(data);
    FixClock(kNow);
    if (statuses)
    {
        settings.statuses.SetText(*statuses);
        // The global points into this fixture, so the destructor must clear it.
        g_pProgramSettings = &settings;
    }
    editor = std::make_unique<TfrmCallEdtr>(nullptr);
    data.dm->SetDatabaseActive(true);
}

CallEditorFixture::~CallEditorFixture()
{
    // The editor is released first, while the global settings and the data module it was built
    // over still exist.
    editor.reset();
    g_pProgramSettings = nullptr;
    FixClock(QDateTime());
}

bool CallEditorFixture::execute(const QString& callNr, const std::function<void(TfrmCallEdtr&)>& whileShown)
{
    // Locate moves tblCall onto the call. An unknown number stops the run with qFatal instead of
    // editing whatever record is current.
    if (!callNr.isEmpty() && !data.dm->tblCall->Locate(QStringLiteral("CallNr"), callNr))
        qFatal("no call %s", qPrintable(callNr));
    // The script is queued before Execute, which returns only when the dialog closes. The script
    // ignores its TForm argument and acts on this fixture's editor.
    dialogs.modalScripts.enqueue([this, whileShown](TForm&) { whileShown(*editor); });
    // A non-empty call number means edit; an empty one means add.
    editor->SetEditMode(!callNr.isEmpty());
    return editor->Execute();
}

QString CallEditorFixture::call(const QString& column, const QString& callNr) const
{
    // The column name is spliced into the SQL, and only the call number is bound. When no row
    // matches, stored yields an empty string, since value(0) on an empty list gives a default
    // QString.
    return stored(QStringLiteral("SELECT %1 FROM Call WHERE CallNr = :CallNr").arg(column), callNr);
}

QStringList CallEditorFixture::comments(const QString& callNr) const
{
    return data.column(
        QStringLiteral("SELECT CommentLine FROM CallComments WHERE CallNr = :CallNr ORDER BY rowid"),
        {callNr});
}

namespace
{

// Types `text` over the field's text; as the user, after entering the field as a click does, and unless
// `settle` is false, letting the look-up of the last change run before going on.
void TypeInto(TfrmCallEdtr& editor, TDBLabeledEdit* field, const QString& text, StepTyping typing,
              bool settle = true)
{
    if (typing == StepTyping::AsUser)
    {
        // MouseFocusReason makes the field be entered as a click enters it.
        field->edit()->setFocus(Qt::MouseFocusReason);
        // This only succeeds while the editor window is active, which PlayCallSteps ensures for
        // AsUser.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field->edit()));
    }
    Type(field, text);
    // QTRY_VERIFY keeps processing events until the editor's idle timer has stopped, so the
    // look-up it triggers has run before the next step.
    if (typing == StepTyping::AsUser && settle)
        QTRY_VERIFY(!editor.timIdle->isActive());
}

} // namespace

void PlayCallSteps(TfrmCallEdtr& editor, const QStringList& steps, StepTyping typing)
{
    if (typing == StepTyping::AsUser)
    {
        // Without an active window, setFocus would not make the field the application's focus
        // widget.
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
    }
    for (const QString& step : steps)
    {
        // Splitting stops at the first '=', so "serial=A=B" types "A=B". A step with no '=' leaves
        // value empty, and the exact-match steps below compare the whole step, so "billed=x" fails
        // as unknown.
        const QString verb = step.section(QLatin1Char('='), 0, 0);
        const QString value = step.section(QLatin1Char('='), 1);
        if (verb == QLatin1String("serial"))
            TypeInto(editor, editor.edtItemSerialNr, value, typing);
        else if (verb == QLatin1String("serial!") && typing == StepTyping::AsUser)
        {
            // Typing here does not settle, and the Tab that follows leaves the field before the
            // idle timer can fire. Under Direct, "serial!" falls through to the unknown-step
            // failure.
            TypeInto(editor, editor.edtItemSerialNr, value, typing, false);
            QTest::keyClick(editor.edtItemSerialNr->edit(), Qt::Key_Tab);
        }
        else if (verb == QLatin1String("customer"))
            TypeInto(editor, editor.edtCustomerID, value, typing);
        else if (verb == QLatin1String("brand"))
            TypeInto(editor, editor.edtBrand, value, typing);
        else if (verb == QLatin1String("company"))
            TypeInto(editor, editor.edtCompany, value, typing);
        else if (verb == QLatin1String("worker"))
            TypeInto(editor, editor.edtWorkerNr, value, typing);
        else if (verb == QLatin1String("status"))
            Pick(editor.cbxStatus, value);
        else if (step == QLatin1String("billed"))
            Click(editor.chkBilled);
        else if (step == QLatin1String("tab"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        else if (step == QLatin1String("enter"))
        {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Events posted by the Return key are handled before the next step looks at the
            // editor.
            QCoreApplication::processEvents();
        }
        else if (step == QLatin1String("ok"))
            Click(editor.btnOk);
        else if (step == QLatin1String("apply"))
            Click(editor.btnApply);
        else if (step == QLatin1String("cancel"))
            Click(editor.btnCancel);
        else
            QFAIL(qPrintable("unknown step " + step));
    }
}
