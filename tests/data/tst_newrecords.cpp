// New records: call numbers typed or counted, customer IDs, the defaults each table fills in, and the
// comment log a new call starts and takes back when it is cancelled.
#include "platform/sys/Clock.h"
#include "platform/sys/KeyState.h"
#include "support/DataModuleFixture.h"
#include "support/Caught.h"
#include "support/ScriptedDialogs.h"

#include "data/Queries.h"

#include <QtTest>
#include <sqlite3.h>
#include <limits>
#include <optional>

using Inputs = QList<std::optional<QString>>;
// Registers the list of scripted dialog answers as a QTest column type; an empty optional is an
// answer the user cancels, as the "cancelled at once" rows show by expecting CancelledByUser.
Q_DECLARE_METATYPE(Inputs)

namespace
{

// Both failure prefixes end in a blank line, and the tests build each full expected message by
// appending a reason, as in NumberingFailed + NoNumberLeft.
const QString NumberingFailed = QStringLiteral("Error Creating a new Call Number: \r\n\r\n");
const QString CustomerIDFailed = QStringLiteral("Error generating a new Customer ID: \r\n\r\n");
const QString CancelledByUser = QStringLiteral("No Call record created: Cancelled by user!");
const QString NumberNull = QStringLiteral("Call Number cannot be null.\nPlease try again.");
const QString NumberNotUnique = QStringLiteral("The specified call number is not unique.\nPlease try again.");
const QString NumberTooLong =
    QStringLiteral("A call number cannot be longer than 10 characters.\nPlease try again.");
// The text every manual-number prompt is expected to show, compared once for each scripted answer
// consumed.
const QString ManualPrompt = QStringLiteral("Provide Call #|Please type a unique number for the call.");
const QString NoNumberLeft = QStringLiteral("No call number of at most 10 characters is left.");

// Holds the Ctrl key down (or up) while it lives.
class CtrlKey
{
public:
    // Installs a probe that reports the captured state, so code under test reads Ctrl as held or
    // released without a real keyboard.
    explicit CtrlKey(bool down)
    {
        SetCtrlKeyProbe([down] { return down; });
    }
    // Clears the probe again, so the next test starts without this one's key state; copying is
    // deleted so that a copy's destructor cannot clear the probe while the original still lives.
    ~CtrlKey() { SetCtrlKeyProbe({}); }
    CtrlKey(const CtrlKey&) = delete;
    CtrlKey& operator=(const CtrlKey&) = delete;
};

// The clock stands still at one moment while it lives.
class StoppedClock
{
public:
    // Fixes the clock at the given moment, milliseconds included; the destructor passes a null
    // QDateTime to undo it.
    explicit StoppedClock(const QDateTime& moment) { FixClock(moment); }
    ~StoppedClock() { FixClock(QDateTime()); }
    StoppedClock(const StoppedClock&) = delete;
    StoppedClock& operator=(const StoppedClock&) = delete;
};

// The data module open over every table, empty.
class OpenDataModule : public DataModuleFixture
{
public:
    // Activates the database before any rows are added, so every test starts with open, empty
    // tables.
    OpenDataModule() { dm->SetDatabaseActive(true); }

    // One INSERT per number with only CallNr set; the numbers go in as given, blanks and letters
    // included, with no check or trimming.
    void addCalls(const QStringList& numbers) const
    {
        for (const QString& number : numbers)
            exec("INSERT INTO Call (CallNr) VALUES (:CallNr)", {number});
    }
    // Calls 000001 up to `last`, six digits each.
    void addNumberedCalls(int last) const
    {
        // A recursive CTE counts 1 up to :Last, and printf pads each count to six digits, so last
        // = 41 gives 000001 through 000041. The seed row is unconditional, so :Last = 0 would
        // still add 000001; callers must skip the call for zero.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :Last) "
             "INSERT INTO Call (CallNr) SELECT printf('%06d', i) FROM n",
             {last});
    }
    // Comment IDs are passed in, so a test can place rows under a number before any call with it
    // exists.
    void addComment(const QString& id, const QString& callNr, const QString& line) const
    {
        exec("INSERT INTO CallComments (ID, CallNr, CommentLine) VALUES (:ID, :CallNr, :Line)",
             {id, callNr, line});
    }
    // Sorted as text, so "1000000" lists before "999999".
    QStringList callNumbers() const { return column("SELECT CallNr FROM Call ORDER BY CallNr"); }
    QStringList comments(const QString& callNr) const
    {
        // Sorted by line text, not by when each line was written.
        return column("SELECT CommentLine FROM CallComments WHERE CallNr = :CallNr ORDER BY CommentLine",
                      {callNr});
    }
    QStringList allComments() const
    {
        // Every comment of every call as "CallNr:Line", sorted, so a test can check in one
        // comparison that nothing else was added or removed.
        return column("SELECT CallNr || ':' || CommentLine FROM CallComments ORDER BY 1");
    }
};

} // namespace

class TestNewRecords : public QObject
{
    Q_OBJECT

private slots:
    void callNumberFollowsTheHighestNumber_data();
    void callNumberFollowsTheHighestNumber();
    void callNumberFailsWhenNoneCanFollow_data();
    void callNumberFailsWhenNoneCanFollow();
    void highestCallNumberIsReadFromItsIndex();

    void newCallGetsItsDefaultsNumberAndComment();
    void newCallIsStoredWithItsDefaults();
    void ctrlAsksForTheNumber_data();
    void ctrlAsksForTheNumber();
    void shortcutCtrlKeepsAutomaticNumbering_data();
    void shortcutCtrlKeepsAutomaticNumbering();
    void failedNewCallLeavesNothingBehind_data();
    void failedNewCallLeavesNothingBehind();

    void commentsOfANewCallGoWithItsCancel_data();
    void commentsOfANewCallGoWithItsCancel();
    void commentCleanUpFailureDoesNotStopTheCancel();
    void commentsOfACallNeverStoredDoNotShowOnTheNext_data();
    void commentsOfACallNeverStoredDoNotShowOnTheNext();

    void customerIDIsTheFirstFreeFromTheStart_data();
    void customerIDIsTheFirstFreeFromTheStart();
    void customerIDFailureLeavesTheReceiver_data();
    void customerIDFailureLeavesTheReceiver();

    void otherTablesDefaults_data();
    void otherTablesDefaults();
};

// ---------------------------------------------------------------------------------------------------
// Automatic call numbers

void TestNewRecords::callNumberFollowsTheHighestNumber_data()
{
    // Each row lists numbers already stored and the next automatic number expected after them.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<int>("numberedUpTo"); // calls 000001.. this, besides `existing`
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty table") << QStringList() << 0 << "000001";
    QTest::newRow("after the last") << QStringList() << 41 << "000042";
    // The typed 000042 counts like a generated one, so the next is 000043 and not a repeat of
    // 000042.
    QTest::newRow("last used, next typed by hand") << QStringList{"000042"} << 41 << "000043";
    QTest::newRow("gaps stay gaps") << QStringList{"000001", "000007"} << 0 << "000008";
    // As text "12" sorts after every six-digit number, yet its value 12 is below 500, so 000501
    // follows.
    QTest::newRow("typed 12 sorts last") << QStringList{"12"} << 500 << "000501";
    // Text order would put "12" last; by value 16 is the highest, so 000017 follows.
    QTest::newRow("from the highest number, not the last in text order")
        << QStringList{"12", "000013", "000014", "000016"} << 0 << "000017";
    // "0042" has only four digits but is still read as 42; 000043 is the highest, giving 000044.
    QTest::newRow("a typed number with other leading zeros is walked past")
        << QStringList{"0042", "000043"} << 0 << "000044";
    // Six digits is only the least width: one past 999999 takes seven.
    QTest::newRow("999999 used") << QStringList{"999999"} << 0 << "1000000";
    // "1000000" sorts before "999999" as text but is larger by value, so its successor wins.
    QTest::newRow("one million sorts before 999999") << QStringList{"999999", "1000000"} << 3 << "1000001";
    // The value 2147483647 is the largest 32-bit signed int; the next number must still be exact.
    QTest::newRow("beyond 32 bits") << QStringList{"2147483647"} << 0 << "2147483648";
    // Ten characters is the longest number allowed, and this is the last one that still fits.
    QTest::newRow("the last ten-character number") << QStringList{"9999999998"} << 0 << "9999999999";
    // A number with any non-digit is ignored when looking for the highest.
    QTest::newRow("a name sorts last") << QStringList{"000001", "O'Brien"} << 0 << "000002";
    QTest::newRow("a code sorts last") << QStringList{"A100"} << 7 << "000008";
    QTest::newRow("digits and letters") << QStringList{"12A", "999X"} << 2 << "000003";
    // Surrounding blanks make " 77 " not numeric, so only 000001 to 000003 count.
    QTest::newRow("blanks are not digits") << QStringList{" 77 "} << 3 << "000004";
    QTest::newRow("only names") << QStringList{"O'Brien", "Smith"} << 0 << "000001";
    // An empty number counts as none, so numbering starts at 000001.
    QTest::newRow("an empty number") << QStringList{""} << 0 << "000001";
}

void TestNewRecords::callNumberFollowsTheHighestNumber()
{
    QFETCH(QStringList, existing);
    QFETCH(int, numberedUpTo);
    QFETCH(QString, expected);
    OpenDataModule f;
    // Guarded because the CTE would still insert 000001 when asked for zero calls.
    if (numberedUpTo > 0)
        f.addNumberedCalls(numberedUpTo);
    f.addCalls(existing);

    QCOMPARE(f.dm->NewCallNumber(), expected);
}

// With years of calls the next number must not read every call: the engine finds it in the call file's
// index of the numbers made only of digits.
void TestNewRecords::highestCallNumberIsReadFromItsIndex()
{
    OpenDataModule f;
    // Creates only the indexes whose entry names the Call table, so any index the plan uses
    // belongs to that table.
    for (const auto& [table, sql] : SqlCreateIndexes)
    {
        if (table == "Call")
            f.exec(sql);
    }
    f.addCalls({"000007", "A100", "12"});

    // The raw SQLite handle of the session for this test's database folder, so the plan is asked
    // of the same database the module uses.
    sqlite3* db = TDatabaseSession::ForFolder(f.dm->DatabasePath.Str()).Handle();
    sqlite3_stmt* plan = nullptr;
    // EXPLAIN QUERY PLAN returns the steps instead of running the query; column 3 of each row is
    // the step's text.
    QCOMPARE(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + SqlHighestCallNumber).toUtf8().constData(), -1,
                                &plan, nullptr),
             SQLITE_OK);
    QStringList steps;
    while (sqlite3_step(plan) == SQLITE_ROW)
        steps << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
    sqlite3_finalize(plan);
    // On failure the whole plan is printed, showing which scan was chosen instead.
    QVERIFY2(steps.join('\n').contains("INDEX Call_Number"), qPrintable(steps.join('\n')));
    // "12" is all digits and higher than 7, while "A100" is skipped, so the next is 000013.
    QCOMPARE(f.dm->NewCallNumber(), QString("000013"));
}

void TestNewRecords::callNumberFailsWhenNoneCanFollow_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("message");

    // The next value would need eleven characters, one over the ten allowed.
    QTest::newRow("ten digits used up") << QStringList{"9999999999"} << NumberingFailed + NoNumberLeft;
    // A nineteen-digit number is itself far past ten characters, and no number can follow it.
    QTest::newRow("longer than any number")
        << QStringList{"9223372036854775807"} << NumberingFailed + NoNumberLeft;
}

void TestNewRecords::callNumberFailsWhenNoneCanFollow()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, message);
    OpenDataModule f;
    f.addCalls(existing);

    // The call must fail, and the text caught from it must be the prefix followed by the reason.
    QCOMPARE(CaughtMessage([&] { f.dm->NewCallNumber(); }), message);
}

// ---------------------------------------------------------------------------------------------------
// Adding a call

void TestNewRecords::newCallGetsItsDefaultsNumberAndComment()
{
    OpenDataModule f;
    f.addCalls({"000001"});
    // Ctrl is released, so the number is counted rather than asked for.
    CtrlKey ctrl(false);
    ScriptedDialogs dialogs;
    // Milliseconds are set on purpose: both the field and the comment must keep them.
    const QDateTime moment(QDate(2024, 3, 5), QTime(14, 30, 15, 250));
    StoppedClock clock(moment);
    TTable* call = f.dm->tblCall;

    call->Insert();

    QCOMPARE(call->State(), TDataSetState::dsInsert);
    // These seven fields are the only ones Insert fills; the loop below checks every other field
    // stays null.
    const QStringList written{"Billed", "Callout",      "Date_Time", "Priority",
                              "Status", "MeterReading", "CallNr"};
    QCOMPARE(RowValues(call, written),
             (QStringList{"False", "False", "2024-03-05 14:30:15.250", "1", "New", "0", "000002"}));
    QCOMPARE(call->FieldByName("Date_Time")->AsDateTime(), moment);
    for (const TField* field : call->Fields())
        QCOMPARE(field->IsNull(), !written.contains(field->FieldName()));
    // The flag marks a new call still being edited.
    QVERIFY(f.dm->NewCallPending);
    QVERIFY(dialogs.inputPrompts.isEmpty());
    // The first comment is written to the database at once, with the stopped moment, while the
    // Call table still holds only 000001.
    QCOMPARE(f.column("SELECT CallNr || '|' || CommentLine || '|' || DateTime FROM CallComments"),
             QStringList{"000002|Call Created.|2024-03-05 14:30:15.250"});
    // The call itself is stored only when posted.
    QCOMPARE(f.callNumbers(), QStringList{"000001"});
}

void TestNewRecords::newCallIsStoredWithItsDefaults()
{
    OpenDataModule f;
    CtrlKey ctrl(false);
    // The milliseconds, at their highest value, must survive storage unrounded.
    StoppedClock clock(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999)));

    f.dm->tblCall->Insert();
    f.dm->tblCall->Post();

    // Posting ends the pending state.
    QVERIFY(!f.dm->NewCallPending);
    // Booleans shown as False in the field are stored as 0.
    QCOMPARE(
        f.column("SELECT CallNr || '|' || Billed || '|' || Callout || '|' || Date_Time || '|' || Priority "
                 "|| '|' || Status || '|' || MeterReading FROM Call"),
        QStringList{"000001|0|0|2023-12-31 23:59:59.999|1|New|0"});
    // The comment written at Insert is still there after Post.
    QCOMPARE(f.comments("000001"), QStringList{"Call Created."});
}

void TestNewRecords::ctrlAsksForTheNumber_data()
{
    // Each row gives stored numbers, the answers typed in turn, the error texts expected in order,
    // and the number finally kept.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<QStringList>("refusals");
    QTest::addColumn<QString>("callNr");

    QTest::newRow("typed number") << QStringList{"000001"} << Inputs{"000777"} << QStringList() << "000777";
    QTest::newRow("need not be numeric") << QStringList() << Inputs{"SITE-7a"} << QStringList() << "SITE-7a";
    // Compared as text, "0001" differs from the stored "000001" and is accepted.
    QTest::newRow("compared as text") << QStringList{"000001"} << Inputs{"0001"} << QStringList() << "0001";
    QTest::newRow("quotes kept") << QStringList{"O'1"} << Inputs{"O'2"} << QStringList() << "O'2";
    QTest::newRow("ten characters") << QStringList() << Inputs{"ABCDEFGHIJ"} << QStringList() << "ABCDEFGHIJ";
    // Each refused answer shows its error, then the prompt comes back for the next queued answer.
    QTest::newRow("empty, then a number")
        << QStringList() << Inputs{"", "X1"} << QStringList{NumberNull} << "X1";
    QTest::newRow("used, then a number") << QStringList{"000001", "X1"} << Inputs{"000001", "X1", "X2"}
                                         << QStringList{NumberNotUnique, NumberNotUnique} << "X2";
    // Eleven characters are refused for length; the ten-character answer is then refused as in
    // use.
    QTest::newRow("too long, then shorter")
        << QStringList{"ABCDEFGHIJ"} << Inputs{"ABCDEFGHIJK", "ABCDEFGHIJ", "ABCDEFGHI"}
        << QStringList{NumberTooLong, NumberNotUnique} << "ABCDEFGHI";
    QTest::newRow("the last number is no number")
        << QStringList{"A100"} << Inputs{"B1"} << QStringList() << "B1";
    // Blanks around the number are no part of it, for the checks, the call and its first comment alike.
    QTest::newRow("blanks both sides") << QStringList() << Inputs{"  M78  "} << QStringList() << "M78";
    QTest::newRow("blanks only, then a number")
        << QStringList() << Inputs{"   ", "X1"} << QStringList{NumberNull} << "X1";
    // A leading blank or trailing tab is dropped before the uniqueness check, so both answers
    // match the stored 000005.
    QTest::newRow("a number in use behind a blank")
        << QStringList{"000005"} << Inputs{" 000005", "000005\t", "X1"}
        << QStringList{NumberNotUnique, NumberNotUnique} << "X1";
    QTest::newRow("ten characters between blanks")
        << QStringList() << Inputs{"  ABCDEFGHIJ  "} << QStringList() << "ABCDEFGHIJ";
    // A paste into the dialog brings no character that a typed line cannot hold.
    QTest::newRow("control characters pasted")
        << QStringList() << Inputs{QString("M\x1b") + QChar(0) + "7" + QChar(0x202E) + "8\r\n"}
        << QStringList() << "M78";
    // Removing the bell, the isolate mark and the blanks leaves nothing, which counts as empty.
    QTest::newRow("only control characters and blanks, then a number")
        << QStringList() << Inputs{QString(" \x07") + QChar(0x2066) + " ", "X1"} << QStringList{NumberNull}
        << "X1";
    // The override mark is removed first, so the answer equals the stored M78.
    QTest::newRow("a number in use behind an override")
        << QStringList{"M78"} << Inputs{QString(QChar(0x202D)) + "M78", "X1"} << QStringList{NumberNotUnique}
        << "X1";
}

void TestNewRecords::ctrlAsksForTheNumber()
{
    QFETCH(QStringList, existing);
    QFETCH(Inputs, inputs);
    QFETCH(QStringList, refusals);
    QFETCH(QString, callNr);
    OpenDataModule f;
    f.addCalls(existing);
    CtrlKey ctrl(true);
    ScriptedDialogs dialogs;
    for (const std::optional<QString>& input : inputs)
        dialogs.inputs.enqueue(input);

    f.dm->tblCall->Insert();

    // Only refusals are shown, each as an error with a single OK button.
    QCOMPARE(dialogs.texts(), refusals);
    for (const ShownMessage& shown : dialogs.shown)
    {
        QCOMPARE(shown.type, mtError);
        QCOMPARE(shown.buttons, TMsgDlgButtons(mbOK));
    }
    // One prompt per scripted answer, each opened with an empty value.
    QCOMPARE(dialogs.inputPrompts, QStringList(inputs.size(), ManualPrompt));
    QCOMPARE(dialogs.inputInitialValues, QStringList(inputs.size(), QString()));
    QCOMPARE(f.dm->tblCallCallNr->AsString(), callNr);
    // The first comment is filed under the cleaned number, not the raw answer.
    QCOMPARE(f.allComments(), QStringList{callNr + ":Call Created."});
    f.dm->tblCall->Post();
    QVERIFY(f.callNumbers().contains(callNr));
    // Deleting the call reaches everything filed under its number.
    f.dm->DeleteCall(callNr);
    QCOMPARE(f.allComments(), QStringList());
}

void TestNewRecords::shortcutCtrlKeepsAutomaticNumbering_data()
{
    QTest::addColumn<bool>("ctrlDown");
    // How many nested suppression scopes are open around the Insert.
    QTest::addColumn<int>("suppressions");
    QTest::addColumn<bool>("asked");

    QTest::newRow("no Ctrl") << false << 0 << false;
    // Ctrl held with no scope open means a manual number is wanted.
    QTest::newRow("Ctrl held with a click") << true << 0 << true;
    // Any open scope makes a held Ctrl count as released.
    QTest::newRow("Ctrl of the shortcut") << true << 1 << false;
    QTest::newRow("shortcut inside a shortcut") << true << 2 << false;
}

void TestNewRecords::shortcutCtrlKeepsAutomaticNumbering()
{
    QFETCH(bool, ctrlDown);
    QFETCH(int, suppressions);
    QFETCH(bool, asked);
    OpenDataModule f;
    CtrlKey ctrl(ctrlDown);
    ScriptedDialogs dialogs;
    dialogs.inputs.enqueue(QStringLiteral("TYPED"));
    {
        // Owned by pointers in a vector so any number of scopes stay open together and all close
        // when the block ends.
        std::vector<std::unique_ptr<TdmlGlobals::SuppressManualNumbering>> scopes;
        for (int i = 0; i < suppressions; ++i)
            scopes.push_back(std::make_unique<TdmlGlobals::SuppressManualNumbering>(*f.dm));

        f.dm->tblCall->Insert();
        QCOMPARE(f.dm->tblCallCallNr->AsString(), QString(asked ? "TYPED" : "000001"));
        // The prompt is shown exactly when a typed number is expected.
        QCOMPARE(dialogs.inputPrompts.size() == 1, asked);
        f.dm->tblCall->Post();
    }

    // Once the shortcut is done, Ctrl means what it says again.
    dialogs.inputs.clear();
    dialogs.inputs.enqueue(QStringLiteral("AFTER"));
    f.dm->tblCall->Insert();
    // Without Ctrl the count goes on from the 000001 posted inside the block.
    QCOMPARE(f.dm->tblCallCallNr->AsString(), QString(ctrlDown ? "AFTER" : "000002"));
}

void TestNewRecords::failedNewCallLeavesNothingBehind_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<bool>("ctrlDown");
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<bool>("pendingBefore");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("shown");

    // The dialog is cancelled at its first prompt.
    QTest::newRow("cancelled at once")
        << QStringList{"000001"} << true << Inputs{std::nullopt} << false << CancelledByUser << QStringList();
    QTest::newRow("cancelled after an empty answer")
        << QStringList{"000001"} << true << Inputs{"", std::nullopt} << false << CancelledByUser
        << QStringList{NumberNull};
    // A pending flag set before the failed Insert must come out unchanged, not cleared.
    QTest::newRow("cancelled, a new call pending before")
        << QStringList{"000001"} << true << Inputs{std::nullopt} << true << CancelledByUser << QStringList();
    // No dialog is opened; counting fails before any prompt.
    QTest::newRow("numbers used up") << QStringList{"9999999999"} << false << Inputs() << false
                                     << NumberingFailed + NoNumberLeft << QStringList();
}

void TestNewRecords::failedNewCallLeavesNothingBehind()
{
    QFETCH(QStringList, existing);
    QFETCH(bool, ctrlDown);
    QFETCH(Inputs, inputs);
    QFETCH(bool, pendingBefore);
    QFETCH(QString, message);
    QFETCH(QStringList, shown);
    OpenDataModule f;
    f.addCalls(existing);
    // A comment on an existing call, to show that the failure removes nothing it did not add.
    f.addComment("{OLD}", existing.first(), "Earlier comment");
    // Moves to the last call and records its number, to check that the cursor comes back to it.
    f.dm->tblCall->Last();
    const QString current = f.dm->tblCallCallNr->AsString();
    f.dm->NewCallPending = pendingBefore;
    CtrlKey ctrl(ctrlDown);
    ScriptedDialogs dialogs;
    for (const std::optional<QString>& input : inputs)
        dialogs.inputs.enqueue(input);

    // The failure must leave Insert as a caught message, not be swallowed.
    QCOMPARE(CaughtMessage([&] { f.dm->tblCall->Insert(); }), message);
    QCOMPARE(dialogs.texts(), shown);
    // After the failure the table is browsing again on the same row, with the same calls, the same
    // comments and the flag as before.
    QCOMPARE(f.dm->tblCall->State(), TDataSetState::dsBrowse);
    QCOMPARE(f.dm->tblCallCallNr->AsString(), current);
    QCOMPARE(SortedColumn(f.dm->tblCall, "CallNr"), existing);
    QCOMPARE(f.allComments(), QStringList{existing.first() + ":Earlier comment"});
    QCOMPARE(f.dm->NewCallPending, pendingBefore);
}

// ---------------------------------------------------------------------------------------------------
// The comment log of a new call

void TestNewRecords::commentsOfANewCallGoWithItsCancel_data()
{
    // Steps on the Call table: insert, edit (the first call), comment (on the current call), post, cancel.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("comments"); // of the whole table afterwards

    // The comment every row keeps, filed under the stored call.
    const QString kept = QStringLiteral("000001:Existing");
    QTest::newRow("added, cancelled") << QStringList{"insert", "cancel"} << QStringList{kept};
    QTest::newRow("added, commented, cancelled")
        << QStringList{"insert", "comment", "comment", "cancel"} << QStringList{kept};
    QTest::newRow("added, posted") << QStringList{"insert", "comment", "post"}
                                   << QStringList{kept, "000002:Call Created.",
                                                  "000002:Status changed to Busy"};
    // The cancel ends an edit of 000001, so its new comment stays; 000002 was posted before and
    // keeps its own comment.
    QTest::newRow("added, applied, cancelled")
        << QStringList{"insert", "post", "edit", "comment", "cancel"}
        << QStringList{kept, "000001:Status changed to Busy", "000002:Call Created."};
    // Cancelling an edit takes back no comments; only a new call's log goes with its cancel.
    QTest::newRow("edit cancelled") << QStringList{"edit", "comment", "cancel"}
                                    << QStringList{kept, "000001:Status changed to Busy"};
    // The second insert gets 000003; its log goes with the cancel while the posted 000002 keeps
    // its own.
    QTest::newRow("added twice, second cancelled")
        << QStringList{"insert", "post", "insert", "comment", "cancel"}
        << QStringList{kept, "000002:Call Created."};
}

void TestNewRecords::commentsOfANewCallGoWithItsCancel()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, comments);
    OpenDataModule f;
    f.addCalls({"000001"});
    f.addComment("{EXISTING}", "000001", "Existing");
    CtrlKey ctrl(false);
    TTable* call = f.dm->tblCall;

    for (const QString& step : steps)
    {
        if (step == "insert")
            call->Insert();
        else if (step == "edit")
        {
            call->First();
            call->Edit();
        }
        else if (step == "comment")
            f.dm->AddCallComment(f.dm->tblCallCallNr->AsString(), "Status changed to Busy");
        else if (step == "post")
            call->Post();
        else if (step == "cancel")
            call->Cancel();
    }

    // Each step list ends with a post or a cancel, so every row must finish browsing with nothing
    // pending.
    QCOMPARE(call->State(), TDataSetState::dsBrowse);
    QVERIFY(!f.dm->NewCallPending);
    QCOMPARE(f.allComments(), comments);
}

void TestNewRecords::commentCleanUpFailureDoesNotStopTheCancel()
{
    OpenDataModule f;
    CtrlKey ctrl(false);
    f.dm->tblCall->Insert();
    // A temporary trigger makes every delete from CallComments fail, so the comment clean-up
    // during the cancel fails.
    f.exec(
        "CREATE TEMP TRIGGER keep_comments BEFORE DELETE ON CallComments BEGIN SELECT RAISE(ABORT, 'kept'); "
        "END");

    // The cancel must finish even though its comment clean-up fails.
    f.dm->tblCall->Cancel();

    QCOMPARE(f.dm->tblCall->State(), TDataSetState::dsBrowse);
    QVERIFY(!f.dm->NewCallPending);
    QVERIFY(f.callNumbers().isEmpty());
    // The comment that could not be removed stays, while no call was stored.
    QCOMPARE(f.allComments(), QStringList{"000001:Call Created."});
}

void TestNewRecords::commentsOfACallNeverStoredDoNotShowOnTheNext_data()
{
    QTest::addColumn<bool>("ctrlDown");
    QTest::addColumn<QString>("callNr");

    QTest::newRow("automatic number") << false << "000002";
    // A number typed by hand must get the same clean-up as a counted one.
    QTest::newRow("typed number") << true << "O'Brien";
}

void TestNewRecords::commentsOfACallNeverStoredDoNotShowOnTheNext()
{
    QFETCH(bool, ctrlDown);
    QFETCH(QString, callNr);
    OpenDataModule f;
    f.addCalls({"000001"});
    f.addComment("{EXISTING}", "000001", "Existing");
    // What a program that ended with a new call's editor open leaves: the call's comments, no call.
    f.addComment("{LEFT1}", callNr, "Call Created.");
    f.addComment("{LEFT2}", callNr, "Status changed to Busy");
    CtrlKey ctrl(ctrlDown);
    ScriptedDialogs dialogs;
    // The queued answer is read only when Ctrl is held.
    dialogs.inputs.enqueue(callNr);

    f.dm->tblCall->Insert();

    QCOMPARE(f.dm->tblCallCallNr->AsString(), callNr);
    // Insert drops the leftovers, so only its own first comment remains.
    QCOMPARE(f.comments(callNr), QStringList{"Call Created."});
    f.dm->tblCall->Post();
    QCOMPARE(f.comments(callNr), QStringList{"Call Created."});
    // The clean-up reaches only the new number's comments, not other calls'.
    QCOMPARE(f.comments("000001"), QStringList{"Existing"});
}

// ---------------------------------------------------------------------------------------------------
// Customer IDs

void TestNewRecords::customerIDIsTheFirstFreeFromTheStart_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("id");
    // The number handed back through the second argument.
    QTest::addColumn<int>("used");

    QTest::newRow("empty table") << QStringList() << 1 << "CUST0001" << 1;
    QTest::newRow("first two taken") << QStringList{"CUST0001", "CUST0002"} << 1 << "CUST0003" << 3;
    // The search starts at the given number even when lower ones are free, and the start itself is
    // used when free.
    QTest::newRow("start itself free") << QStringList{"CUST0001", "CUST0003"} << 2 << "CUST0002" << 2;
    // Padding gives at least four digits; a wider number is kept whole.
    QTest::newRow("five digits") << QStringList() << 12345 << "CUST12345" << 12345;
    // 999 is taken, so the search moves on to 1000, which already has four digits.
    QTest::newRow("padding reaches four digits") << QStringList{"CUST0999"} << 999 << "CUST1000" << 1000;
    // A lower-case ID does not block the upper-case one.
    QTest::newRow("letter case counts") << QStringList{"cust0001"} << 1 << "CUST0001" << 1;
}

void TestNewRecords::customerIDIsTheFirstFreeFromTheStart()
{
    QFETCH(QStringList, taken);
    QFETCH(int, start);
    QFETCH(QString, id);
    QFETCH(int, used);
    OpenDataModule f;
    for (const QString& customer : taken)
        f.exec("INSERT INTO Customer (CustomerID) VALUES (:ID)", {customer});

    // Preset to -1 so the comparison shows the value was written.
    int received = -1;
    QCOMPARE(f.dm->NewCustomerID(start, received), id);
    QCOMPARE(received, used);
}

void TestNewRecords::customerIDFailureLeavesTheReceiver_data()
{
    QTest::addColumn<bool>("withTables");
    QTest::addColumn<int>("start");
    // An empty reason means only the engine's message is checked, for a mention of the Customer
    // table.
    QTest::addColumn<QString>("reason"); // after the prefix; empty: the engine's own words

    QTest::newRow("no customer table") << false << 1 << QString();
    // The start is taken and is the largest int, so no number can follow it.
    QTest::newRow("numbers used up") << true << std::numeric_limits<int>::max()
                                     << "No customer number is left.";
}

void TestNewRecords::customerIDFailureLeavesTheReceiver()
{
    QFETCH(bool, withTables);
    QFETCH(int, start);
    QFETCH(QString, reason);
    // EmptyFolder opens the module without tables, so the engine itself reports the missing table.
    DataModuleFixture f(withTables ? DataModuleFixture::AllTables : DataModuleFixture::EmptyFolder);
    if (withTables)
        f.exec("INSERT INTO Customer (CustomerID) VALUES (:ID)", {QStringLiteral("CUST%1").arg(start)});

    // A sentinel that a failed call must leave untouched.
    int received = 77;
    const QString message = CaughtMessage([&] { f.dm->NewCustomerID(start, received); });
    QVERIFY2(message.startsWith(CustomerIDFailed), qPrintable(message));
    // The text after the fixed prefix is the reason.
    const QString rest = message.mid(CustomerIDFailed.size());
    if (reason.isEmpty())
        QVERIFY2(rest.contains("Customer"), qPrintable(rest));
    else
        QCOMPARE(rest, reason);
    QCOMPARE(received, 77);
}

// ---------------------------------------------------------------------------------------------------
// Defaults of the other tables

void TestNewRecords::otherTablesDefaults_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("defaults"); // "Field=text"; every other field stays empty

    // Each entry is "Field=text", listed in field order, as the loop below collects them.
    QTest::newRow("worker") << "tblWorker" << QStringList{"IDTypeIsPassport=False", "CurrentlyEmployed=True"};
    QTest::newRow("service contract") << "tblServiceContract" << QStringList{"StillValid=True"};
    QTest::newRow("customer") << "tblCustomer" << QStringList();
    QTest::newRow("item") << "tblItem" << QStringList();
}

void TestNewRecords::otherTablesDefaults()
{
    QFETCH(QString, table);
    QFETCH(QStringList, defaults);
    OpenDataModule f;
    // Finds the table by object name; QVERIFY stops the row if no such table exists.
    auto* dataSet = f.dm->findChild<TTable*>(table);
    QVERIFY(dataSet);

    dataSet->Insert();

    QStringList written;
    // Collects only non-null fields, in field order, so both the set of defaults and their order
    // are checked.
    for (const TField* field : dataSet->Fields())
        if (!field->IsNull())
            written << field->FieldName() + "=" + field->AsString();
    QCOMPARE(written, defaults);
    // Inserting into a table other than Call writes no comment and sets no pending call.
    QVERIFY(f.allComments().isEmpty());
    QVERIFY(!f.dm->NewCallPending);
}

QTEST_MAIN(TestNewRecords)
#include "tst_newrecords.moc"
