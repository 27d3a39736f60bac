/*
 * Qt Test checks of the call editor dialog, driven through a CallEditorFixture that opens it on a
 * call number (empty for a new call), runs a callback while it is shown and returns whether the
 * call was stored. Each callback reads widget and query state, plays scripted steps through Play,
 * and closes the editor with OK or Cancel before returning. The assertions then read what reached
 * the database through the fixture's call, comments and stored helpers, and read the messages the
 * scripted dialogs recorded. Slots with a _data twin run once per row, and the rows cover
 * statuses, validation, completion and bill time, stored details, detail queries and layout.
 */
#include "platform/sys/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBDateTimePicker.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBSpinEdit.h"
#include "platform/ui/HTMLabel.h"
#include "records/FCallEdtr.h"
#include "core/Interfaces.h"
#include "support/CallEditorFixture.h"
#include "support/EditorDriving.h"
#include "support/ScriptedDialogs.h"
#include "support/StatementLog.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

namespace
{

// The fields are typed into without being entered: the look-ups that entering them starts have tests of
// their own.
void Play(TfrmCallEdtr& editor, const QStringList& steps)
{
    // Steps are words such as "ok", "cancel", "apply" and "billed", or "field=value" pairs such as
    // "customer=C1", which the shared driver turns into actions on the editor.
    PlayCallSteps(editor, steps, StepTyping::Direct);
}

} // namespace

// Registered so that data rows can carry std::optional<QString>: an empty optional means no status
// settings at all, or "keep the number the editor offers", which an empty string cannot express
// because an empty string is itself tested as a value.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestCallEditor : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs each slot with the slot of the same name ending in _data and runs it once per
    // row that the twin adds, so a name that differs from its twin leaves the slot without rows.
    void addingCall_data();
    void addingCall();
    void editingShowsTheCall();
    void validation_data();
    void validation();
    void statusChangeLogsOneComment_data();
    void statusChangeLogsOneComment();
    void completeSetsCompletionTime_data();
    void completeSetsCompletionTime();
    void completionFollowsExactStatusText();
    void billedEnablesBillTime_data();
    void billedEnablesBillTime();
    void billTimeAloneIsStored();
    void billTimeShowsWholeAndRefusesHalfTyped_data();
    void billTimeShowsWholeAndRefusesHalfTyped();
    void itemAndCustomerDetailsStoredWithCall_data();
    void itemAndCustomerDetailsStoredWithCall();
    void customerEmailIsCutAsTheCustomerEditorCutsIt_data();
    void customerEmailIsCutAsTheCustomerEditorCutsIt();
    void detailsTakeTypingOnlyWithARecord_data();
    void detailsTakeTypingOnlyWithARecord();
    void failedStoreStoresNothing();
    void detailsRunOnlyWhileShown_data();
    void detailsRunOnlyWhileShown();
    void detailsFollowTheDatabaseWhileShown();
    void pagesAndTabOrder();
    void memoCaptionsSitOnTheirMemos_data();
    void memoCaptionsSitOnTheirMemos();
    void customerRowsAreSpacedAsItemRows_data();
    void customerRowsAreSpacedAsItemRows();

private:
    // A member of the test object, so it is built before any slot runs and outlives every fixture
    // and editor that the slots create.
    TApplication m_application;
};

// Rows give the status settings to load, the list the status box must then hold in order, and the
// text the box must show for a new call.
void TestCallEditor::addingCall_data()
{
    QTest::addColumn<std::optional<QString>>("statuses");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("shownStatus");

    // The shipped list holds a line that is exactly "New", so the box shows it for the new call.
    QTest::newRow("shipped list") << std::optional<QString>(kShippedStatuses)
                                  << QStringList{"New", "Busy", "Pending", "Awaiting Parts", "Complete"}
                                  << "New";
    // The built-in list has no line that is exactly "New": nothing is selected, and the call keeps "New".
    QTest::newRow("built-in list") << std::optional<QString>(kBuiltInStatuses)
                                   << QStringList{"xNew", "xBusy", "xPending", "xAwaiting Parts", "xComplete"}
                                   << "";
    // Lines are kept with their blanks and case: " New", "New " and "new" each differ from "New",
    // so nothing is selected.
    QTest::newRow("lines taken exactly") << std::optional<QString>(QStringLiteral(" New\r\nNew \r\nnew"))
                                         << QStringList{" New", "New ", "new"} << "";
    // With no settings the box stays empty and shows nothing, yet the call is still stored below
    // with status "New".
    QTest::newRow("no settings") << std::optional<QString>() << QStringList{} << "";
}

// Opens the editor on a new call, records what it shows before anything is typed, then gives
// customer C2 and presses OK.
void TestCallEditor::addingCall()
{
    QFETCH(std::optional<QString>, statuses);
    QFETCH(QStringList, items);
    QFETCH(QString, shownStatus);

    CallEditorFixture f(statuses);
    QStringList list;
    QString caption, callNr, status, shownComments;
    QDateTime start;
    // Each flag starts at the opposite of the value expected, so a callback that never ran cannot
    // pass by accident.
    int page = -1;
    bool statsVisible = true, cardVisible = true, completionEnabled = true, billTimeEnabled = true;
    QWidget* focus = nullptr;
    const bool added = f.execute(QString(),
                                 [&](TfrmCallEdtr& editor)
                                 {
                                     // Reads the box item by item so that order and exact text are
                                     // compared, not only the count.
                                     for (int i = 0; i < editor.cbxStatus->count(); ++i)
                                         list << editor.cbxStatus->itemText(i);
                                     caption = editor.Caption();
                                     callNr = editor.edtCallNr->text();
                                     start = editor.dteStartDate->dateTime();
                                     status = editor.cbxStatus->currentText();
                                     page = editor.pgcMain->currentIndex();
                                     // Pages 3 and 4 are the statistics and call card pages, as
                                     // pagesAndTabOrder lists them, and a new call must hide both.
                                     statsVisible = editor.pgcMain->isTabVisible(3);
                                     cardVisible = editor.pgcMain->isTabVisible(4);
                                     completionEnabled = editor.dteCompleted->isEnabled();
                                     billTimeEnabled = editor.edtBillTime->isEnabled();
                                     focus = editor.focusWidget();
                                     // The creation comment is already readable through the
                                     // comments query while the new call is still open in the
                                     // editor.
                                     shownComments = editor.sqlComments->FieldByName("LINE")->AsString();
                                     Play(editor, {"customer=C2", "ok"});
                                 });

    QVERIFY(added);
    QCOMPARE(list, items);
    QCOMPARE(caption, QStringLiteral("Add a new Call"));
    // The fixture holds calls 000001 and 000002 (see validation), so the new call is offered the
    // next number, zero-padded to six digits: 000003.
    QCOMPARE(callNr, QStringLiteral("000003"));
    // The start date comes from the fixture's fixed clock kNow, so it can be compared exactly,
    // milliseconds included.
    QCOMPARE(start, kNow);
    QCOMPARE(status, shownStatus);
    QCOMPARE(page, 0);
    QVERIFY(!statsVisible);
    QVERIFY(!cardVisible);
    QVERIFY(!completionEnabled);
    QVERIFY(!billTimeEnabled);
    // A new call puts the cursor on the item serial number, the first field the user fills in.
    QCOMPARE(focus, FocusOf(f.editor->edtItemSerialNr));
    QCOMPARE(shownComments, QStringLiteral("Call Created."));
    QCOMPARE(f.dialogs.texts(), QStringList());

    // The defaults stored for an untouched new call: priority 1, not billed, no callout, meter
    // reading 0, and the start time written with milliseconds.
    const QStringList columns{"CustomerID", "Status",       "Priority", "Billed",
                              "Callout",    "MeterReading", "Date_Time"};
    QStringList values;
    for (const QString& column : columns)
        values << f.call(column, QStringLiteral("000003"));
    QCOMPARE(values, (QStringList{"C2", "New", "1", "False", "False", "0", "2026-04-07 10:20:30.450"}));
    // The status the call was shown with is no change.
    QCOMPARE(f.comments(QStringLiteral("000003")), QStringList{"Call Created."});
    // After OK the data module no longer marks a new call as pending.
    QVERIFY(!f.data.dm->NewCallPending);
}

// Opens call 000001, reads every field the pages show, and presses OK without changing anything.
void TestCallEditor::editingShowsTheCall()
{
    CallEditorFixture f;
    QStringList shown;
    QWidget* focus = nullptr;
    QString caption;
    bool billTime = true;
    const bool stored = f.execute(QStringLiteral("000001"),
                                  [&](TfrmCallEdtr& e)
                                  {
                                      caption = e.Caption();
                                      focus = e.focusWidget();
                                      billTime = e.edtBillTime->isEnabled();
                                      // Gathers the fields in page order so one comparison covers
                                      // all of them; the last two entries read the first comment
                                      // once through the query and once through the grid's second
                                      // column.
                                      shown =
                                          QStringList{e.edtItemSerialNr->text(),
                                                      e.edtBrand->text(),
                                                      e.edtModel->text(),
                                                      e.edtDescription->text(),
                                                      e.edtMeterReading->text(),
                                                      e.edtCustomerID->text(),
                                                      e.edtCompany->text(),
                                                      e.edtName->text(),
                                                      e.edtSurname->text(),
                                                      e.edtTel->text(),
                                                      e.edtCell->text(),
                                                      e.edtEmail->text(),
                                                      e.edtCallNr->text(),
                                                      e.dteStartDate->dateTime().toString(Qt::ISODate),
                                                      QString::number(e.cmpPriority->value()),
                                                      e.edtOrderNr->text(),
                                                      e.edtJobcard->text(),
                                                      e.cbxCallOut->isChecked() ? "callout" : "no callout",
                                                      e.edtWorkerNr->text(),
                                                      e.DBHTMLabel3->text(),
                                                      e.edtStorageArea->text(),
                                                      e.edtrProblem->text(),
                                                      e.edtrParts->text(),
                                                      e.cbxStatus->currentText(),
                                                      e.chkBilled->isChecked() ? "billed" : "not billed",
                                                      e.sqlComments->FieldByName("LINE")->AsString(),
                                                      e.grdComments->model()->index(0, 1).data().toString()};
                                      Play(e, {"ok"});
                                  });

    // OK on an untouched call leaves it as it was.
    QVERIFY(!stored);
    QCOMPARE(caption, QStringLiteral("Call Properties"));
    // An existing call starts with the focus on OK, unlike a new call, which starts at the serial
    // number.
    QCOMPARE(focus, static_cast<QWidget*>(f.editor->btnOk));
    // The bill time stays disabled because call 000001 is not billed.
    QVERIFY(!billTime);
    // The worker label shows the worker's full name after a leading ellipsis, which the label
    // builds from the worker record.
    QCOMPARE(shown, (QStringList{"S1",
                                 "Canon",
                                 "IR2016",
                                 "Copier",
                                 "12345",
                                 "C1",
                                 "Acme Ltd",
                                 "Ann",
                                 "Lee",
                                 "011 555 0101",
                                 "082 555 0101",
                                 "ann@acme.example",
                                 "000001",
                                 "2026-03-02T09:15:00",
                                 "3",
                                 "PO-7",
                                 "JC-1",
                                 "callout",
                                 "W1",
                                 "... Tom Baker",
                                 "Shelf 4",
                                 "Paper jam",
                                 "Roller",
                                 "Busy",
                                 "not billed",
                                 "Call Created.",
                                 "Call Created."}));
    // Pressing OK with no change adds no status comment.
    QCOMPARE(f.comments(QStringLiteral("000001")), QStringList{"Call Created."});
}

// Each row gives the call to open, an optional number to force, the steps to play, the one message
// expected, and the page and control that must hold the focus afterwards.
void TestCallEditor::validation_data()
{
    QTest::addColumn<QString>("callNr"); // empty: a new call
    QTest::addColumn<std::optional<QString>>("number");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("message"); // empty: the call is stored
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focus");

    // Left empty, the row keeps the number the editor offers for a new call.
    const std::optional<QString> ownNumber;
    // The messages are copied character for character, line breaks included, because they are
    // compared whole with what the dialog received.
    const QString noCustomerID = QStringLiteral("The Customer ID field can not be empty.\nPlease specifiy "
                                                "the ID of the Customer that the call pertain to.");
    const QString noCustomer = QStringLiteral(
        "A customer could not be found for the Customer ID that you specified.\nPlease add this "
        "Customer first or specify a different Customer ID.");
    const QString noCallNr = QStringLiteral(
        "The Call Number field can not be empty.\nPlease specifiy an unique ID for this call.");
    const QString takenCallNr = QStringLiteral("A Call with the specified Call Number already "
                                               "exist.\r\nPlease specify a unique number for this call.");
    const QString noWorker = QStringLiteral(
        "A worker could not be found for the Worker Number that you specified.\nPlease add this "
        "Worker first or specify a different Worker Nr.");

    // The first failing check is the only one reported.
    QTest::newRow("empty customer and unknown worker")
        << "" << ownNumber << QStringList{"worker=W9"} << noCustomerID << 0 << "edtCustomerID";
    // Both the customer and the number fail here, and only the customer message appears: the
    // customer is checked first.
    QTest::newRow("unknown customer, empty number")
        << "" << std::optional<QString>("") << QStringList{"customer=C9"} << noCustomer << 0
        << "edtCustomerID";
    // Blanks around a key are no part of it.
    QTest::newRow("customer ID with blanks around it")
        << "" << ownNumber << QStringList{"customer= C1 "} << QString() << 0 << "";
    QTest::newRow("customer ID of blanks only")
        << "" << ownNumber << QStringList{"customer=   "} << noCustomerID << 0 << "edtCustomerID";
    // The quote and the rest are taken as one plain ID that no customer has, so the lookup reports
    // it unknown.
    QTest::newRow("quote in the customer ID")
        << "" << ownNumber << QStringList{"customer=C1' OR '1'='1"} << noCustomer << 0 << "edtCustomerID";
    // A key is found whole: one that is the start of a stored one, or that a stored one starts, is not.
    QTest::newRow("customer ID that starts a stored one")
        << "" << ownNumber << QStringList{"customer=C"} << noCustomer << 0 << "edtCustomerID";
    QTest::newRow("customer ID that a stored one starts")
        << "" << ownNumber << QStringList{"customer=C10"} << noCustomer << 0 << "edtCustomerID";
    // "W" is the start of the stored worker W1 and is still refused, and the error moves to page
    // 1, where the worker field is.
    QTest::newRow("worker number that starts a stored one")
        << "" << ownNumber << QStringList{"customer=C1", "worker=W"} << noWorker << 1 << "edtWorkerNr";
    // "00000" is the start of "000001" but is no stored number, so the call is stored; page -1
    // marks rows where no page is checked.
    QTest::newRow("number that starts a stored one")
        << "" << std::optional<QString>("00000") << QStringList{"customer=C1"} << QString() << -1 << "";
    // The empty number is reported before the unknown worker, so the number is checked first.
    QTest::newRow("empty number and unknown worker")
        << "" << std::optional<QString>("") << QStringList{"customer=C1", "worker=W9"} << noCallNr << 1
        << "edtCallNr";
    QTest::newRow("number in use and unknown worker")
        << "" << std::optional<QString>("000001") << QStringList{"customer=C1", "worker=W9"} << takenCallNr
        << 1 << "edtCallNr";
    QTest::newRow("unknown worker") << "" << ownNumber << QStringList{"customer=C1", "worker=W9"} << noWorker
                                    << 1 << "edtWorkerNr";
    // An empty worker number is allowed: a call may have no worker.
    QTest::newRow("no worker") << "" << ownNumber << QStringList{"customer=C1"} << "" << -1 << "";
    QTest::newRow("known worker") << "" << ownNumber << QStringList{"customer=C1", "worker=W1"} << "" << -1
                                  << "";
    // Blanks are trimmed and the lowercase " w1 " matches worker W1; the call then stores "W1"
    // (see validation).
    QTest::newRow("worker number with blanks around it")
        << "" << ownNumber << QStringList{"customer=C1", "worker= w1 "} << "" << -1 << "";
    // Blanks only are trimmed to nothing and treated as no worker, not as an unknown one.
    QTest::newRow("worker number of blanks only")
        << "" << ownNumber << QStringList{"customer=C1", "worker=   "} << "" << -1 << "";
    // "W9 " trims to "W9", which no worker has, so trimming does not hide the error.
    QTest::newRow("unknown worker with a blank")
        << "" << ownNumber << QStringList{"customer=C1", "worker=W9 "} << noWorker << 1 << "edtWorkerNr";
    // Trimming applies when editing too, not only to new calls.
    QTest::newRow("editing, worker number with a blank")
        << "000002" << ownNumber << QStringList{"worker=W1 "} << "" << -1 << "";
    // The number checks are for new calls only: an edited call keeps the number it has.
    QTest::newRow("editing with its own number")
        << "000002" << ownNumber << QStringList{"worker=W1"} << "" << -1 << "";
    QTest::newRow("editing, unknown worker")
        << "000002" << ownNumber << QStringList{"worker=W9"} << noWorker << 1 << "edtWorkerNr";
    // Clearing the customer of an existing call gives the same error as leaving it empty on a new
    // one.
    QTest::newRow("editing, customer cleared")
        << "000002" << ownNumber << QStringList{"customer="} << noCustomerID << 0 << "edtCustomerID";
}

// Plays the row's steps, presses OK, records the dialog state, and always presses Cancel so the
// editor closes whether OK was refused or not.
void TestCallEditor::validation()
{
    QFETCH(QString, callNr);
    QFETCH(std::optional<QString>, number);
    QFETCH(QStringList, steps);
    QFETCH(QString, message);
    QFETCH(int, page);
    QFETCH(QString, focus);

    CallEditorFixture f;
    QString usedNumber;
    bool open = false;
    int shownPage = -1;
    QWidget* focused = nullptr;
    QList<ShownMessage> shown;
    const bool stored = f.execute(callNr,
                                  [&](TfrmCallEdtr& editor)
                                  {
                                      // Written straight into the call table's number field, so
                                      // the row's number replaces the one the editor offered
                                      // before any step runs.
                                      if (number)
                                          f.data.dm->tblCallCallNr->SetAsString(*number);
                                      // Read after the override so that the assertions look for
                                      // the call under the number it will actually be stored with.
                                      usedNumber = editor.edtCallNr->text();
                                      // Away from the pages the checks show.
                                      editor.pgcMain->setCurrentIndex(2);
                                      Play(editor, steps);
                                      Play(editor, {"ok"});
                                      // A refused OK leaves the editor visible with no modal
                                      // result set; a stored call closes it.
                                      open = editor.isVisible() && editor.ModalResult() == mrNone;
                                      shownPage = editor.pgcMain->currentIndex();
                                      focused = editor.focusWidget();
                                      shown = f.dialogs.shown;
                                      // Cancel after a successful OK has nothing left to undo;
                                      // after a refusal it closes the editor.
                                      Play(editor, {"cancel"});
                                  });

    if (message.isEmpty())
    {
        QVERIFY(stored);
        QVERIFY(shown.isEmpty());
        // The stored row is found by the number the editor showed, which proves that number was
        // kept.
        QCOMPARE(f.call(QStringLiteral("CallNr"), usedNumber), usedNumber);
        for (const QString& step : steps)
        {
            // "customer=" is 9 characters, so mid(9) is the typed value; trimmed, " C1 " becomes
            // "C1", as the editor stores it.
            if (step.startsWith(QLatin1String("customer=")))
                QCOMPARE(f.call(QStringLiteral("CustomerID"), usedNumber), step.mid(9).trimmed());
            // "worker=" is 7 characters; the value is trimmed and uppercased because the editor
            // stores worker numbers in uppercase, so " w1 " must be stored as "W1".
            if (step.startsWith(QLatin1String("worker=")))
                QCOMPARE(f.call(QStringLiteral("WorkerNr"), usedNumber), step.mid(7).trimmed().toUpper());
        }
        return;
    }
    QVERIFY(!stored);
    QVERIFY(open);
    // Only one dialog is allowed: the checks stop at the first failure.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, message);
    QCOMPARE(shown.first().type, mtError);
    QCOMPARE(shown.first().buttons, TMsgDlgButtons(mbOK));
    // The editor was moved to page 2 before OK, so matching the page proves it turned to the page
    // of the failing field.
    QCOMPARE(shownPage, page);
    QCOMPARE(focused, FocusOf(f.editor->findChild<QWidget*>(focus)));
    // A refused new call adds no row: the table still holds only the two calls of the fixture.
    if (callNr.isEmpty())
        QCOMPARE(f.data.column(QStringLiteral("SELECT CallNr FROM Call ORDER BY CallNr")),
                 (QStringList{"000001", "000002"}));
}

// Rows give the call, the steps, every comment the call must then hold in order, and its stored
// status.
void TestCallEditor::statusChangeLogsOneComment_data()
{
    QTest::addColumn<QString>("callNr");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("comments");
    QTest::addColumn<QString>("status");

    // Apply stores the status comment, and the OK after it does not log the same change again.
    QTest::newRow("change, Apply, OK")
        << "000001" << QStringList{"status=Pending", "apply", "ok"}
        << QStringList{"Call Created.", "Status changed to Pending"} << "Pending";
    // After Apply the stored status is Pending, so going back to Busy is a new change and logs its
    // own comment.
    QTest::newRow("change, Apply, change back, OK")
        << "000001" << QStringList{"status=Pending", "apply", "status=Busy", "ok"}
        << QStringList{"Call Created.", "Status changed to Pending", "Status changed to Busy"} << "Busy";
    QTest::newRow("change, OK") << "000001" << QStringList{"status=Awaiting Parts", "ok"}
                                << QStringList{"Call Created.", "Status changed to Awaiting Parts"}
                                << "Awaiting Parts";
    // Pending then Busy before anything is stored ends at the status the call had, so no comment
    // is logged.
    QTest::newRow("change and back, OK") << "000001" << QStringList{"status=Pending", "status=Busy", "ok"}
                                         << QStringList{"Call Created."} << "Busy";
    // Clearing the worker changes the call but not its status, so no status comment appears.
    QTest::newRow("other change, OK")
        << "000001" << QStringList{"worker=", "ok"} << QStringList{"Call Created."} << "Busy";
    QTest::newRow("change, Cancel") << "000001" << QStringList{"status=Pending", "cancel"}
                                    << QStringList{"Call Created."} << "Busy";
    // A new call starts as "New", so picking Busy is a change and is logged after the creation
    // comment.
    QTest::newRow("new call, change, OK") << "" << QStringList{"customer=C1", "status=Busy", "ok"}
                                          << QStringList{"Call Created.", "Status changed to Busy"} << "Busy";
    // OK on a new call with its status untouched logs only the creation comment.
    QTest::newRow("new call, OK") << "" << QStringList{"customer=C1", "ok"} << QStringList{"Call Created."}
                                  << "New";
    // Cancelling a new call takes its comments away, also those Apply stored.
    QTest::newRow("new call, change, Apply, Cancel")
        << "" << QStringList{"customer=C1", "status=Busy", "apply", "cancel"}
        << QStringList{"Call Created.", "Status changed to Busy"} << "Busy";
}

// Plays the row's steps on the call, then compares its comments and status, and expects no dialog
// at all.
void TestCallEditor::statusChangeLogsOneComment()
{
    QFETCH(QString, callNr);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, comments);
    QFETCH(QString, status);

    CallEditorFixture f;
    QString number = callNr;
    f.execute(callNr,
              [&](TfrmCallEdtr& editor)
              {
                  // For a new call the row holds no number, so the number the editor offers is
                  // taken to find the call afterwards.
                  number = editor.edtCallNr->text();
                  Play(editor, steps);
              });

    QCOMPARE(f.comments(number), comments);
    QCOMPARE(f.call(QStringLiteral("Status"), number), status);
    QCOMPARE(f.dialogs.texts(), QStringList());
}

// Rows give the call, the statuses picked one after another, whether the completion picker is
// enabled on show and after the picks, and the completion time expected.
void TestCallEditor::completeSetsCompletionTime_data()
{
    QTest::addColumn<QString>("callNr");
    QTest::addColumn<QStringList>("picks"); // each at the next minute
    QTest::addColumn<bool>("enabledOnShow");
    QTest::addColumn<bool>("enabledThen");
    QTest::addColumn<QString>("finished"); // shown by the picker and in the field, then stored

    // Complete is picked one minute after kNow, and that moment becomes the completion time.
    QTest::newRow("Complete") << "000001" << QStringList{"Complete"} << false << true
                              << "2026-04-07 10:21:30.450";
    // Leaving Complete disables the picker again but keeps the time that the first pick set.
    QTest::newRow("Complete, then Pending")
        << "000001" << QStringList{"Complete", "Pending"} << false << false << "2026-04-07 10:21:30.450";
    // The picks fall one, two and three minutes after kNow; the second Complete, at three minutes,
    // replaces the earlier time.
    QTest::newRow("Complete twice") << "000001" << QStringList{"Complete", "Pending", "Complete"} << false
                                    << true << "2026-04-07 10:23:30.450";
    // A status other than Complete never sets a time, so picker, field and stored value are all
    // blank.
    QTest::newRow("another status") << "000001" << QStringList{"Pending"} << false << false << "";
    // Call 000002 is already complete: its picker is enabled on show and its stored time is kept.
    QTest::newRow("completed call") << "000002" << QStringList{} << true << true << "2026-03-05 16:40:00.000";
    // Reopening a completed call disables the picker but does not clear the time it holds.
    QTest::newRow("completed call reopened")
        << "000002" << QStringList{"Busy"} << true << false << "2026-03-05 16:40:00.000";
}

// For each pick the fixed clock moves one minute forward first, so the stored time shows which
// pick set it.
void TestCallEditor::completeSetsCompletionTime()
{
    QFETCH(QString, callNr);
    QFETCH(QStringList, picks);
    QFETCH(bool, enabledOnShow);
    QFETCH(bool, enabledThen);
    QFETCH(QString, finished);

    CallEditorFixture f;
    bool onShow = false, then = false, labelThen = false;
    QString shown, field;
    f.execute(callNr,
              [&](TfrmCallEdtr& editor)
              {
                  // Both the picker and its caption must be enabled for this to count as enabled
                  // on show.
                  onShow = editor.dteCompleted->isEnabled() && editor.lblComplDT->isEnabled();
                  QDateTime moment = kNow;
                  for (const QString& pick : picks)
                  {
                      moment = moment.addSecs(60);
                      FixClock(moment);
                      Pick(editor.cbxStatus, pick);
                  }
                  then = editor.dteCompleted->isEnabled();
                  labelThen = editor.lblComplDT->isEnabled();
                  // A blank picker is read as an empty string so that it compares equal to rows
                  // that expect no time.
                  shown = editor.dteCompleted->IsBlank() ? QString()
                                                         : editor.dteCompleted->dateTime().toString(
                                                               QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
                  // Read from the table field while the editor is still open, so the field must
                  // already hold the time before OK.
                  field = f.data.dm->tblCallDate_TimeFinished->AsString();
                  Play(editor, {"ok"});
              });

    QCOMPARE(onShow, enabledOnShow);
    QCOMPARE(then, enabledThen);
    QCOMPARE(labelThen, enabledThen);
    QCOMPARE(shown, finished);
    QCOMPARE(field, finished);
    QCOMPARE(f.call(QStringLiteral("Date_TimeFinished"), callNr), finished);
    // With no picks the stored status is not checked, because the call keeps whatever it had.
    if (!picks.isEmpty())
        QCOMPARE(f.call(QStringLiteral("Status"), callNr), picks.last());
}

void TestCallEditor::completionFollowsExactStatusText()
{
    // The built-in list writes its statuses with an "x" in front: none of them is "Complete".
    CallEditorFixture f(kBuiltInStatuses);
    QString shownStatus;
    bool enabled = true;
    f.execute(QStringLiteral("000001"),
              [&](TfrmCallEdtr& editor)
              {
                  // Call 000001 has status Busy, which the built-in list does not hold, so the box
                  // shows nothing.
                  shownStatus = editor.cbxStatus->currentText();
                  Pick(editor.cbxStatus, QStringLiteral("xComplete"));
                  enabled = editor.dteCompleted->isEnabled();
                  Play(editor, {"ok"});
              });

    QCOMPARE(shownStatus, QString());
    QVERIFY(!enabled);
    // The picked text is stored as it is, and because it is not exactly "Complete" no completion
    // time is written.
    QCOMPARE(f.call(QStringLiteral("Status"), QStringLiteral("000001")), QStringLiteral("xComplete"));
    QCOMPARE(f.call(QStringLiteral("Date_TimeFinished"), QStringLiteral("000001")), QString());
    QCOMPARE(f.comments(QStringLiteral("000001")),
             (QStringList{"Call Created.", "Status changed to xComplete"}));
}

// Rows give the call, whether the bill time is enabled on show and after the "billed" box is
// toggled, and the Billed value stored.
void TestCallEditor::billedEnablesBillTime_data()
{
    QTest::addColumn<QString>("callNr");
    QTest::addColumn<bool>("enabledOnShow");
    QTest::addColumn<bool>("enabledThen"); // after ticking or unticking "Billed"
    QTest::addColumn<QString>("billed");   // stored

    QTest::newRow("billed call, unticked") << "000002" << true << false << "False";
    QTest::newRow("unbilled call, ticked") << "000001" << false << true << "True";
}

// Toggles the Billed box once and checks that only the enabling of the bill time and its hint
// follows; the stored bill time must not change.
void TestCallEditor::billedEnablesBillTime()
{
    QFETCH(QString, callNr);
    QFETCH(bool, enabledOnShow);
    QFETCH(bool, enabledThen);
    QFETCH(QString, billed);

    CallEditorFixture f;
    // The bill time is read before the editor opens so the end can prove that toggling neither
    // cleared nor rewrote it.
    const QString billTime = f.call(QStringLiteral("BillTime"), callNr);
    bool onShow = false, hintOnShow = false, then = false, hintThen = false, applyThen = false;
    QString shownBefore, shownAfter;
    const bool stored = f.execute(callNr,
                                  [&](TfrmCallEdtr& editor)
                                  {
                                      onShow = editor.edtBillTime->isEnabled();
                                      hintOnShow = editor.lblhms->isEnabled();
                                      shownBefore = editor.edtBillTime->text();
                                      Play(editor, {"billed"});
                                      then = editor.edtBillTime->isEnabled();
                                      hintThen = editor.lblhms->isEnabled();
                                      // Toggling the box counts as a change, so Apply becomes
                                      // available.
                                      applyThen = editor.btnApply->isEnabled();
                                      shownAfter = editor.edtBillTime->text();
                                      Play(editor, {"ok"});
                                  });

    QCOMPARE(onShow, enabledOnShow);
    QCOMPARE(hintOnShow, enabledOnShow);
    QCOMPARE(then, enabledThen);
    QCOMPARE(hintThen, enabledThen);
    QVERIFY(applyThen);
    // The bill time text survives being disabled or enabled.
    QCOMPARE(shownAfter, shownBefore);
    QVERIFY(stored);
    QCOMPARE(f.call(QStringLiteral("Billed"), callNr), billed);
    QCOMPARE(f.call(QStringLiteral("BillTime"), callNr), billTime);
}

// The edit shows hours in three places, then minutes and seconds, with an empty place shown as
// "_".
void TestCallEditor::billTimeShowsWholeAndRefusesHalfTyped_data()
{
    QTest::addColumn<QString>("stored"); // before the editor opens
    QTest::addColumn<QString>("shown");  // what the edit shows
    QTest::addColumn<bool>("clear");     // the edit emptied first
    QTest::addColumn<QString>("typed");  // from the start of the edit
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("result"); // stored afterwards

    // "01:30:00" fills only the last two hour places, so the first one shows as "_".
    QTest::newRow("stored time shown in its places") << "01:30:00"
                                                     << "_01:30:00" << false << "" << false << "01:30:00";
    // Blanks in the stored value are shown as empty places, and the value is stored back as it
    // was.
    QTest::newRow("stored with blanks") << "  1:30:00"
                                        << "__1:30:00" << false << "" << false << "  1:30:00";
    // Only one hour digit is typed, so the time is refused as incomplete and the stored value
    // stays.
    QTest::newRow("hours only typed") << ""
                                      << "___:__:__" << false << "2" << true << "";
    // Five digits fill the three hour places and the two minute places, "002" and "45", which
    // gives "002:45:" with the seconds left empty, and that is accepted.
    QTest::newRow("hours and minutes") << ""
                                       << "___:__:__" << false << "00245" << false << "002:45:";
    // An emptied edit is no half-typed time: it is accepted and stores an empty bill time.
    QTest::newRow("emptied") << "01:30:00"
                             << "_01:30:00" << true << "" << false << "";
}

// Sets the stored bill time of call 000002, optionally empties the edit, types from its start,
// then presses Apply and OK.
void TestCallEditor::billTimeShowsWholeAndRefusesHalfTyped()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(bool, clear);
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    QFETCH(QString, result);

    CallEditorFixture f;
    // Call 000002 is billed (see billedEnablesBillTime), so its bill time is enabled and takes
    // typing.
    f.data.exec(QStringLiteral("UPDATE Call SET BillTime = :t WHERE CallNr = '000002'"), {stored});
    QString display;
    bool open = false;
    int page = -1;
    const bool ok = f.execute(QStringLiteral("000002"),
                              [&](TfrmCallEdtr& editor)
                              {
                                  TDBEdit* edit = editor.edtBillTime->edit();
                                  display = edit->displayText();
                                  if (clear)
                                  {
                                      edit->selectAll();
                                      QTest::keyClick(edit, Qt::Key_Delete);
                                  }
                                  // The cursor is moved to the start without marking anything, so
                                  // the typed keys fill the places from the first one.
                                  edit->home(false);
                                  QTest::keyClicks(edit, typed);
                                  // A refused Apply keeps the editor open, and so does the OK
                                  // after it; open is therefore true only for a refused time.
                                  Play(editor, {"apply", "ok"});
                                  open = editor.isVisible() && editor.ModalResult() == mrNone;
                                  page = editor.pgcMain->currentIndex();
                                  // Cancel is needed only when the editor stayed open after the
                                  // refusal.
                                  if (open)
                                      Play(editor, {"cancel"});
                              });

    QCOMPARE(display, shown);
    QCOMPARE(open, refused);
    if (refused)
    {
        QVERIFY(!ok);
        QCOMPARE(f.dialogs.texts().value(0),
                 QStringLiteral("The Bill Time is incomplete.\nPlease enter at least the "
                                "hours and the minutes (hours:minutes:seconds)."));
        // The editor shows page 2, the Status page, where the bill time lives.
        QCOMPARE(page, 2);
    }
    // A refused time leaves the value stored before the editor opened; an accepted one stores the
    // row's result.
    QCOMPARE(f.call(QStringLiteral("BillTime"), QStringLiteral("000002")), refused ? stored : result);
}

// Typing only the bill time, with no other change, is enough to store the call.
void TestCallEditor::billTimeAloneIsStored()
{
    CallEditorFixture f;
    bool apply = false;
    const bool stored = f.execute(QStringLiteral("000002"),
                                  [&](TfrmCallEdtr& editor)
                                  {
                                      TDBEdit* edit = editor.edtBillTime->edit();
                                      edit->home(false);
                                      // Seven digits fill all places: hours "002", minutes "45",
                                      // seconds "00", stored as "002:45:00".
                                      QTest::keyClicks(edit, "0024500");
                                      // Typing into the bill time alone enables Apply, so the
                                      // editor sees it as a change.
                                      apply = editor.btnApply->isEnabled();
                                      Play(editor, {"ok"});
                                  });

    QVERIFY(apply);
    QVERIFY(stored);
    QCOMPARE(f.call(QStringLiteral("BillTime"), QStringLiteral("000002")), QStringLiteral("002:45:00"));
}

// Rows give the steps, whether execute reports the call stored, and the brand of item S1 and the
// company of customer C1 afterwards.
void TestCallEditor::itemAndCustomerDetailsStoredWithCall_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QString>("company");

    QTest::newRow("OK") << QStringList{"brand=Ricoh", "company=Acme Group", "ok"} << true << "Ricoh"
                        << "Acme Group";
    QTest::newRow("only the item, OK") << QStringList{"brand=Ricoh", "ok"} << true << "Ricoh"
                                       << "Acme Ltd";
    // Apply stores the item and the customer at once, and the Cancel after it does not take them
    // back.
    QTest::newRow("Apply, Cancel") << QStringList{"brand=Ricoh", "company=Acme Group", "apply", "cancel"}
                                   << false << "Ricoh"
                                   << "Acme Group";
    // Only what Apply stored is kept: the second brand and the company typed after it are dropped
    // by Cancel.
    QTest::newRow("Apply, change, Cancel")
        << QStringList{"brand=Ricoh", "apply", "brand=Xerox", "company=Acme Group", "cancel"} << false
        << "Ricoh"
        << "Acme Ltd";
    QTest::newRow("Apply, change, OK")
        << QStringList{"brand=Ricoh", "apply", "brand=Xerox", "ok"} << true << "Xerox"
        << "Acme Ltd";
    QTest::newRow("Cancel") << QStringList{"brand=Ricoh", "company=Acme Group", "cancel"} << false << "Canon"
                            << "Acme Ltd";
    // Clearing the customer makes OK fail validation, and the Cancel that follows drops the item
    // change as well.
    QTest::newRow("OK refused") << QStringList{"brand=Ricoh", "customer=", "ok", "cancel"} << false << "Canon"
                                << "Acme Ltd";
}

// Plays the steps on call 000001 and checks what reached the item and customer tables.
void TestCallEditor::itemAndCustomerDetailsStoredWithCall()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, result);
    QFETCH(QString, brand);
    QFETCH(QString, company);

    CallEditorFixture f;
    const bool stored =
        f.execute(QStringLiteral("000001"), [&](TfrmCallEdtr& editor) { Play(editor, steps); });

    QCOMPARE(stored, result);
    // The stored helper runs the query with the given value as its only parameter and returns the
    // single result.
    QCOMPARE(
        f.stored(QStringLiteral("SELECT Brand FROM Item WHERE SerialNr = :SerialNr"), QStringLiteral("S1")),
        brand);
    QCOMPARE(f.stored(QStringLiteral("SELECT CompanyName FROM Customer WHERE CustomerID = :CustomerID"),
                      QStringLiteral("C1")),
             company);
    // Only what was typed changes: the rest of the item and the customer stays.
    QCOMPARE(f.data.column(QStringLiteral("SELECT Model || '/' || Description || '/' || Owner FROM Item")),
             QStringList{"IR2016/Copier/C1"});
    QCOMPARE(f.stored(QStringLiteral(
                          "SELECT FirstName || ' ' || LastName FROM Customer WHERE CustomerID = :CustomerID"),
                      QStringLiteral("C1")),
             QStringLiteral("Ann Lee"));
    // Nothing the editor held is waiting to be stored: hidden, it holds nothing at all.
    QCOMPARE(f.editor->sqlItem->State(), TDataSetState::dsInactive);
    QCOMPARE(f.editor->sqlCustomer->State(), TDataSetState::dsInactive);
}

// The customer's Email holds 40 characters, though its file declares 50: typed here it is cut there too,
// while one stored longer before is kept as long as nobody changes it.
void TestCallEditor::customerEmailIsCutAsTheCustomerEditorCutsIt_data()
{
    // The row gives what is put into the Email edit and what the customer must hold afterwards.
    QTest::addColumn<QString>("typed"); // empty: the Email is left as it was read
    QTest::addColumn<QString>("stored");
    const QString wide = QStringLiteral("maximilian.schwarzenberger@example.com.au"); // 41 characters
    // 41 characters plus an "x" is 42, and only the first 40 are stored.
    QTest::newRow("typed wider than 40") << wide + "x" << wide.left(40);
    // The customer is stored again because of the company change, yet an Email longer than 40 that
    // nobody touched is kept whole.
    QTest::newRow("stored wider, left alone")
        << QString() << QStringLiteral("old.address.wider.than.forty@example.co.uk");
}

void TestCallEditor::customerEmailIsCutAsTheCustomerEditorCutsIt()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    CallEditorFixture f;
    // Store the long address before opening, so the editor reads it from the customer.
    f.data.exec(
        "UPDATE Customer SET Email = 'old.address.wider.than.forty@example.co.uk' WHERE CustomerID = 'C1'");
    int limit = 0;
    const bool ok = f.execute(QStringLiteral("000001"),
                              [&](TfrmCallEdtr& editor)
                              {
                                  // The limit is read from the edit inside the labelled control.
                                  limit = editor.edtEmail->edit()->typingLimit();
                                  // Put in by the program it meets no typing limit: the field alone cuts it.
                                  if (!typed.isEmpty())
                                      editor.edtEmail->setText(typed);
                                  // Changing the company makes the customer record be written, so
                                  // the Email goes through the store even when it was not changed.
                                  Play(editor, {"company=Acme Group", "ok"});
                              });
    QVERIFY(ok);
    QCOMPARE(limit, 40);
    QCOMPARE(f.stored(QStringLiteral("SELECT Email FROM Customer WHERE CustomerID = :CustomerID"),
                      QStringLiteral("C1")),
             stored);
}

// Rows give the call and whether the item and customer fields must take typing.
void TestCallEditor::detailsTakeTypingOnlyWithARecord_data()
{
    QTest::addColumn<QString>("callNr");
    QTest::addColumn<bool>("item");
    QTest::addColumn<bool>("customer");

    QTest::newRow("item and customer stored") << "000001" << true << true;
    // Call 000002 has a serial number that matches no item, so the item fields are read-only while
    // the customer fields stay editable.
    QTest::newRow("serial number of no item") << "000002" << false << true;
    // A new call has neither an item nor a customer yet, so all nine fields are read-only.
    QTest::newRow("new call") << "" << false << false;
}

void TestCallEditor::detailsTakeTypingOnlyWithARecord()
{
    QFETCH(QString, callNr);
    QFETCH(bool, item);
    QFETCH(bool, customer);

    CallEditorFixture f;
    QList<bool> itemEditable, customerEditable;
    f.execute(callNr,
              [&](TfrmCallEdtr& editor)
              {
                  // The three item fields and six customer fields are gathered so each group can
                  // be compared against one expected value.
                  itemEditable = {!editor.edtBrand->isReadOnly(), !editor.edtModel->isReadOnly(),
                                  !editor.edtDescription->isReadOnly()};
                  for (TDBLabeledEdit* edit : {editor.edtCompany, editor.edtName, editor.edtSurname,
                                               editor.edtTel, editor.edtCell, editor.edtEmail})
                      customerEditable << !edit->isReadOnly();
                  Play(editor, {"cancel"});
              });

    QCOMPARE(itemEditable, QList<bool>(3, item));
    QCOMPARE(customerEditable, QList<bool>(6, customer));
}

// Makes the first store of the call fail and checks that nothing is kept, then that a second OK
// stores all of it.
void TestCallEditor::failedStoreStoresNothing()
{
    CallEditorFixture f;
    // The call refuses to store once.
    bool refuse = true;
    // std::exchange returns the old value and sets false, so only the first post throws and every
    // later one goes through.
    f.data.dm->tblCall->BeforePost = [&refuse](TDataSet*)
    {
        if (std::exchange(refuse, false))
            throw EDatabaseError(QStringLiteral("Record is locked"));
    };
    QStringList shown, afterFailure;
    QString brandShown;
    const bool stored =
        f.execute(QStringLiteral("000001"),
                  [&](TfrmCallEdtr& editor)
                  {
                      Play(editor, {"brand=Ricoh", "status=Pending", "ok"});
                      shown = f.dialogs.texts();
                      // Taken while the editor is still open after the failure: no comment, no
                      // item change and no status change may have reached the database.
                      afterFailure = {
                          f.comments(QStringLiteral("000001")).join('|'),
                          f.stored(QStringLiteral("SELECT Brand FROM Item WHERE SerialNr = :SerialNr"), "S1"),
                          f.call(QStringLiteral("Status"), QStringLiteral("000001"))};
                      // The typed brand is still in the edit, so the user can press OK again
                      // without retyping.
                      brandShown = editor.edtBrand->text();
                      Play(editor, {"ok"});
                  });
    // refuse is declared after f and destroyed before it, so the hook that refers to it is removed
    // here.
    f.data.dm->tblCall->BeforePost = nullptr;

    QCOMPARE(shown, QStringList{"Record is locked"});
    QCOMPARE(afterFailure, (QStringList{"Call Created.", "Canon", "Busy"}));
    QCOMPARE(brandShown, QStringLiteral("Ricoh"));
    // The second OK stores all of it, the status comment once.
    QVERIFY(stored);
    QCOMPARE(f.comments(QStringLiteral("000001")),
             (QStringList{"Call Created.", "Status changed to Pending"}));
    QCOMPARE(f.stored(QStringLiteral("SELECT Brand FROM Item WHERE SerialNr = :SerialNr"), "S1"),
             QStringLiteral("Ricoh"));
    QCOMPARE(f.call(QStringLiteral("Status"), QStringLiteral("000001")), QStringLiteral("Pending"));
}

namespace
{

// The five detail queries in a fixed order, which ShownDetails and the expected rows below follow.
QList<TQuery*> DetailQueries(const TfrmCallEdtr& editor)
{
    return {editor.sqlItem, editor.sqlCustomer, editor.sqlWorker, editor.sqlComments,
            editor.sqlServiceContract};
}

// What the editor's details hold: item, customer, worker, comments, service contract.
QStringList ShownDetails(const TfrmCallEdtr& editor)
{
    // Each query's current row is read by one field, so the five values show which records the
    // details hold.
    return {editor.sqlItem->FieldByName("Brand")->AsString(),
            editor.sqlCustomer->FieldByName("CompanyName")->AsString(),
            editor.sqlWorker->FieldByName("FullName")->AsString(),
            editor.sqlComments->FieldByName("LINE")->AsString(),
            editor.sqlServiceContract->FieldByName("ServiceType")->AsString()};
}

// One flag per detail query, in DetailQueries order, telling whether it is open.
QList<bool> OpenStates(const TfrmCallEdtr& editor)
{
    QList<bool> open;
    for (const TQuery* query : DetailQueries(editor))
        open << query->Active();
    return open;
}

// Moves the call table through every call, as often as asked.
void WalkCalls(TDataSet* calls, int passes)
{
    for (int pass = 0; pass < passes; ++pass)
    {
        // The loop body is empty: the moves themselves are what the tests count detail reads
        // against.
        for (calls->First(); !calls->Eof(); calls->Next())
        {
        }
    }
}

} // namespace

// Rows give the calls to show one after another and, for each, the five detail values expected.
void TestCallEditor::detailsRunOnlyWhileShown_data()
{
    QTest::addColumn<QStringList>("callNrs"); // shown one after the other; empty: a new call
    QTest::addColumn<QList<QStringList>>("details");

    // Call 000001 has an item, a customer, a worker, a comment and, after the insert below, a
    // service contract.
    const QStringList busy{"Canon", "Acme Ltd", "Tom Baker", "Call Created.", "Gold"};
    // For call 000002 only the customer is found: there is no item for its serial number, no
    // worker, no comment and no contract.
    const QStringList completed{"", "Brick & Co", "", "", ""};
    QTest::newRow("two calls") << QStringList{"000002", "000001"} << QList<QStringList>{completed, busy};
    // A new call has only its creation comment; the other details are empty.
    const QStringList added{"", "", "", "Call Created.", ""};
    QTest::newRow("a call, a new one, the call again")
        << QStringList{"000001", "", "000001"} << QList<QStringList>{busy, added, busy};
}

// Hidden, the editor reads nothing however often the call table moves; each showing reads each detail
// once, for the call shown.
void TestCallEditor::detailsRunOnlyWhileShown()
{
    QFETCH(QStringList, callNrs);
    QFETCH(QList<QStringList>, details);
    CallEditorFixture f;
    TfrmCallEdtr& editor = *f.editor;
    // A contract for item S1 and customer C1 gives the service contract query a row for call
    // 000001.
    Insert(f.data, "ServiceContract", {"ItemSerialNr", "CustomerID", "ServiceType"}, {"S1", "C1", "Gold"});
    TTable* calls = f.data.dm->tblCall;
    // The log counts the statements run through the call table's session, so reads by each detail
    // query can be counted.
    const StatementLog log(calls->Session());

    // Before any showing every detail query is closed, and walking the calls 50 times reads
    // nothing.
    QCOMPARE(OpenStates(editor), QList<bool>(5, false));
    WalkCalls(calls, 50);
    QCOMPARE(log.runsOf(DetailQueries(editor)), 0);

    for (int i = 0; i < callNrs.size(); ++i)
    {
        const QString& callNr = callNrs[i];
        // The totals are taken before each showing so that only this showing's reads are measured.
        const int before = log.runsOf(DetailQueries(editor));
        QList<int> runsBefore, runsWhenShown;
        for (const TQuery* query : DetailQueries(editor))
            runsBefore << log.runsOf(query);
        QStringList shown;
        f.execute(callNr,
                  [&](TfrmCallEdtr& e)
                  {
                      for (int q = 0; q < runsBefore.size(); ++q)
                          runsWhenShown << log.runsOf(DetailQueries(e)[q]) - runsBefore[q];
                      shown = ShownDetails(e);
                      Play(e, {"cancel"});
                  });
        QCOMPARE(shown, details[i]);
        QCOMPARE(runsWhenShown, QList<int>(5, 1));
        // Cancelled, the call goes back without its details read again.
        QCOMPARE(log.runsOf(DetailQueries(editor)) - before, 5);
        QVERIFY(!editor.isVisible());
        QCOMPARE(OpenStates(editor), QList<bool>(5, false));

        const int afterShowing = log.runsOf(DetailQueries(editor));
        // Once the editor is hidden again, moving through the calls must not read the details.
        WalkCalls(calls, 50);
        QCOMPARE(log.runsOf(DetailQueries(editor)), afterShowing);
    }
}

// The database closing and opening leaves a hidden editor's details closed; shown, they read what the
// database holds by then.
void TestCallEditor::detailsFollowTheDatabaseWhileShown()
{
    CallEditorFixture f;
    TfrmCallEdtr& editor = *f.editor;

    // Closing the database must leave the details closed and the report query pointing at the
    // database path.
    f.data.dm->SetDatabaseActive(false);
    QCOMPARE(OpenStates(editor), QList<bool>(5, false));
    QCOMPARE(editor.sqlReport->DatabaseName(), f.data.dm->DatabasePath.Str());
    QVERIFY(!editor.sqlReport->Active());

    // Change the call's worker and add that worker while the database is closed, so a fresh read
    // shows the new worker.
    f.data.exec(QStringLiteral("UPDATE Call SET WorkerNr = 'W2' WHERE CallNr = '000001'"));
    f.data.exec(
        QStringLiteral("INSERT INTO Worker (WorkerNR, Name, Surname) VALUES ('W2', 'Sue', 'Bakker')"));
    // Opening the database again must not open the details of a hidden editor.
    f.data.dm->SetDatabaseActive(true);
    QCOMPARE(OpenStates(editor), QList<bool>(5, false));
    QVERIFY(!editor.sqlReport->Active());

    QStringList shown;
    QList<bool> openWhileShown;
    f.execute(QStringLiteral("000001"),
              [&](TfrmCallEdtr& e)
              {
                  shown = ShownDetails(e);
                  openWhileShown = OpenStates(e);
                  Play(e, {"cancel"});
              });
    // While shown, all five details are open and read the current data: the new worker's full
    // name, and no contract because none was inserted.
    QCOMPARE(openWhileShown, QList<bool>(5, true));
    QCOMPARE(shown, (QStringList{"Canon", "Acme Ltd", "Sue Bakker", "Call Created.", ""}));
    QCOMPARE(OpenStates(editor), QList<bool>(5, false));
}

// Checks the pages, captions and buttons before showing, then the button row's layout and the Tab
// order while shown.
void TestCallEditor::pagesAndTabOrder()
{
    CallEditorFixture f;
    TfrmCallEdtr& editor = *f.editor;
    QStringList pages;
    for (int i = 0; i < editor.pgcMain->count(); ++i)
        pages << editor.pgcMain->widget(i)->objectName() + ':' + editor.pgcMain->tabText(i);
    // Each page is named by its object name and tab text, so both the order and the captions are
    // checked.
    QCOMPARE(pages, (QStringList{"AdvTabSheet3:Item", "AdvTabSheet1:Call Details", "AdvTabSheet4:Status",
                                 "tsCallStats:Call Statistics", "tsCallCard:Call Card"}));
    QCOMPARE(editor.Caption(), QStringLiteral("Call Editor"));
    QVERIFY(editor.btnOk->isDefault());
    // "&" marks the mnemonic letter of the caption.
    QCOMPARE(editor.Button1->text(), QStringLiteral("Ca&ll Card"));
    // The call card button at the left end of the row of OK, Cancel and Apply.
    QRect card, apply;
    // Geometry is read from a shown editor so that the layout has placed the buttons.
    f.execute(QString(),
              [&](TfrmCallEdtr& shown)
              {
                  card = shown.Button1->geometry();
                  apply = shown.btnApply->geometry();
                  Play(shown, {"cancel"});
              });
    QCOMPARE(card.top(), apply.top());
    QVERIFY(card.right() < apply.left());
    // The call card button must lie in the left quarter of the editor, to the left of Apply and on
    // the same row.
    QVERIFY(card.left() < editor.width() / 4);

    // The order in which Tab visits the controls.
    const QStringList order{"edtBrand",        "edtModel",      "edtDescription", "edtMeterReading",
                            "edtItemSerialNr", "edtCustomerID", "edtCompany",     "edtName",
                            "edtSurname",      "edtTel",        "edtCell",        "edtEmail",
                            "edtCallNr",       "dteStartDate",  "cmpPriority",    "edtOrderNr",
                            "edtJobcard",      "cbxCallOut",    "edtWorkerNr",    "edtStorageArea",
                            "edtrProblem",     "edtrParts",     "cbxStatus",      "dteCompleted",
                            "chkBilled",       "edtBillTime",   "grdComments"};
    QWidgetList focusOrder;
    for (const QString& name : order)
        focusOrder << FocusOf(editor.findChild<QWidget*>(name));
    QWidgetList visited;
    // Starts at the first control and follows the focus chain, collecting listed controls in the
    // order met; it stops once all are found or the chain is about to return to the start.
    for (QWidget* w = focusOrder.first(); visited.size() < focusOrder.size(); w = w->nextInFocusChain())
    {
        if (focusOrder.contains(w))
            visited << w;
        if (w->nextInFocusChain() == focusOrder.first())
            break;
    }
    // Equal only if every listed control was reached and in exactly this order.
    QCOMPARE(visited, focusOrder);
}

// Rows give the page, the caption label and the memo it names.
void TestCallEditor::memoCaptionsSitOnTheirMemos_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("memo");

    QTest::newRow("description") << 0 << "lblDescription"
                                 << "edtDescription";
    QTest::newRow("problem") << 1 << "lblProblem"
                             << "edtrProblem";
    QTest::newRow("parts") << 1 << "lblParts"
                           << "edtrParts";
}

// Shows the row's page and compares where the caption's text is drawn with where its memo starts.
void TestCallEditor::memoCaptionsSitOnTheirMemos()
{
    QFETCH(int, page);
    QFETCH(QString, caption);
    QFETCH(QString, memo);

    CallEditorFixture f;
    QRect text, edit;
    f.execute(QStringLiteral("000001"),
              [&](TfrmCallEdtr& editor)
              {
                  editor.pgcMain->setCurrentIndex(page);
                  // Processing events lets the layout of the newly shown page settle before
                  // positions are read.
                  QCoreApplication::processEvents();
                  auto* label = editor.findChild<QLabel*>(caption);
                  auto* memoWidget = editor.findChild<QWidget*>(memo);
                  // Where the caption's text is drawn inside the label.
                  text = QStyle::alignedRect(Qt::LeftToRight, label->alignment(), label->sizeHint(),
                                             QRect(label->mapTo(&editor, QPoint()), label->size()));
                  edit = QRect(memoWidget->mapTo(&editor, QPoint()), memoWidget->size());
                  Play(editor, {"cancel"});
              });

    // The caption reads as the memo's: right above it, starting at its left edge.
    QVERIFY2(text.bottom() < edit.top() && edit.top() - text.bottom() <= text.height(),
             qPrintable(
                 QStringLiteral("caption ends at %1, memo starts at %2").arg(text.bottom()).arg(edit.top())));
    QCOMPARE(text.left(), edit.left());
}

// Rows give pairs of customer fields that lie one above the other.
void TestCallEditor::customerRowsAreSpacedAsItemRows_data()
{
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");

    QTest::newRow("name, surname") << "edtName"
                                   << "edtSurname";
    QTest::newRow("surname, tel") << "edtSurname"
                                  << "edtTel";
    QTest::newRow("tel, cell") << "edtTel"
                               << "edtCell";
    QTest::newRow("cell, email") << "edtCell"
                                 << "edtEmail";
}

// The two groups of the first page stand side by side; the customer's rows keep the item's row spacing
// however tall the item group makes the page.
void TestCallEditor::customerRowsAreSpacedAsItemRows()
{
    QFETCH(QString, upper);
    QFETCH(QString, lower);

    CallEditorFixture f;
    int itemStep = 0, customerStep = 0;
    f.execute(QStringLiteral("000001"),
              [&](TfrmCallEdtr& editor)
              {
                  editor.pgcMain->setCurrentIndex(0);
                  QCoreApplication::processEvents();
                  // The top of a named control in editor coordinates, so controls in different
                  // groups can be compared.
                  const auto top = [&](const QString& name)
                  { return editor.findChild<QWidget*>(name)->mapTo(&editor, QPoint()).y(); };
                  itemStep = top(QStringLiteral("edtModel")) - top(QStringLiteral("edtBrand"));
                  customerStep = top(lower) - top(upper);
                  Play(editor, {"cancel"});
              });

    // A positive item step rules out rows laid over each other, which would make both steps zero
    // and equal.
    QVERIFY(itemStep > 0);
    QCOMPARE(customerStep, itemStep);
}

// Creates the application, runs every slot of TestCallEditor and returns the result; the moc
// include is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestCallEditor)
#include "tst_calleditor.moc"
