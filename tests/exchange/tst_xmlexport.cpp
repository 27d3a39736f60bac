// The XML export's writer: the file it writes, the calls it makes on its progress, cancelling, and values
// no XML reader would take as they are.
#include "support/Caught.h"
#include "support/DataModuleFixture.h"
#include "support/FileSizeLimit.h"
#include "exchange/Exporting.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QXmlStreamReader>
#include <QtTest>
#include <optional>
#include <sys/mount.h>

namespace
{

// Records every call the writer makes; cancels itself at the given step.
class SpyProgress : public UAbstract::TProgress, public IExportProgress
{
public:
    QStringList calls;
    // Left at -1 it never matches a position, because the exports here set the minimum to 0 and
    // step up by 1.
    int cancelAtStep = -1;

    // Each setter records the call, then passes it on, so Max, Min and Position still hold what
    // the writer set for the tests to read.
    void SetMax(int value) override
    {
        calls << QStringLiteral("SetMax %1").arg(value);
        TProgress::SetMax(value);
    }
    void SetMin(int value) override
    {
        calls << QStringLiteral("SetMin %1").arg(value);
        TProgress::SetMin(value);
    }
    void SetStep(int value) override
    {
        calls << QStringLiteral("SetStep %1").arg(value);
        TProgress::SetStep(value);
    }
    bool IsCancelled() override
    {
        calls << QStringLiteral("IsCancelled");
        return TProgress::IsCancelled();
    }
    // Cancels only after the step that reaches cancelAtStep, so the row just stepped is kept and
    // the writer sees the cancel at its next IsCancelled.
    int StepIt() override
    {
        calls << QStringLiteral("StepIt");
        const int position = TProgress::StepIt();
        if (position == cancelAtStep)
            Cancel();
        return position;
    }
    // The export events are only recorded; they change no state.
    void BeginExport() override { calls << QStringLiteral("BeginExport"); }
    void ProgressRangeSet() override { calls << QStringLiteral("ProgressRangeSet"); }
    void BeginWrite() override { calls << QStringLiteral("BeginWrite"); }
    void EndExport() override { calls << QStringLiteral("EndExport"); }
    void ExportCancelled() override { calls << QStringLiteral("ExportCancelled"); }
    void BeginTable() override { calls << QStringLiteral("BeginTable"); }
    void EndTable() override { calls << QStringLiteral("EndTable"); }
    void BeginRow() override { calls << QStringLiteral("BeginRow"); }
    void EndRow() override { calls << QStringLiteral("EndRow"); }
    void BeginField() override { calls << QStringLiteral("BeginField"); }
    void EndField() override { calls << QStringLiteral("EndField"); }
};

class TestQuery : public IExportQuery
{
public:
    explicit TestQuery(TdmlGlobals& dm, const QString& fileName) : m_dm(dm), fileName(fileName) {}

    // Indexes 0 to 5 give the six data sets in this order; any other index gives nullptr. The
    // index >= 0 check is needed because char may be signed.
    TDataSet* GetDataSet(char index) override
    {
        TDataSet* const tables[] = {m_dm.tblCall, m_dm.tblCallComments, m_dm.tblCustomer,
                                    m_dm.tblItem, m_dm.tblWorker,       m_dm.tblServiceContract};
        return index >= 0 && index < 6 ? tables[int(index)] : nullptr;
    }
    // Records each request as filter|extension and returns the fixed name; an empty name is how
    // noFileChosen makes the export give up.
    QString GetTargetFileName(const QString& filter, const QString& defaultExtension) override
    {
        requests << filter + QLatin1Char('|') + defaultExtension;
        return fileName;
    }

    QStringList requests;

private:
    TdmlGlobals& m_dm;

public:
    QString fileName;
};

// Empty when the file cannot be opened, so a missing file compares as empty.
QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ExportedRow
{
    QString table;
    QStringList names;
    QStringList values;
};

// The rows of an export file as an XML reader sees them; fails the test when the file is not well formed.
QList<ExportedRow> ParseExport(const QByteArray& bytes, QStringList* tables = nullptr)
{
    QXmlStreamReader reader(bytes);
    QList<ExportedRow> rows;
    QString table;
    while (!reader.atEnd())
    {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("Table"))
        {
            table = reader.attributes().value(QLatin1String("name")).toString();
            if (tables)
                *tables << table;
        }
        else if (reader.name() == QLatin1String("Row"))
            rows.append({table, {}, {}});
        else if (reader.name() == QLatin1String("Fld"))
        {
            rows.back().names << reader.attributes().value(QLatin1String("name")).toString();
            rows.back().values << reader.readElementText();
        }
    }
    if (reader.hasError())
        qWarning("not well formed: %s at line %lld", qPrintable(reader.errorString()), reader.lineNumber());
    return reader.hasError() ? QList<ExportedRow>() : rows;
}

// The text as XML 1.0 can hold it: of the control characters only tab, line feed and carriage return.
QString XmlCanHold(const QString& text)
{
    QString kept;
    for (const QChar c : text)
        if (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            kept += c;
    return kept;
}

// Used with six values in column order: number, surname, name, ID number, passport flag, employed
// flag.
const QString kWorker = QStringLiteral("INSERT INTO Worker (WorkerNR, Surname, Name, IDNr, IDTypeIsPassport, "
                                       "CurrentlyEmployed) VALUES (:a, :b, :c, :d, :e, :f)");

} // namespace

class tst_XmlExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oneWorkerMatchesGoldenFile();
    void hostileValuesRoundTrip_data();
    void hostileValuesRoundTrip();
    void everyTableAndColumn();
    void hostileTextInEveryTextColumn();
    void textXmlCannotHold();
    void windowsAreNotToldOfEachRow();
    void datesAsTheUserReadsThem_data();
    void datesAsTheUserReadsThem();
    void cancelKeepsACompleteFile_data();
    void cancelKeepsACompleteFile();
    void aWriteTheDiskRefusesSaysWhy_data();
    void aWriteTheDiskRefusesSaysWhy();
    void noFileChosen();
    void missingArguments();
    void unwritableFolder();

private:
    // Qt runs init and cleanup around each test function and each data row, so every one gets a
    // fresh fixture and database.
    std::unique_ptr<DataModuleFixture> f;
    QString target;
};

void tst_XmlExport::init()
{
    f = std::make_unique<DataModuleFixture>();
    f->dm->SetDatabaseActive(true);
    // The fixture folder path is joined to the name as it stands, with no separator added.
    target = f->folder.path() + QStringLiteral("export.xml");
}

void tst_XmlExport::cleanup()
{
    f.reset();
}

void tst_XmlExport::oneWorkerMatchesGoldenFile()
{
    f->exec(kWorker, {"W07", "Doe", "Sam", "", false, true});
    TestQuery query(*f->dm, target);
    SpyProgress progress;
    TXMLExporter exporter;
    exporter.Export(&query, &progress);

    QFile golden(QFINDTESTDATA("golden/one_worker.xml"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QCOMPARE(ReadAll(target), golden.readAll());
    // The writer asks once, with the filter and the default extension joined as TestQuery records
    // them.
    QCOMPARE(query.requests, QStringList{"XML Files (*.xml)|*.xml|.xml"});
    QCOMPARE(progress.Max, 1);
    QCOMPARE(progress.Position, 1);

    // The range is set and announced before the file is written, so it covers every row before the
    // first is counted.
    QStringList expected{"BeginExport", "SetMin 0",         "SetStep 1",
                         "SetMax 1",    "ProgressRangeSet", "BeginWrite"};
    // The three tables before the worker have no rows and give only BeginTable and EndTable, with
    // no IsCancelled, so the cancel is checked only before each row.
    const QStringList emptyTable{"BeginTable", "EndTable"};
    expected << emptyTable << emptyTable << emptyTable;
    expected << "BeginTable"
             << "IsCancelled"
             << "BeginRow";
    // One field pair for each of the worker's six columns.
    for (int i = 0; i < 6; ++i)
        expected << "BeginField"
                 << "EndField";
    // StepIt comes after the row ends, so Position counts rows fully written; the last table is
    // empty.
    expected << "EndRow"
             << "StepIt"
             << "EndTable" << emptyTable << "EndExport";
    QCOMPARE(progress.calls, expected);
}

void tst_XmlExport::hostileValuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");

    // Markup, entities and both quote marks read back exactly as stored.
    QTest::newRow("markup") << "<Fld name='x'>&amp;</Fld> & < > \" '"
                            << "<Fld name='x'>&amp;</Fld> & < > \" '";
    QTest::newRow("line breaks") << "one\r\ntwo\nthree\rfour"
                                 << "one\r\ntwo\nthree\rfour";
    // The tab is kept and the other controls are dropped, as XML 1.0 cannot hold them: "a\tb" plus
    // seven controls plus "c" reads back as "a\tbc".
    QTest::newRow("tab kept, controls dropped") << QString::fromUtf8("a\tb\x01\x02\x07\x0b\x0c\x1b\x1f"
                                                                     "c")
                                                << "a\tbc";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Müller & Söhne — Ελλάδα 東京 😀")
                               << QString::fromUtf8("Müller & Söhne — Ελλάδα 東京 😀");
    // U+FFFE and U+FFFF are not XML 1.0 characters either, so only the x is left.
    QTest::newRow("non-characters") << QString(QChar(0xFFFE)) + "x" + QChar(0xFFFF) << "x";
    // The 14-character pattern repeated 10000 / 14 + 1 = 715 times is 10010 characters, cut to
    // 10000.
    const QString longText = QString(QStringLiteral("<&\"'0123456789")).repeated(10000 / 14 + 1).left(10000);
    QTest::newRow("10,000 characters") << longText << longText;
    QTest::newRow("empty") << ""
                           << "";
}

void tst_XmlExport::hostileValuesRoundTrip()
{
    QFETCH(QString, value);
    QFETCH(QString, readBack);

    // The key holds & and < too, so escaping is checked on it as well. The same value goes into a
    // short column and a long one.
    f->exec(QStringLiteral("INSERT INTO Customer (CustomerID, CompanyName, Notes) VALUES (:a, :b, :c)"),
            {QStringLiteral("C&<1>"), value, value});
    TestQuery query(*f->dm, target);
    SpyProgress progress;
    TXMLExporter exporter;
    exporter.Export(&query, &progress);

    const QList<ExportedRow> rows = ParseExport(ReadAll(target));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].table, QStringLiteral("tblCustomer"));
    QCOMPARE(rows[0].values.value(rows[0].names.indexOf("CustomerID")), QStringLiteral("C&<1>"));
    QCOMPARE(rows[0].values.value(rows[0].names.indexOf("CompanyName")), readBack);
    QCOMPARE(rows[0].values.value(rows[0].names.indexOf("Notes")), readBack);
}

void tst_XmlExport::everyTableAndColumn()
{
    f->exec(
        QStringLiteral("INSERT INTO Customer (CustomerID, LastName, FirstName, CompanyName, Tel, Fax, Cell, "
                       "Email, PhysicalAddr, PhysicalCode, PostalAddr, PostalCode, Country, Notes) VALUES "
                       "('C1', 'Doe', 'Sam', 'Acme', '1', '2', '3', 'a@b', 'Street', '1000', 'Box', '2000', "
                       "'ZA', 'n')"));
    f->exec(QStringLiteral("INSERT INTO Item VALUES ('S1', 'Brand', 'Model', 'Desc', 'C1')"));
    f->exec(QStringLiteral("INSERT INTO ServiceContract VALUES ('S1', 'C1', 'Full', 'c', 1)"));
    f->exec(kWorker, {"W1", "Smith", "Jo", "123", true, false});
    f->exec(QStringLiteral(
        "INSERT INTO Call (CallNr, CustomerID, WorkerNr, EquipmentSerialNr, OrderNumber, "
        "JobcardNumber, Date_Time, Status, Priority, Date_TimeFinished, ProblemDescr, Comments, "
        "PartsUsedReplaced, BillTime, Billed, Callout, StorageArea, MeterReading) VALUES "
        "('000001', 'C1', 'W1', 'S1', 'O1', 'J1', '2024-03-05 14:30:00.000', 'New', 2, NULL, "
        "'p', 'c', 'parts', '1h', 0, 1, 'Shelf', 12345)"));
    f->exec(
        QStringLiteral("INSERT INTO CallComments VALUES ('000001', '{X}', '2024-03-05 14:30:00.000', 'x')"));
    TestQuery query(*f->dm, target);
    SpyProgress progress;
    TXMLExporter exporter;
    exporter.Export(&query, &progress);

    QStringList tables;
    const QList<ExportedRow> rows = ParseExport(ReadAll(target), &tables);
    // Five Table elements, without CallComments.
    QCOMPARE(tables, (QStringList{"tblCustomer", "tblItem", "tblServiceContract", "tblWorker", "tblCall"}));
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0].names,
             (QStringList{"CustomerID", "LastName", "FirstName", "CompanyName", "Tel", "Fax", "Cell", "Email",
                          "PhysicalAddr", "PhysicalCode", "PostalAddr", "PostalCode", "Country", "Notes"}));
    QCOMPARE(rows[1].names, (QStringList{"SerialNr", "Brand", "Model", "Description", "Owner"}));
    // The service contract's stored 1 is written as True.
    QCOMPARE(rows[2].values, (QStringList{"S1", "C1", "Full", "c", "True"}));
    QCOMPARE(rows[3].values, (QStringList{"W1", "Smith", "Jo", "123", "True", "False"}));
    QCOMPARE(rows[4].names, (QStringList{"CallNr", "CustomerID", "WorkerNr", "EquipmentSerialNr",
                                         "OrderNumber", "JobcardNumber", "Date_Time", "Status", "Priority",
                                         "Date_TimeFinished", "ProblemDescr", "Comments", "PartsUsedReplaced",
                                         "BillTime", "Billed", "Callout", "StorageArea", "MeterReading"}));
    // Priority 2 is written as text, the NULL finish date as an empty element, and Billed 0 as
    // False.
    QCOMPARE(rows[4].values.value(8), QStringLiteral("2"));
    QCOMPARE(rows[4].values.value(9), QString());
    QCOMPARE(rows[4].values.value(14), QStringLiteral("False"));
    QCOMPARE(rows[4].values.value(17), QStringLiteral("12345"));
    // The comment is counted in the range but never written.
    QCOMPARE(progress.Max, 6);
    QCOMPARE(progress.Position, 5);
}

// Every text column of every table written holds markup, other scripts, control characters XML cannot
// hold, a tab and line breaks; an XML reader gets back what the database holds, less what XML cannot hold.
void tst_XmlExport::hostileTextInEveryTextColumn()
{
    // Only the text columns of each table get the hostile value, each prefixed with its column
    // name so the values differ.
    const QList<TTable*> tables{f->dm->tblCustomer, f->dm->tblItem, f->dm->tblServiceContract,
                                f->dm->tblWorker, f->dm->tblCall};
    for (TTable* table : tables)
    {
        QStringList columns;
        QStringList marks;
        QVariantList values;
        for (const TField* field : table->Fields())
        {
            if (field->DataType() != TFieldType::ftString)
                continue;
            columns << field->FieldName();
            marks << QLatin1Char(':') + field->FieldName();
            values << field->FieldName() +
                          QString::fromUtf8(" & < > \" ' &amp; ]]> Ελλάδα 東京 😀 \x01\x1B|\t|"
                                            "one\r\ntwo\rthree\nfour\x0B");
        }
        // A table with no text column would make the INSERT list empty.
        QVERIFY(!columns.isEmpty());
        f->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(TDatabaseSession::BareTableName(table->TableName()),
                         columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                values);
    }
    TestQuery query(*f->dm, target);
    SpyProgress progress;
    TXMLExporter exporter;
    exporter.Export(&query, &progress);

    const QList<ExportedRow> rows = ParseExport(ReadAll(target));
    QCOMPARE(rows.size(), tables.size());
    for (qsizetype i = 0; i < tables.size(); ++i)
    {
        TTable* table = tables[i];
        // The table name in the export is the table's objectName, and the field names follow
        // FieldNames in order.
        QCOMPARE(rows[i].table, table->objectName());
        QCOMPARE(rows[i].names, FieldNames(table));
        // Reads back the one row inserted, to compare against what the database holds rather than
        // what was sent.
        table->First();
        for (const TField* field : table->Fields())
        {
            if (field->DataType() != TFieldType::ftString)
                continue;
            const QString held = field->AsString();
            // Proves the database kept the escape and the markup, so the comparison below cannot
            // pass on text that was already clean.
            QVERIFY2(held.contains(QChar(0x1B)) && held.contains(QLatin1Char('<')), qPrintable(held));
            // Field indexes line up with the exported values because the names were just compared
            // equal to FieldNames.
            QCOMPARE(rows[i].values.value(field->Index()), XmlCanHold(held));
        }
    }
}

void tst_XmlExport::textXmlCannotHold()
{
    // Texts that never went through the database: unpaired surrogates are left out, pairs kept.
    const QString pair = QString::fromUtf8("😀");
    // A high surrogate alone, a low one alone and a high one at the end are all dropped; "a" and
    // the pair are kept, and the pair is written as one four-byte UTF-8 character.
    QCOMPARE(TXMLExporter::Escaped(QString(QChar(0xD800)) + "a" + QChar(0xDC00) + pair + QChar(0xD83D)),
             QByteArray("a\xF0\x9F\x98\x80"));
    // CR is written as &#13; while LF stays literal, because an XML reader turns a literal CR LF
    // into LF. Both quote marks are escaped, so the text is safe in attributes too.
    QCOMPARE(TXMLExporter::Escaped(QStringLiteral("<a href='x'>\"&\"</a>\r\n")),
             QByteArray("&lt;a href=&apos;x&apos;&gt;&quot;&amp;&quot;&lt;/a&gt;&#13;\n"));
}

void tst_XmlExport::windowsAreNotToldOfEachRow()
{
    for (int i = 0; i < 50; ++i)
        f->exec(QStringLiteral("INSERT INTO Customer (CustomerID) VALUES (:a)"),
                {QStringLiteral("C%1").arg(i)});
    // Counts the data-change notices the customer data source sends while the 50 rows are written.
    QSignalSpy changes(f->dm->dsCustomer, &TDataSource::DataChange);
    TestQuery query(*f->dm, target);
    SpyProgress progress;
    TXMLExporter exporter;
    exporter.Export(&query, &progress);
    QCOMPARE(progress.Position, 50);
    // Told once, when the export is through with the table, not once a row.
    QCOMPARE(changes.count(), 1);
}

void tst_XmlExport::datesAsTheUserReadsThem_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("written");

    // The written form follows the default locale set below: the date with time and seconds, or at
    // midnight the date alone. The milliseconds, .123 here, are never written.
    QTest::newRow("German, with time") << "de_DE"
                                       << "2024-03-05 14:30:07.123"
                                       << "05.03.24 14:30:07";
    QTest::newRow("German, midnight") << "de_DE"
                                      << "2024-03-06 00:00:00.000"
                                      << "06.03.24";
    QTest::newRow("British, with time") << "en_GB"
                                        << "2024-03-05 09:05:00.000"
                                        << "05/03/2024 09:05:00";
    QTest::newRow("British, midnight") << "en_GB"
                                       << "2024-12-31 00:00:00.000"
                                       << "31/12/2024";
    // A NULL date is written as an empty element.
    QTest::newRow("no date") << "de_DE" << QString() << "";
}

void tst_XmlExport::datesAsTheUserReadsThem()
{
    QFETCH(QString, locale);
    QFETCH(QString, stored);
    QFETCH(QString, written);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    // Restores the default locale even when a QCOMPARE or QVERIFY returns early, so later tests do
    // not run under this row's locale.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });

    f->exec(
        QStringLiteral("INSERT INTO Call (CallNr, CustomerID, Date_Time, Date_TimeFinished) "
                       "VALUES ('000001', 'C1', :a, :b)"),
        {stored.isNull() ? QVariant() : QVariant(stored), stored.isNull() ? QVariant() : QVariant(stored)});
    TestQuery query(*f->dm, target);
    SpyProgress progress;
    TXMLExporter exporter;
    exporter.Export(&query, &progress);

    const QByteArray text = ReadAll(target);
    for (const char* name : {"Date_Time", "Date_TimeFinished"})
    {
        // The exact line as written: a four-space indent, the name in single quotes and CRLF.
        const QByteArray line = QByteArray("    <Fld name='") + name + "'>" + written.toUtf8() + "</Fld>\r\n";
        QVERIFY2(text.contains(line), text.constData());
    }
}

void tst_XmlExport::cancelKeepsACompleteFile_data()
{
    QTest::addColumn<int>("cancelAt");
    QTest::addColumn<QStringList>("rowsOf");

    // The rows are counted in order: three customers, then two items, then one worker. Cancelling
    // at step 2 keeps two customer rows; at 6 every row is written and the export is still
    // reported cancelled.
    QTest::newRow("among the customers") << 2 << QStringList{"tblCustomer", "tblCustomer"};
    QTest::newRow("after the customers") << 3 << QStringList{"tblCustomer", "tblCustomer", "tblCustomer"};
    QTest::newRow("among the items") << 4
                                     << QStringList{"tblCustomer", "tblCustomer", "tblCustomer", "tblItem"};
    QTest::newRow("at the last row") << 6 << QStringList{"tblCustomer", "tblCustomer", "tblCustomer",
                                                         "tblItem",     "tblItem",     "tblWorker"};
}

void tst_XmlExport::cancelKeepsACompleteFile()
{
    QFETCH(int, cancelAt);
    QFETCH(QStringList, rowsOf);
    for (const char* id : {"C1", "C2", "C3"})
        f->exec(QStringLiteral("INSERT INTO Customer (CustomerID) VALUES (:id)"), {QString::fromLatin1(id)});
    for (const char* serial : {"S1", "S2"})
        f->exec(QStringLiteral("INSERT INTO Item (SerialNr, Owner) VALUES (:s, 'C1')"),
                {QString::fromLatin1(serial)});
    f->exec(kWorker, {"W1", "Smith", "Jo", "", false, true});
    // A file the user already had under that name is replaced.
    QFile before(target);
    QVERIFY(before.open(QIODevice::WriteOnly));
    before.write("earlier export");
    before.close();

    TestQuery query(*f->dm, target);
    SpyProgress progress;
    progress.cancelAtStep = cancelAt;
    TXMLExporter exporter;
    exporter.Export(&query, &progress);

    QVERIFY(progress.Cancelled);
    // Position stops at the step that cancelled.
    QCOMPARE(progress.Position, cancelAt);
    const QByteArray text = ReadAll(target);
    QStringList tables;
    const QList<ExportedRow> rows = ParseExport(text, &tables);
    QStringList tablesOfRows;
    for (const ExportedRow& row : rows)
        tablesOfRows << row.table;
    QCOMPARE(tablesOfRows, rowsOf);
    // Every table is there, the ones after the cancel empty, and the file ends as a whole one does.
    QCOMPARE(tables, (QStringList{"tblCustomer", "tblItem", "tblServiceContract", "tblWorker", "tblCall"}));
    // The file opens and closes as a complete one, with the closing tags still written after the
    // cancel.
    QVERIFY(text.startsWith("<Database version='1.0'>\r\n"));
    QVERIFY(text.endsWith("</Table>\r\n</Database>"));
    // Only export.xml is in the folder: no other file is left beside it.
    QCOMPARE(QDir(f->folder.path()).entryList(QDir::Files), QStringList{"export.xml"});
    // The rows after the cancel are not read.
    QCOMPARE(progress.calls.count("BeginRow"), cancelAt);
    // A cancel through the progress still ends with EndExport; ExportCancelled is not called here.
    QVERIFY(!progress.calls.contains("ExportCancelled"));
    QCOMPARE(progress.calls.last(), QStringLiteral("EndExport"));
}

void tst_XmlExport::aWriteTheDiskRefusesSaysWhy_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("full disk") << true;
    QTest::newRow("file size limit") << false;
}

void tst_XmlExport::aWriteTheDiskRefusesSaysWhy()
{
    QFETCH(bool, fullDisk);
    // About 300 kB of export, more than the small disk or the size limit lets through.
    f->exec(QStringLiteral(
        "INSERT INTO Customer (CustomerID, Notes) WITH RECURSIVE n(i) AS (SELECT 1 UNION "
        "ALL SELECT i + 1 FROM n WHERE i < 300) SELECT 'C' || i, hex(randomblob(500)) FROM n"));
    QTemporaryDir disk;
    QString folder = f->folder.path();
    QString reason;
    std::optional<FileSizeLimit> limit;
    if (fullDisk)
    {
        // Mounting a 64 KiB tmpfs needs privileges; where that fails, this row is skipped rather
        // than failed.
        if (::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP(
                qPrintable(QStringLiteral("a small disk cannot be mounted here: ") + qt_error_string(errno)));
        // A trailing separator is added because the file name is joined to the folder as it
        // stands.
        folder = disk.path() + QLatin1Char('/');
        reason = qt_error_string(ENOSPC);
    }
    else
    {
        // A 64 KiB limit on file size for this process; past it a write fails with EFBIG.
        limit.emplace(64 * 1024);
        QVERIFY(limit->IsSet());
        reason = qt_error_string(EFBIG);
    }
    // Declared after disk, so it unmounts before disk's destructor removes the folder, and also
    // when a check returns early. MNT_DETACH lets the unmount go through even while the mount is
    // still in use.
    const auto unmount = qScopeGuard(
        [&]
        {
            if (fullDisk)
                ::umount2(QFile::encodeName(disk.path()).constData(), MNT_DETACH);
        });

    const QString file = folder + QStringLiteral("export.xml");
    TestQuery query(*f->dm, file);
    SpyProgress progress;
    QString message;
    {
        // The exporter is destroyed within the block, before the folder is listed below.
        TXMLExporter exporter;
        message = CaughtMessage([&] { exporter.Export(&query, &progress); });
    }
    // The message names the file and gives the system's text for the error.
    QCOMPARE(message, QStringLiteral("Cannot write file \"%1\". %2").arg(file, reason));
    // With no EndExport, the export did not end as one that had succeeded.
    QVERIFY(!progress.calls.contains("EndExport"));
    // Nothing half written is left, under the name or beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
}

void tst_XmlExport::noFileChosen()
{
    f->exec(kWorker, {"W1", "Smith", "Jo", "", false, true});
    TestQuery query(*f->dm, QString());
    SpyProgress progress;
    TXMLExporter exporter;
    exporter.Export(&query, &progress);
    // With no file name the export gives up at once: no range is set, nothing is written, and
    // ExportCancelled is called.
    QCOMPARE(progress.calls, (QStringList{"BeginExport", "ExportCancelled"}));
    QCOMPARE(progress.Position, 0);
    QCOMPARE(QDir(f->folder.path()).entryList(QDir::Files), QStringList());
}

void tst_XmlExport::missingArguments()
{
    TestQuery query(*f->dm, target);
    SpyProgress progress;
    TXMLExporter exporter;
    QCOMPARE(CaughtMessage([&] { exporter.Export(nullptr, &progress); }),
             QStringLiteral("Cannot export: NULL Query object."));
    // A missing query is reported before a missing progress, so with both null the query message
    // comes.
    QCOMPARE(CaughtMessage([&] { exporter.Export(nullptr, nullptr); }),
             QStringLiteral("Cannot export: NULL Query object."));
    QCOMPARE(CaughtMessage([&] { exporter.Export(&query, nullptr); }),
             QStringLiteral("Cannot export: NULL Progress object."));
    // Neither object is touched when an argument is missing.
    QVERIFY(progress.calls.isEmpty());
    QVERIFY(query.requests.isEmpty());
}

void tst_XmlExport::unwritableFolder()
{
    const QString missing = f->folder.path() + QStringLiteral("no such folder/export.xml");
    TestQuery query(*f->dm, missing);
    SpyProgress progress;
    TXMLExporter exporter;
    const QString message = CaughtMessage([&] { exporter.Export(&query, &progress); });
    // The message starts with the path, followed by the system's reason, which is not compared.
    QVERIFY2(message.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(missing)),
             qPrintable(message));
    QVERIFY(!progress.calls.contains("SetMax 0"));
    // No file is left behind at the path.
    QVERIFY(!QFile::exists(missing));
}

QTEST_MAIN(tst_XmlExport)
#include "tst_xmlexport.moc"
