/*
 * Checks how the fields of an opened table convert, clean and cut values on their way to and from
 * the stored rows, and how a data set tells its data sources about changes. Most tests build a
 * CallFixture: a fresh database with two calls, a TTable opened on Call, and a TDataSource whose
 * three handlers append short strings to `heard`, so a test can compare the exact order of
 * notifications. Values are written between Edit or Insert and Post. They are then read back both
 * through the field and straight from the database with `stored`, so the field's view and the
 * stored value are checked apart. MemoColumns marks columns as multi-line for the length of a
 * test, and each test that uses it declares it before the fixture.
 */
#include "platform/db/DB.h"
#include "support/Caught.h"
#include "support/TestDatabase.h"

#include <QSignalSpy>
#include <QtTest>

namespace
{

// One call, open in a table, with a data source that writes down what it hears.
struct CallFixture
{
    // Declared first, so it is destroyed last: the source and the table go before the database
    // they read.
    TestDatabase db;
    TTable calls;
    // Bound to `calls` in the constructor; the handlers set there log into `heard`.
    TDataSource source;
    // Notification log in arrival order: "data:" with the field name or "*" for the whole record,
    // "state:" with the numeric state, and "update" when controls are asked for their data.
    QStringList heard;

    // The handlers are set before Open so that the open's own notifications reach them, and
    // `heard` is cleared afterwards so every test starts with an empty log.
    CallFixture()
    {
        db.createTables({"Call"});
        // Call 000001 is New and not billed; 000002 is Busy and billed. Callout and Date_Time are
        // not given, and the tests below read them as NULL.
        db.exec("INSERT INTO Call (CallNr, Status, Billed, Priority) VALUES ('000001', 'New', 0, 1)");
        db.exec("INSERT INTO Call (CallNr, Status, Billed, Priority) VALUES ('000002', 'Busy', 1, 2)");
        calls.SetDatabaseName(db.folder());
        calls.SetTableName("Call");
        source.SetDataSet(&calls);
        // A null field means the whole record changed and is logged as "*".
        source.OnDataChange = [this](TDataSource*, TField* field)
        { heard << "data:" + (field ? field->FieldName() : QString("*")); };
        source.OnStateChange = [this](TDataSource* s)
        { heard << "state:" + QString::number(int(s->State())); };
        source.OnUpdateData = [this](TDataSource*) { heard << "update"; };
        calls.Open();
        heard.clear();
    }

    TField* field(const QString& name) const { return calls.FieldByName(name); }
    // Reads the column from the database for the table's current record, keyed by its CallNr, so
    // it shows what Post wrote rather than the field's buffer. The column name is pasted into the
    // SQL, so it must be a real column name.
    QVariant stored(const QString& column) const
    {
        return db.scalar("SELECT " + column + " FROM Call WHERE CallNr = :CallNr",
                         {calls.FieldByName("CallNr")->AsString()});
    }
};

// The named columns are memos while it lives.
class MemoColumns
{
public:
    // Sets the multi-line columns when made and sets an empty list when destroyed; copying is
    // deleted so that only one object does the clearing.
    explicit MemoColumns(const QStringList& names) { SetMultiLineColumns(names); }
    ~MemoColumns() { SetMultiLineColumns({}); }
    MemoColumns(const MemoColumns&) = delete;
    MemoColumns& operator=(const MemoColumns&) = delete;
};

// Expected log entries for state changes, built exactly as the fixture's OnStateChange handler
// builds them.
const QString kBrowse = "state:" + QString::number(int(TDataSetState::dsBrowse));
const QString kEdit = "state:" + QString::number(int(TDataSetState::dsEdit));
const QString kInactive = "state:" + QString::number(int(TDataSetState::dsInactive));

} // namespace

class TestDbFields : public QObject
{
    Q_OBJECT

private slots:
    // Billed holds 0 and 1, which the field reads as "False" and "True", and "False" written as
    // text goes back as 0. A NULL boolean, Callout on the first call, reads as empty text but as
    // false.
    void booleansReadAsTrueAndFalse()
    {
        CallFixture f;
        QCOMPARE(f.field("Billed")->AsString(), QString("False"));
        QCOMPARE(f.field("Billed")->AsBoolean(), false);
        QCOMPARE(f.field("Billed")->Value(), QVariant(false));
        f.calls.Next();
        QCOMPARE(f.field("Billed")->AsString(), QString("True"));
        f.calls.Edit();
        f.field("Billed")->SetAsString("False");
        f.field("Callout")->SetAsBoolean(true);
        f.calls.Post();
        // The database returns the stored booleans as the integers 0 and 1.
        QCOMPARE(f.stored("Billed"), QVariant(qlonglong(0)));
        QCOMPARE(f.stored("Callout"), QVariant(qlonglong(1)));
        QCOMPARE(f.field("Callout")->AsString(), QString("True"));
        f.calls.First();
        QVERIFY(f.field("Callout")->IsNull());
        QCOMPARE(f.field("Callout")->AsString(), QString(""));
        QCOMPARE(f.field("Callout")->AsBoolean(), false);
    }

    // Date-times are stored as text "yyyy-MM-dd hh:mm:ss.zzz" with milliseconds, and text in that
    // form is parsed when written. A NULL date reads as an invalid QDateTime and as empty text.
    void datesKeepTheTimeOfDay()
    {
        CallFixture f;
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
        f.calls.Edit();
        f.field("Date_Time")->SetAsDateTime(when);
        f.field("Date_TimeFinished")->SetAsString("2024-12-31 23:59:59.999");
        f.calls.Post();
        QCOMPARE(f.stored("Date_Time").toString(), QString("2024-03-05 14:07:09.123"));
        QCOMPARE(f.field("Date_Time")->AsDateTime(), when);
        QCOMPARE(f.field("Date_Time")->AsString(), QString("2024-03-05 14:07:09.123"));
        QCOMPARE(f.field("Date_TimeFinished")->AsDateTime(),
                 QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)));
        // Text order is time order.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM Call WHERE Date_Time >= :From AND Date_Time < :Till",
                             {QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                              QDateTime(QDate(2024, 4, 1), QTime(0, 0))})
                     .toInt(),
                 1);
        // The second call was never given a Date_Time.
        f.calls.Next();
        QVERIFY(!f.field("Date_Time")->AsDateTime().isValid());
        QCOMPARE(f.field("Date_Time")->AsString(), QString(""));
    }

    // Priority takes text only as a whole integer. Surrounding blanks are trimmed, so " -7 "
    // stores -7, and empty text stores NULL. Letters or a decimal point raise an error whose
    // message quotes the text.
    void integersConvertLikeStrToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("error");
        QTest::newRow("number") << "42" << QVariant(qlonglong(42)) << "";
        QTest::newRow("negative with blanks") << " -7 " << QVariant(qlonglong(-7)) << "";
        QTest::newRow("empty is NULL") << "" << QVariant() << "";
        QTest::newRow("letters") << "abc" << QVariant() << "'abc' is not a valid integer value";
        QTest::newRow("decimal") << "1.5" << QVariant() << "'1.5' is not a valid integer value";
    }
    void integersConvertLikeStrToInt()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, stored);
        QFETCH(QString, error);
        CallFixture f;
        f.calls.Edit();
        if (!error.isEmpty())
        {
            // The conversion raises before any Post, so the test ends here with the record still
            // in edit.
            QCOMPARE(CaughtMessage([&] { f.field("Priority")->SetAsString(text); }), error);
            return;
        }
        f.field("Priority")->SetAsString(text);
        f.calls.Post();
        QCOMPARE(f.stored("Priority"), stored);
        // For the NULL row stored.toInt() is 0, so AsInteger of a NULL is expected to read 0.
        QCOMPARE(f.field("Priority")->AsInteger(), stored.toInt());
    }

    void readingANonNumberAsIntegerFails()
    {
        CallFixture f;
        // CallNr is the text "000001" yet reads as the integer 1; text that is no number, such as
        // "New", raises instead.
        QCOMPARE(f.field("CallNr")->AsInteger(), 1);
        QCOMPARE(CaughtMessage([&] { f.field("Status")->AsInteger(); }),
                 QString("'New' is not a valid integer value"));
    }

    // Status holds 20 characters counted as code points. Twenty-four two-byte letters are cut to
    // 20, and 25 emoji, two UTF-16 units each, are cut to 20. A CRLF counts two and is kept or
    // dropped whole. In "Awaiting Parts and\r\n!" the break fills characters 19 and 20, so only
    // "!" goes. In "Awaiting Parts and!\r\n" it would take 20 and 21, so it is dropped.
    void textIsCutToTheFieldsSizeInCharacters_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("short stays") << "Busy"
                                     << "Busy";
        QTest::newRow("ascii") << "Awaiting Parts and more"
                               << "Awaiting Parts and m";
        QTest::newRow("letters of two bytes")
            << QString("ÆØÅ").repeated(8) << QString("ÆØÅ").repeated(7).left(20);
        QTest::newRow("emoji is one character") << QString("😀").repeated(25) << QString("😀").repeated(20);
        QTest::newRow("a line break counts two") << "Awaiting Parts\r\nand more"
                                                 << "Awaiting Parts\r\nand ";
        QTest::newRow("a line break is not cut in half") << "Awaiting Parts and\r\n!"
                                                         << "Awaiting Parts and\r\n";
        QTest::newRow("a line break at the cut goes whole") << "Awaiting Parts and!\r\nmore"
                                                            << "Awaiting Parts and!";
    }
    void textIsCutToTheFieldsSizeInCharacters()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        // Line breaks stay only in a memo.
        MemoColumns memo({"Status"});
        CallFixture f;
        f.calls.Edit();
        f.field("Status")->SetAsString(value);
        QCOMPARE(f.field("Status")->AsString(), stored);
        f.calls.Post();
        QCOMPARE(f.stored("Status").toString(), stored);
        // The engine's length of the stored text must equal the code-point count, so one emoji
        // counts as one character.
        QCOMPARE(f.db.scalar("SELECT length(Status) FROM Call WHERE CallNr = '000001'").toInt(),
                 int(stored.toUcs4().size()));
    }

    // Whatever writes a text, it reaches the table as typing leaves it: one line, or a memo's lines, and no
    // character that cuts it short for SQL, rings, or shows it other than it is stored.
    void textIsCleanedForItsKindOfLine_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        const QChar nul(0);
        const QString rtlOverride(QChar(0x202E));
        const QString isolate = QString(QChar(0x2066)) + "x" + QChar(0x2069);
        const QString hebrew = QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
        // Every case runs once for StorageArea, a single line, and once for ProblemDescr, which
        // the test makes a memo. Only the rows for line breaks, the tab and the line separator
        // expect different results for the two.
        for (const char* column : {"StorageArea", "ProblemDescr"})
        {
            const bool memo = QLatin1String(column) == QLatin1String("ProblemDescr");
            const QString kind = memo ? "memo: " : "line: ";
            QTest::newRow(qPrintable(kind + "NUL")) << column << QString("Acme") + nul + "Ltd"
                                                    << "AcmeLtd";
            // ESC and BEL are removed, but the printable "[31m" after ESC stays: only the control
            // characters go, not the sequence they start.
            QTest::newRow(qPrintable(kind + "ESC and BEL")) << column << "\x1b[31mRed\x07"
                                                            << "[31mRed";
            QTest::newRow(qPrintable(kind + "VT and FF")) << column
                                                          << "0\x0b"
                                                             "1\x0c"
                                                             "2"
                                                          << "012";
            QTest::newRow(qPrintable(kind + "DEL and a C1 control"))
                << column << QString("a\x7f") + QChar(0x85) + "b"
                << "ab";
            // The override and the isolate marks are dropped, while the "x" between the isolate
            // marks stays.
            QTest::newRow(qPrintable(kind + "bidirectional override and isolate"))
                << column << "78M" + rtlOverride + isolate << "78Mx";
            QTest::newRow(qPrintable(kind + "line breaks and a tab"))
                << column << "one\r\ntwo\tthree\n"
                << (memo ? "one\r\ntwo\tthree\n" : "onetwothree");
            // In a memo the line separator becomes a plain LF; in a single line it is dropped like
            // any other break.
            QTest::newRow(qPrintable(kind + "line separator"))
                << column << QString("one") + QChar(0x2028) + "two" << (memo ? "one\ntwo" : "onetwo");
            QTest::newRow(qPrintable(kind + "other scripts stay"))
                << column << hebrew + " " + QString::fromUcs4(U"\U0001F600") + " Zo\u00eb"
                << hebrew + " " + QString::fromUcs4(U"\U0001F600") + " Zo\u00eb";
        }
    }
    void textIsCleanedForItsKindOfLine()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, stored);
        // The name is given in lower case while the field is ProblemDescr, and the field still
        // reports MultiLine, so the memo list matches without regard to case.
        MemoColumns memo({"problemdescr"});
        CallFixture f;
        QCOMPARE(f.field(column)->MultiLine(), column == "ProblemDescr");
        f.calls.Edit();
        f.field(column)->SetAsString(value);
        QCOMPARE(f.field(column)->AsString(), stored);
        f.calls.Post();
        QCOMPARE(f.stored(column).toString(), stored);
        // SQL sees the whole text: nothing in it ends it early.
        QCOMPARE(f.db.scalar("SELECT length(" + column + ") FROM Call WHERE CallNr = '000001'").toInt(),
                 int(stored.toUcs4().size()));
    }

    // A value is only cleaned when it is new: what was read and is written back, by a control that shows it
    // or by the program, stays exactly as it is stored, also when it is longer than the field.
    void writingBackWhatWasReadChangesNothing_data()
    {
        QTest::addColumn<QString>("held");       // Status as the table holds it
        QTest::addColumn<QStringList>("writes"); // in turn; "=" writes back what the field shows
        QTest::addColumn<QString>("stored");
        const QString bell = "Busy\x07";
        const QString wide = "Awaiting Parts, long ago"; // 24 characters in a field of 20
        // A value written back as it was read, or changed and then set back to it, keeps its BEL
        // or its extra length. Text that differs from what was read is cleaned and cut:
        // "Busy\x07!" stores "Busy!", and the 25 characters of wide plus "!" store the first 20,
        // "Awaiting Parts, long".
        QTest::newRow("a control character, written back") << bell << QStringList{"="} << bell;
        QTest::newRow("a control character, changed and put back")
            << bell << QStringList{"New", bell} << bell;
        QTest::newRow("a control character, changed") << bell << QStringList{bell + "!"} << "Busy!";
        QTest::newRow("wider than the field, written back") << wide << QStringList{"="} << wide;
        QTest::newRow("wider than the field, changed")
            << wide << QStringList{wide + "!"} << "Awaiting Parts, long";
    }
    void writingBackWhatWasReadChangesNothing()
    {
        QFETCH(QString, held);
        QFETCH(QStringList, writes);
        QFETCH(QString, stored);
        CallFixture f;
        // The raw value is put in with plain SQL, past the field's cleaning, and Refresh makes the
        // table read it.
        f.db.exec("UPDATE Call SET Status = :Status WHERE CallNr = '000001'", {held});
        f.calls.Refresh();
        f.calls.Edit();
        for (const QString& write : writes)
            f.field("Status")->SetAsString(write == "=" ? f.field("Status")->AsString() : write);
        f.calls.Post();
        QCOMPARE(f.stored("Status").toString(), stored);
    }

    // On Insert there is no read value to compare with, so the very first write is cleaned. CallNr
    // loses its override and NUL and is stored as "9", and Status loses its ESC.
    void aNewRecordIsCleanedFromItsFirstValue()
    {
        CallFixture f;
        f.calls.Insert();
        f.field("CallNr")->SetAsString(QString("9") + QChar(0x202E) + QChar(0));
        f.field("Status")->SetAsString("New\x1b");
        f.calls.Post();
        QCOMPARE(f.db.scalar("SELECT Status FROM Call WHERE CallNr = '9'").toString(), QString("New"));
    }

    // Field writes and Post outside Edit or Insert raise. FieldByName raises for an unknown name
    // while FindField returns null, and FindField matches the name without regard to case.
    void writingNeedsEditOrInsert()
    {
        CallFixture f;
        QCOMPARE(CaughtMessage([&] { f.field("Status")->SetAsString("Busy"); }),
                 QString("Dataset not in edit or insert mode"));
        QCOMPARE(CaughtMessage([&] { f.calls.Post(); }), QString("Dataset not in edit or insert mode"));
        QCOMPARE(CaughtMessage([&] { f.calls.FieldByName("NoSuchField"); }),
                 QString("Field 'NoSuchField' not found"));
        QCOMPARE(f.calls.FindField("nosuchfield"), nullptr);
        QCOMPARE(f.calls.FindField("STATUS"), f.field("Status"));
    }

    // An inserted record that nothing changed is cancelled, so the count stays at two; an edited,
    // modified record is posted, and the set goes back to browse.
    void checkBrowseModePostsOrCancels()
    {
        CallFixture f;
        f.calls.Insert();
        QVERIFY(!f.calls.Modified());
        f.calls.CheckBrowseMode();
        QCOMPARE(f.calls.RecordCount(), 2);
        f.calls.Edit();
        f.field("Status")->SetAsString("Pending");
        QVERIFY(f.calls.Modified());
        f.calls.CheckBrowseMode();
        QCOMPARE(f.calls.State(), TDataSetState::dsBrowse);
        QCOMPARE(f.stored("Status").toString(), QString("Pending"));
    }

    // Next logs one whole-record change. Edit logs the edit state and a record change, and setting
    // Status logs a change naming that field. Post asks the controls for their data before the
    // state returns to browse and the record is shown again. The DataChange signal fires once for
    // each data entry, four in all, and the third carries Status.
    void theDataSourceHearsTheDataSet()
    {
        CallFixture f;
        QSignalSpy dataChanges(&f.source, &TDataSource::DataChange);
        f.calls.Next();
        QCOMPARE(f.heard, QStringList{"data:*"});
        f.calls.Edit();
        f.field("Status")->SetAsString("Pending");
        f.calls.Post();
        QCOMPARE(f.heard,
                 (QStringList{"data:*", kEdit, "data:*", "data:Status", "update", kBrowse, "data:*"}));
        QCOMPARE(dataChanges.size(), 4);
        QCOMPARE(dataChanges.at(2).at(0).value<TField*>(), f.field("Status"));
        f.heard.clear();
        f.calls.Refresh();
        f.calls.Close();
        // Refresh logs a record change, and Close logs the inactive state followed by one more.
        QCOMPARE(f.heard, (QStringList{"data:*", kInactive, "data:*"}));
    }

    // OnUpdateData runs inside Post before the record is written, so what a handler sets there is
    // stored.
    void updateDataLetsControlsWriteBeforeThePost()
    {
        CallFixture f;
        f.source.OnUpdateData = [&](TDataSource* s)
        { s->DataSet()->FieldByName("Comments")->SetAsString("typed"); };
        f.calls.Edit();
        f.calls.Post();
        QCOMPARE(f.stored("Comments").toString(), QString("typed"));
        // A pending control edit also counts when navigation posts or cancels.
        f.source.OnUpdateData = [&](TDataSource* s)
        { s->DataSet()->FieldByName("Comments")->SetAsString("again"); };
        f.calls.Edit();
        // Moving from 000001 to 000002 posts the pending edit, so the check reads the first call.
        f.calls.Next();
        QCOMPARE(f.db.scalar("SELECT Comments FROM Call WHERE CallNr = '000001'").toString(),
                 QString("again"));
    }

    // DisableControls counts: two calls need two EnableControls before anything is heard. The
    // changes made in between are not replayed; after the last enable the source hears the current
    // state and one whole-record change, and RecordChanged fires once. A source switched off with
    // SetEnabled(false) then hears nothing, even from Cancel.
    void disabledControlsHearOnceWhenEnabled()
    {
        CallFixture f;
        QSignalSpy recordChanges(&f.calls, &TDataSet::RecordChanged);
        f.calls.DisableControls();
        f.calls.DisableControls();
        f.calls.Next();
        f.calls.Edit();
        f.field("Status")->SetAsString("Pending");
        f.calls.EnableControls();
        QVERIFY(f.calls.ControlsDisabled());
        QVERIFY(f.heard.isEmpty());
        QCOMPARE(recordChanges.size(), 0);
        f.calls.EnableControls();
        QCOMPARE(f.heard, (QStringList{kEdit, "data:*"}));
        QCOMPARE(recordChanges.size(), 1);
        f.heard.clear();
        f.source.SetEnabled(false);
        f.calls.Cancel();
        QVERIFY(f.heard.isEmpty());
    }

    // A source adds itself to the data sources of the table it is given, and once that table is
    // destroyed the source's DataSet reads null.
    void aSourceWithoutADataSet()
    {
        TDataSource source;
        QCOMPARE(source.State(), TDataSetState::dsInactive);
        {
            TTable table;
            source.SetDataSet(&table);
            QCOMPARE(table.DataSources(), QList<TDataSource*>{&source});
        }
        QCOMPARE(source.DataSet(), nullptr);
    }
};

QTEST_MAIN(TestDbFields)
#include "tst_db_fields.moc"
