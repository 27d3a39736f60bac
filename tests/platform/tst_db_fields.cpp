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
    TestDatabase db;
    TTable calls;
    TDataSource source;
    QStringList heard;

    CallFixture()
    {
        db.createTables({"Call"});
        db.exec("INSERT INTO Call (CallNr, Status, Billed, Priority) VALUES ('000001', 'New', 0, 1)");
        db.exec("INSERT INTO Call (CallNr, Status, Billed, Priority) VALUES ('000002', 'Busy', 1, 2)");
        calls.SetDatabaseName(db.folder());
        calls.SetTableName("Call");
        source.SetDataSet(&calls);
        source.OnDataChange = [this](TDataSource*, TField* field)
        { heard << "data:" + (field ? field->FieldName() : QString("*")); };
        source.OnStateChange = [this](TDataSource* s)
        { heard << "state:" + QString::number(int(s->State())); };
        source.OnUpdateData = [this](TDataSource*) { heard << "update"; };
        calls.Open();
        heard.clear();
    }

    TField* field(const QString& name) const { return calls.FieldByName(name); }
    QVariant stored(const QString& column) const
    {
        return db.scalar("SELECT " + column + " FROM Call WHERE CallNr = :CallNr",
                         {calls.FieldByName("CallNr")->AsString()});
    }
};

const QString kBrowse = "state:" + QString::number(int(TDataSetState::dsBrowse));
const QString kEdit = "state:" + QString::number(int(TDataSetState::dsEdit));
const QString kInactive = "state:" + QString::number(int(TDataSetState::dsInactive));

} // namespace

class TestDbFields : public QObject
{
    Q_OBJECT

private slots:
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
        QCOMPARE(f.stored("Billed"), QVariant(qlonglong(0)));
        QCOMPARE(f.stored("Callout"), QVariant(qlonglong(1)));
        QCOMPARE(f.field("Callout")->AsString(), QString("True"));
        f.calls.First();
        QVERIFY(f.field("Callout")->IsNull());
        QCOMPARE(f.field("Callout")->AsString(), QString(""));
        QCOMPARE(f.field("Callout")->AsBoolean(), false);
    }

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
        f.calls.Next();
        QVERIFY(!f.field("Date_Time")->AsDateTime().isValid());
        QCOMPARE(f.field("Date_Time")->AsString(), QString(""));
    }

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
            QCOMPARE(CaughtMessage([&] { f.field("Priority")->SetAsString(text); }), error);
            return;
        }
        f.field("Priority")->SetAsString(text);
        f.calls.Post();
        QCOMPARE(f.stored("Priority"), stored);
        QCOMPARE(f.field("Priority")->AsInteger(), stored.toInt());
    }

    void readingANonNumberAsIntegerFails()
    {
        CallFixture f;
        QCOMPARE(f.field("CallNr")->AsInteger(), 1);
        QCOMPARE(CaughtMessage([&] { f.field("Status")->AsInteger(); }),
                 QString("'New' is not a valid integer value"));
    }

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
        CallFixture f;
        f.calls.Edit();
        f.field("Status")->SetAsString(value);
        QCOMPARE(f.field("Status")->AsString(), stored);
        f.calls.Post();
        QCOMPARE(f.stored("Status").toString(), stored);
        QCOMPARE(f.db.scalar("SELECT length(Status) FROM Call WHERE CallNr = '000001'").toInt(),
                 int(stored.toUcs4().size()));
    }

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
        QCOMPARE(f.heard, (QStringList{"data:*", kInactive, "data:*"}));
    }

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
        f.calls.Next();
        QCOMPARE(f.db.scalar("SELECT Comments FROM Call WHERE CallNr = '000001'").toString(),
                 QString("again"));
    }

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
