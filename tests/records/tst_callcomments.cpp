/*
 * Tests the comment log on a call editor's comments tab: adding, editing and deleting comments
 * through the comment dialog, and how the grid orders them and which row it stands on. Each test
 * builds a CallEditorFixture, may seed rows, and runs the editor for a call number with a lambda
 * that drives its widgets. Modal dialogs the editor opens are played by scripts queued on the
 * fixture, and message boxes are answered from a queue. After the editor closes, the test compares
 * what the dialog and grid showed with the rows left in CallComments, read straight from the
 * database.
 */
#include "data/DMGlobals.h"
#include "data/Queries.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/LinkLabel.h"
#include "records/FCallCommentEdtr.h"
#include "records/FCallEdtr.h"
#include "support/CallEditorFixture.h"
#include "support/EditorDriving.h"
#include "support/StatementLog.h"

#include <QDateTimeEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QtTest>

namespace
{

// Message texts the editor is expected to show, compared against the fixture's record of shown
// boxes.
const QString kDeleteQuestion = QStringLiteral("Delete the selected comment?");
const QString kNotFound = QStringLiteral("Record not found!");

// Three more comments on call 000001 besides "Call Created." (2026-03-02 09:15).
void SeedComments(const CallEditorFixture& f)
{
    // "{D}" belongs to call 000002, so tests can check that work on 000001 never reaches another
    // call's comments; the .250 milliseconds on "{B}" let edits prove that time parts the dialog
    // hides are kept.
    const QList<QStringList> rows{{"{B}", "2026-03-03 10:00:07.250", "Parts ordered"},
                                  {"{C}", "2026-03-04 11:30:00.000", "Parts in"},
                                  {"{D}", "2026-03-05 08:00:00.000", "Other call"}};
    for (const QStringList& row : rows)
        Insert(f.data, "CallComments", {"ID", "DateTime", "CallNr", "CommentLine"},
               {row[0], row[1], row[0] == "{D}" ? "000002" : "000001", row[2]});
}

// The comment lines as the grid shows them, with "*" before the current row.
QStringList GridRows(const TfrmCallEdtr& editor)
{
    QStringList rows;
    // Reads through the grid's model rather than the database, so it reports only rows the grid
    // has fetched so far.
    const QAbstractItemModel* model = editor.grdComments->model();
    for (int row = 0; row < model->rowCount(); ++row)
    {
        const QString line = model->index(row, 1).data().toString();
        // Column 1 holds the comment line; column 0 is the unheaded time stamp column.
        rows << (row == editor.grdComments->Row() ? "*" : "") + line;
    }
    return rows;
}

// The comments stored for a call: "time stamp|line", in time order.
QStringList Stored(const CallEditorFixture& f, const QString& callNr)
{
    // Concatenating in SQL gives one comparable string per row, so order and exact stored time
    // stamps are checked at once.
    return f.data.column(
        QStringLiteral("SELECT DateTime || '|' || CommentLine FROM CallComments WHERE CallNr = :CallNr "
                       "ORDER BY DateTime"),
        {callNr});
}

void ClickLink(TLinkLabel* link)
{
    QTest::mouseClick(link, Qt::LeftButton);
    // Lets the link's click handling and anything it queues run before the caller looks at the
    // grid or the database.
    QCoreApplication::processEvents();
}

// What the comment dialog showed: caption, date, time and line.
struct DialogSeen
{
    QString caption;
    QDate date;
    QTime time;
    QString line;
};

// Scripts the next comment dialog: records what it shows, then plays "text=X", "date=yyyy-MM-dd",
// "time=hh:mm", "ok", "cancel" (nothing more: the dialog is closed by its close box).
std::function<void(TForm&)> CommentDialog(DialogSeen& seen, const QStringList& steps)
{
    // `seen` is captured by reference, so it must outlive the dialog's run; `steps` is copied into
    // the closure.
    return [&seen, steps](TForm& form)
    {
        auto& dialog = static_cast<TfrmCallCommentEdtr&>(form);
        // Recorded before any step runs, so it holds the dialog's initial values, not the edited
        // ones.
        seen = {dialog.Caption(), dialog.edtDate->date(), dialog.edtTime->time(), dialog.edtComment->text()};
        for (const QString& step : steps)
        {
            // Everything after the first "=", so a typed text may itself contain "="; steps with
            // no known prefix are ignored.
            const QString value = step.section(QLatin1Char('='), 1);
            if (step.startsWith(QLatin1String("text=")))
            {
                // Focus is given to the inner editor before typing so the keystrokes reach it.
                dialog.edtComment->edit()->setFocus();
                Type(dialog.edtComment, value);
            }
            else if (step.startsWith(QLatin1String("date=")))
                dialog.edtDate->setDate(QDate::fromString(value, Qt::ISODate));
            else if (step.startsWith(QLatin1String("time=")))
                dialog.edtTime->setTime(QTime::fromString(value, QStringLiteral("hh:mm")));
            else if (step == QLatin1String("ok"))
                Click(dialog.btnOk);
            else if (step == QLatin1String("cancel"))
                Click(dialog.btnCancel);
        }
    };
}

} // namespace

// Each slot with a matching _data slot runs once per row added there.
class TestCallComments : public QObject
{
    Q_OBJECT

private slots:
    void add_data();
    void add();
    void edit_data();
    void edit();
    void editWithoutComments();
    void editOfACommentGoneMeanwhile();
    void deleteComment_data();
    void deleteComment();
    void commentsOfANewCall_data();
    void commentsOfANewCall();
    void dialogLayout();
    void manyCommentsShowInTimeOrder();

private:
    // The application object lives as long as the test object, so every test runs against the same
    // one.
    TApplication m_application;
};

void TestCallComments::add_data()
{
    QTest::addColumn<QStringList>("dialog");
    QTest::addColumn<QStringList>("stored");

    // Every case keeps the call's creation comment; "OK unchanged" shows the dialog's default date
    // and time, milliseconds included, stored as they are.
    const QString created = QStringLiteral("2026-03-02 09:15:00.000|Call Created.");
    QTest::newRow("OK unchanged") << QStringList{"ok"}
                                  << QStringList{created, "2026-04-07 10:20:30.450|Enter Comment"};
    // Quotes and non-ASCII characters must reach the table unchanged.
    QTest::newRow("text typed") << QStringList{"text=Toner 'ordered' – 2×", "ok"}
                                << QStringList{created, "2026-04-07 10:20:30.450|Toner 'ordered' – 2×"};
    // Setting a date and time stores whole minutes (".000") and moves the new comment before the
    // creation comment.
    QTest::newRow("earlier time") << QStringList{"date=2026-03-01", "time=07:05", "ok"}
                                  << QStringList{"2026-03-01 07:05:00.000|Enter Comment", created};
    // 300 characters typed but only 255 stored, matching the comment field's maximum length
    // checked in dialogLayout.
    QTest::newRow("longer than the column")
        << QStringList{"text=" + QString(300, 'x'), "ok"}
        << QStringList{created, "2026-04-07 10:20:30.450|" + QString(255, 'x')};
    QTest::newRow("Cancel") << QStringList{"text=Not this", "cancel"} << QStringList{created};
    // No steps: the dialog is left to its close box and nothing is added.
    QTest::newRow("close box") << QStringList{} << QStringList{created};
}

void TestCallComments::add()
{
    QFETCH(QStringList, dialog);
    QFETCH(QStringList, stored);

    CallEditorFixture f;
    DialogSeen seen;
    QStringList grid, whileShown;
    // Starts true so that the check below also fails if the editor lambda never ran.
    bool modified = true;
    f.execute(QStringLiteral("000001"),
              [&](TfrmCallEdtr& editor)
              {
                  editor.pgcMain->setCurrentWidget(editor.AdvTabSheet4);
                  // Queued before the click, because the dialog opens modally inside ClickLink and
                  // takes the next script then.
                  f.dialogs.modalScripts.enqueue(CommentDialog(seen, dialog));
                  ClickLink(editor.lnkAdd);
                  grid = GridRows(editor);
                  // Read while the editor is still open, proving the comment is written when the
                  // dialog closes, not when the call is saved.
                  whileShown = Stored(f, QStringLiteral("000001"));
                  // Apply stays disabled when adding a comment does not count as a change to the
                  // call.
                  modified = editor.btnApply->isEnabled();
                  Click(editor.btnCancel);
              });

    QCOMPARE(seen.caption, QStringLiteral("Call Comment Editor"));
    QCOMPARE(seen.line, QStringLiteral("Enter Comment"));
    QCOMPARE(QDateTime(seen.date, seen.time), kNow);
    QCOMPARE(whileShown, stored);
    // The grid shows the comments in time order and stands on the one added.
    QStringList expectedGrid;
    // Builds the expected grid from the stored rows: the new comment carries the "*". For example,
    // "earlier time" gives "*Enter Comment", "Call Created.".
    for (const QString& row : stored)
    {
        const QString line = row.section('|', 1);
        expectedGrid << (stored.size() > 1 && line != "Call Created." ? "*" : "") + line;
    }
    // When nothing was added, the only row, the creation comment, is the current one.
    if (stored.size() == 1)
        expectedGrid = QStringList{"*Call Created."};
    QCOMPARE(grid, expectedGrid);
    // A comment is stored at once; it is no change to the call, and cancelling the call keeps it.
    QVERIFY(!modified);
    QCOMPARE(Stored(f, QStringLiteral("000001")), stored);
    // No message box of any kind may appear on these paths.
    QVERIFY(f.dialogs.texts().isEmpty());
}

void TestCallComments::edit_data()
{
    QTest::addColumn<int>("row");          // the row edited
    QTest::addColumn<bool>("doubleClick"); // by a double click on its line, else by "Edit"
    QTest::addColumn<QStringList>("dialog");
    QTest::addColumn<QStringList>("grid");
    QTest::addColumn<QStringList>("stored");

    const QStringList unchanged{"2026-03-02 09:15:00.000|Call Created.",
                                "2026-03-03 10:00:07.250|Parts ordered", "2026-03-04 11:30:00.000|Parts in"};
    // Only the text changes: the seconds the dialog does not show are kept.
    QTest::newRow("text") << 1 << false << QStringList{"text=Parts ordered from Acme", "ok"}
                          << QStringList{"Call Created.", "*Parts ordered from Acme", "Parts in"}
                          << QStringList{unchanged[0], "2026-03-03 10:00:07.250|Parts ordered from Acme",
                                         unchanged[2]};
    // An earlier day moves the comment up; the grid stays on it.
    QTest::newRow("earlier day, by double click")
        << 2 << true << QStringList{"date=2026-03-01", "ok"}
        << QStringList{"*Parts in", "Call Created.", "Parts ordered"}
        << QStringList{"2026-03-01 11:30:00.000|Parts in", unchanged[0], unchanged[1]};
    // Row 0 moves to 10:30 on 03-03, after "Parts ordered" at 10:00:07, so it becomes the middle
    // row and the grid follows it.
    QTest::newRow("later day and time")
        << 0 << false << QStringList{"date=2026-03-03", "time=10:30", "ok"}
        << QStringList{"Parts ordered", "*Call Created.", "Parts in"}
        << QStringList{unchanged[1], "2026-03-03 10:30:00.000|Call Created.", unchanged[2]};
    // Cancel leaves both grid and table as seeded, even after text was typed.
    QTest::newRow("Cancel") << 1 << false << QStringList{"text=No", "cancel"}
                            << QStringList{"Call Created.", "*Parts ordered", "Parts in"} << unchanged;
}

void TestCallComments::edit()
{
    QFETCH(int, row);
    QFETCH(bool, doubleClick);
    QFETCH(QStringList, dialog);
    QFETCH(QStringList, grid);
    QFETCH(QStringList, stored);

    // Seeded, call 000001 has three comments in time order: Call Created., Parts ordered, Parts
    // in.
    CallEditorFixture f;
    SeedComments(f);
    DialogSeen seen;
    QStringList shownGrid;
    f.execute(QStringLiteral("000001"),
              [&](TfrmCallEdtr& editor)
              {
                  editor.pgcMain->setCurrentWidget(editor.AdvTabSheet4);
                  QCoreApplication::processEvents();
                  TDBGrid* grid = editor.grdComments;
                  // Makes the model fetch at least up to the row before its cell rectangle is
                  // taken.
                  QVERIFY(grid->GridModel()->EnsureRow(row));
                  const QRect cell = grid->visualRect(grid->model()->index(row, 1));
                  // Clicks in the line column to select the row the same way a user would.
                  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                  QCOMPARE(grid->Row(), row);
                  f.dialogs.modalScripts.enqueue(CommentDialog(seen, dialog));
                  if (doubleClick)
                  {
                      // The global cursor is put over the same cell, so the cursor position and
                      // the double click's event position agree.
                      QCursor::setPos(grid->viewport()->mapToGlobal(cell.center()));
                      QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                  }
                  else
                      ClickLink(editor.lnkEdit);
                  QCoreApplication::processEvents();
                  shownGrid = GridRows(editor);
                  Click(editor.btnCancel);
              });

    // Exactly one comment dialog opened on top of the call editor, whichever way the edit was
    // started.
    QCOMPARE(f.dialogs.modalForms, (QStringList{"TfrmCallEdtr", "TfrmCallCommentEdtr"}));
    // The dialog must open on the selected row's line.
    QCOMPARE(seen.line, (QStringList{"Call Created.", "Parts ordered", "Parts in"}.value(row)));
    QCOMPARE(shownGrid, grid);
    QCOMPARE(Stored(f, QStringLiteral("000001")), stored);
}

// Without seeding, call 000002 has no comments, so "Edit" has nothing to open.
void TestCallComments::editWithoutComments()
{
    CallEditorFixture f;
    f.execute(QStringLiteral("000002"),
              [&](TfrmCallEdtr& editor)
              {
                  ClickLink(editor.lnkEdit);
                  Click(editor.btnCancel);
              });

    // Only the call editor itself was shown: no comment dialog and no message.
    QCOMPARE(f.dialogs.modalForms, QStringList{"TfrmCallEdtr"});
    QVERIFY(f.dialogs.texts().isEmpty());
}

void TestCallComments::editOfACommentGoneMeanwhile()
{
    CallEditorFixture f;
    DialogSeen seen;
    f.execute(QStringLiteral("000001"),
              [&](TfrmCallEdtr& editor)
              {
                  f.dialogs.modalScripts.enqueue(
                      [&](TForm& dialog)
                      {
                          // Deletes every comment while the dialog is open, so the row being
                          // edited no longer exists when OK writes it back.
                          f.data.exec(QStringLiteral("DELETE FROM CallComments"));
                          CommentDialog(seen, {"text=Too late", "ok"})(dialog);
                      });
                  ClickLink(editor.lnkEdit);
                  Click(editor.btnCancel);
              });

    // The write finds no row and reports it with a single error box that has only OK.
    QCOMPARE(f.dialogs.texts(), QStringList{kNotFound});
    QCOMPARE(f.dialogs.shown.first().type, mtError);
    QCOMPARE(f.dialogs.shown.first().buttons, TMsgDlgButtons(mbOK));
    // The edit does not bring the deleted comment back.
    QCOMPARE(Stored(f, QStringLiteral("000001")), QStringList());
}

void TestCallComments::deleteComment_data()
{
    QTest::addColumn<QString>("callNr");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("grid");

    // Deleting the middle row leaves the grid on the row that followed it.
    QTest::newRow("Yes") << "000001" << 1 << int(mrYes) << QStringList{kDeleteQuestion}
                         << QStringList{"Call Created.", "*Parts in"};
    // Deleting the first row leaves the grid on the new first row.
    QTest::newRow("Yes on the first comment") << "000001" << 0 << int(mrYes) << QStringList{kDeleteQuestion}
                                              << QStringList{"*Parts ordered", "Parts in"};
    QTest::newRow("No") << "000001" << 1 << int(mrNo) << QStringList{kDeleteQuestion}
                        << QStringList{"Call Created.", "*Parts ordered", "Parts in"};
    // mrCancel stands for closing the box; like No, it keeps the comment.
    QTest::newRow("close box") << "000001" << 1 << int(mrCancel) << QStringList{kDeleteQuestion}
                               << QStringList{"Call Created.", "*Parts ordered", "Parts in"};
    // Call 000003 has no comments: the question is still asked, and Yes then ends in "Record not
    // found!".
    QTest::newRow("no comments") << "000003" << -1 << int(mrYes) << QStringList{kDeleteQuestion, kNotFound}
                                 << QStringList{};
}

void TestCallComments::deleteComment()
{
    QFETCH(QString, callNr);
    QFETCH(int, row);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, grid);

    CallEditorFixture f;
    SeedComments(f);
    // Call 000003 is created here with no comments, for the "no comments" row only.
    if (callNr == "000003")
        Insert(f.data, "Call", {"CallNr", "CustomerID"}, {"000003", "C1"});
    // Message boxes run an event loop, as real modal boxes do, and take their answer from the
    // queue below.
    f.dialogs.boxesRunEventLoop = true;
    f.dialogs.answers.enqueue(TModalResult(answer));
    QStringList shownGrid;
    f.execute(callNr,
              [&](TfrmCallEdtr& editor)
              {
                  editor.pgcMain->setCurrentWidget(editor.AdvTabSheet4);
                  QCoreApplication::processEvents();
                  // A negative row means no row is selected beforehand.
                  if (row >= 0)
                  {
                      TDBGrid* grid = editor.grdComments;
                      QVERIFY(grid->GridModel()->EnsureRow(row));
                      const QRect cell = grid->visualRect(grid->model()->index(row, 1));
                      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                      QCOMPARE(grid->Row(), row);
                  }
                  ClickLink(editor.lnkDelete);
                  shownGrid = GridRows(editor);
                  Click(editor.btnCancel);
              });

    QCOMPARE(f.dialogs.texts(), messages);
    // Checked on the first box, the delete question, in every row.
    QCOMPARE(f.dialogs.shown.first().type, mtConfirmation);
    QCOMPARE(f.dialogs.shown.first().buttons, TMsgDlgButtons(mbYes) | mbNo);
    // Enter keeps the comment.
    QCOMPARE(f.dialogs.shown.first().defaultButton, mbNo);
    // Only "no comments" shows a second box, the error.
    if (messages.size() > 1)
        QCOMPARE(f.dialogs.shown.last().type, mtError);
    QCOMPARE(shownGrid, grid);
    QStringList lines;
    for (const QString& stored : Stored(f, callNr))
        lines << stored.section('|', 1);
    QStringList expected = grid;
    // Strips the current-row mark, leaving the lines the grid showed; these must equal what
    // remains stored.
    expected.replaceInStrings(QStringLiteral("*"), QString());
    QCOMPARE(lines, expected);
    // The other call's comment is not touched.
    QCOMPARE(Stored(f, QStringLiteral("000002")), QStringList{"2026-03-05 08:00:00.000|Other call"});
}

void TestCallComments::commentsOfANewCall_data()
{
    QTest::addColumn<QStringList>("before"); // "apply" before the comment is added
    QTest::addColumn<QString>("close");      // "ok" or "cancel"
    QTest::addColumn<QStringList>("stored");

    // f.comments returns lines only; a new call starts with its "Call Created." comment.
    const QStringList kept{"Call Created.", "Enter Comment"};
    // A call never stored leaves no comment behind.
    QTest::newRow("Cancel") << QStringList{} << "cancel" << QStringList{};
    // OK stores the new call and with it its comments, under number 000003.
    QTest::newRow("OK") << QStringList{} << "ok" << kept;
    // Apply stores the call first, so cancelling afterwards keeps the comment already written.
    QTest::newRow("Apply, then Cancel") << QStringList{"apply"} << "cancel" << kept;
}

void TestCallComments::commentsOfANewCall()
{
    QFETCH(QStringList, before);
    QFETCH(QString, close);
    QFETCH(QStringList, stored);

    CallEditorFixture f;
    DialogSeen seen;
    // An empty call number opens the editor on a new, unsaved call.
    f.execute(QString(),
              [&](TfrmCallEdtr& editor)
              {
                  // A customer is set so that Apply and OK can store the call.
                  editor.edtCustomerID->setText(QStringLiteral("C1"));
                  if (!before.isEmpty())
                      Click(editor.btnApply);
                  // The comment is added at once with the dialog's default line, "Enter Comment".
                  f.dialogs.modalScripts.enqueue(CommentDialog(seen, {"ok"}));
                  ClickLink(editor.lnkAdd);
                  Click(close == "ok" ? editor.btnOk : editor.btnCancel);
              });

    QVERIFY(f.dialogs.texts().isEmpty());
    // No comment is left for a call that was never stored.
    QCOMPARE(f.comments(QStringLiteral("000003")), stored);
}

void TestCallComments::dialogLayout()
{
    CallEditorFixture f;
    // Created directly with the editor as parent, without opening it modally, just to read its
    // static layout.
    TfrmCallCommentEdtr dialog(f.editor.get());
    QCOMPARE(dialog.Caption(), QStringLiteral("Call Comment Editor"));
    QCOMPARE(dialog.Label1->text(), QStringLiteral("Date"));
    QCOMPARE(dialog.Label2->text(), QStringLiteral("Time"));
    QCOMPARE(dialog.edtComment->labelCaption(), QStringLiteral("Comment"));
    // Both formats carry literal text ("h" and a trailing space) and are compared exactly.
    QCOMPARE(dialog.edtDate->displayFormat(), QStringLiteral("ddd dd MMM yyyy "));
    QCOMPARE(dialog.edtTime->displayFormat(), QStringLiteral("hh'h'mm AP"));
    QCOMPARE(dialog.edtComment->maxLength(), 255);
    // The comment log's links take the mouse like links, and the keyboard by their mnemonics.
    QCOMPARE(f.editor->lnkAdd->text(), QStringLiteral("A&dd"));
    QCOMPARE(f.editor->lnkEdit->text(), QStringLiteral("&Edit"));
    QCOMPARE(f.editor->lnkDelete->text(), QStringLiteral("Dele&te"));
    // The comment line fills the grid: the log never needs scrolling sideways.
    int length = 0, width = -1;
    QStringList headings;
    f.execute(QStringLiteral("000001"),
              [&](TfrmCallEdtr& editor)
              {
                  editor.pgcMain->setCurrentWidget(editor.AdvTabSheet4);
                  QCoreApplication::processEvents();
                  // The header's total column length equals the viewport width when the columns
                  // fill the grid with nothing hidden sideways.
                  length = editor.grdComments->horizontalHeader()->length();
                  width = editor.grdComments->viewport()->width();
                  for (int column = 0; column < editor.grdComments->model()->columnCount(); ++column)
                      headings << editor.grdComments->model()->headerData(column, Qt::Horizontal).toString();
                  Click(editor.btnCancel);
              });
    QCOMPARE(length, width);
    // The time stamp's column has no heading.
    QCOMPARE(headings, (QStringList{QString(), QStringLiteral("Comment")}));
}

QTEST_MAIN(TestCallComments)
// A call with more comments than a grid's page: the editor reads them in time order straight from the
// comments' index, a window at a time, and the grid shows every one of them in that order as it scrolls.
void TestCallComments::manyCommentsShowInTimeOrder()
{
    // Taking x from 1 to 1200, x * 7919 mod 1200 hits each residue once, because 7919 shares no
    // factor with 1200; every comment gets its own minute, so time order is unambiguous and
    // differs from insertion order.
    const int count = 1200;
    CallEditorFixture f;
    // The indexes are created here so the editor's ordered reads can be served by the CallComments
    // index.
    for (const auto& [table, sql] : SqlCreateIndexes)
        f.data.exec(sql);
    // Written in an order of their own, with another call's comments in between.
    f.data.exec(
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < :Count) "
                       "INSERT INTO CallComments (ID, DateTime, CallNr, CommentLine) "
                       "SELECT printf('{%05d}', x), strftime('%Y-%m-%d %H:%M:%S.000', 1700000000 + "
                       "(x * 7919) % :Count * 60, 'unixepoch'), CASE x % 3 WHEN 0 THEN '000002' ELSE "
                       "'000001' END, 'Line ' || x FROM n"),
        {count});
    // With x % 3 == 0 going to 000002, call 000001 gets 800 of the 1200 comments.
    const QStringList stored =
        f.data.column(QStringLiteral("SELECT CommentLine FROM CallComments WHERE CallNr = "
                                     "'000001' ORDER BY DateTime"));

    // Created before the editor runs so it logs the statements the editor issues on this session.
    const StatementLog log(f.data.dm->tblCall->Session());
    int firstRead = 0;
    QStringList shown;
    f.execute(QStringLiteral("000001"),
              [&](TfrmCallEdtr& editor)
              {
                  editor.pgcMain->setCurrentWidget(editor.AdvTabSheet4);
                  QCoreApplication::processEvents();
                  // Number of comments read when the tab was first shown, before any scrolling.
                  firstRead = editor.sqlComments->FetchedRecordCount();
                  TDBGrid* grid = editor.grdComments;
                  // Forces the model to fetch up to the last comment, window after window, so
                  // every row can be read back.
                  QVERIFY(grid->GridModel()->EnsureRow(int(stored.size()) - 1));
                  for (int row = 0; row < grid->model()->rowCount(); ++row)
                      shown << grid->model()->index(row, 1).data().toString();
                  Click(editor.btnCancel);
              });

    // Ensures the data spans more than two fetch windows, so the windowed reading is actually
    // exercised.
    QVERIFY(stored.size() > 2 * TDBGridModel::kFetchBatch);
    // The first read must be a window, not the whole set; the message shows the count read.
    QVERIFY2(firstRead < stored.size(), qPrintable(QString::number(firstRead)));
    QCOMPARE(shown, stored);
    // No statement over CallComments sorted in a temporary tree, so the time order came from the
    // index.
    QCOMPARE(log.sortedInTempTrees(f.data.dm->tblCall->Session(), QStringLiteral("FROM CallComments")),
             QStringList());
}

#include "tst_callcomments.moc"
