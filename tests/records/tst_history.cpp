// The item call-history report, printed from the items list: its heading, the calls of the item, page
// breaks with the banner on every page, and what happens without the resource library or its banner.
#include "records/RHistory.h"
#include "platform/sys/Clock.h"
#include "platform/sys/ResourceLibrary.h"
#include "records/FItemList.h"
#include "support/Caught.h"
#include "support/ListDriving.h"
#include "support/ListWindowFixture.h"
#include "support/PdfTools.h"
#include "support/ResourceBundle.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// The fixed moment the fixture's clock is set to; every footer's last line is expected to be
// DateTimeToStr of it, so the check follows whatever form that function gives in the current
// locale.
const QDateTime kNow(QDate(2026, 5, 14), QTime(16, 45, 12));

// A history query passed straight to ShowHistory in printsTheListsItem; the worker's full name is
// built in SQL as name, a space and surname, and the LEFT OUTER JOIN keeps calls that have no
// matching worker.
const QString kSql = QStringLiteral(
    "Select C.CallNr, C.JobcardNumber, C.OrderNumber, C.WorkerNr, C.Date_Time, C.ProblemDescr, (W.Name || ' "
    "' "
    "|| W.Surname) AS WorkerFullName\r\nFROM Call C\r\nLEFT OUTER JOIN Worker W ON (W.WorkerNr = "
    "C.WorkerNr)\r\nWhere EquipmentSerialNr =  :SerialNr\r\n");

// Item A1 (brand B, model M, description D) of Acme with contact Sam Doe, with three calls; A2 of Beta,
// whose contact has no names, with one call; A3 of an owner that is not stored; A4 of nobody, no calls.
void Seed(const DataModuleFixture& data)
{
    // The customers cover the heading cases: C1 has a company and both names, C2 a company with
    // empty names, and C3 names with an empty company.
    data.exec("INSERT INTO Customer (CustomerID, FirstName, LastName, CompanyName) VALUES "
              "('C1', 'Sam', 'Doe', 'Acme'), ('C2', '', '', 'Beta'), ('C3', 'Kim', 'Ray', '')");
    // A3's owner GONE has no Customer row and A4's owner is empty, so both headings end in a bare
    // ":"; A5 has only a description, which the heading shows as ":A5 (Fax)".
    data.exec("INSERT INTO Item (SerialNr, Brand, Model, Description, Owner) VALUES "
              "('A1', 'B', 'M', 'D', 'C1'), ('A2', 'HP', '', '', 'C2'), ('A3', '', '', '', 'GONE'), "
              "('A4', '', '', '', ''), ('A5', '', '', 'Fax', 'C3')");
    // Only W1 is stored, so call 000012 with its empty WorkerNr finds no worker through the join
    // and its Worker column prints nothing.
    data.exec("INSERT INTO Worker (WorkerNR, Name, Surname) VALUES ('W1', 'Tom', 'Baker')");
    // Three calls for A1 and one for A2: 000012 falls exactly on midnight, and 000013 has an empty
    // jobcard and order, so its squeezed row starts with the call number alone.
    data.exec("INSERT INTO Call (CallNr, WorkerNr, EquipmentSerialNr, JobcardNumber, OrderNumber, Date_Time, "
              "ProblemDescr) VALUES "
              "('000011', 'W1', 'A1', 'JC-11', 'PO-11', '2026-03-02 09:15:00.000', 'Paper jam'), "
              "('000012', '', 'A1', 'JC-12', 'PO-12', '2026-03-09 00:00:00.000', 'Toner low'), "
              "('000013', 'W1', 'A1', '', '', '2026-04-01 13:05:00.000', 'Noisy fuser'), "
              "('000021', 'W1', 'A2', 'JC-21', 'PO-21', '2026-04-02 08:00:00.000', 'Streaks')");
}

// The items list and the history report as at start-up, the database open, the items list current.
class HistoryFixture : public ListWindowFixture
{
public:
    // The default locale is set before any form is made so the report formats dates with it;
    // withLibrary false leaves the resource file out for the missing-banner tests, while a build
    // without it stops the whole run.
    explicit HistoryFixture(bool withLibrary = true, const QLocale& locale = QLocale::c())
    {
        QLocale::setDefault(locale);
        FixClock(kNow);
        Seed(*this);
        if (withLibrary && !folder.installBuiltFile(QStringLiteral("Ostrel.rcc")))
            qFatal("the build has no Ostrel.rcc");
        // The item list is sorted by serial number before it opens, the same field print() locates
        // by.
        dm->sqlItem->SetSortField(QStringLiteral("SerialNr"));
        app.CreateForm(frmItemList);
        app.CreateForm(rptHistory);
        frmItemList->SetWindowState(wsMaximized);
        dm->SetDatabaseActive(true);
        activate(frmItemList);
    }

    // Tear-down undoes the global state the constructor set: forms destroyed, their global
    // pointers cleared, the clock released with a null QDateTime and the locale returned to the
    // system's, which each data row of datesFitAndReadBack relies on since each builds its own
    // fixture with another locale.
    ~HistoryFixture()
    {
        app.DestroyComponents();
        frmItemList = nullptr;
        rptHistory = nullptr;
        FixClock(QDateTime());
        QLocale::setDefault(QLocale::system());
    }

    // Selects the item, lets the list show its details, and prints.
    void print(const QString& serialNr)
    {
        // Locate moves the list's current record; an unknown serial number aborts the run rather
        // than printing whatever item is current.
        if (!dm->sqlItem->Locate(QStringLiteral("SerialNr"), serialNr))
            qFatal("no item %s", qPrintable(serialNr));
        IdleStep(app);
        frmItemList->PrintCurrentRecord();
    }

    // The last preview's pages written to a PDF file.
    QString pdf()
    {
        // The name carries the count of previews so far, so exports after several prints in one
        // fixture do not overwrite each other, for example history-1.pdf after the first.
        const QString file = dir.filePath(QStringLiteral("history-%1.pdf").arg(dialogs.previews.size()));
        // With no preview or a failed export the result is an empty string, which the PDF helpers
        // then receive as the path.
        if (dialogs.previews.isEmpty() || !dialogs.previews.last().ExportToPdf(file))
            return QString();
        return file;
    }

    // Holds the exported PDFs; the directory and its files go when the fixture is destroyed.
    QTemporaryDir dir;
};

// The texts of one prepared page that lie in a column of the detail band (left edge within 0.5 mm).
QStringList ColumnTexts(const TPreparedReport& report, int page, qreal left, qreal below)
{
    // Texts are gathered in the order the page stores its items.
    QStringList texts;
    for (const TReportItem& item : report.pages[page].items)
    {
        // The top must lie below `below` as well, so title and column headings above the detail
        // rows are skipped; with left 19 and below 50 this yields the Jobcard cells of the rows.
        if (item.kind == TReportItem::Text && qAbs(item.rect.left() - left) < 0.5 && item.rect.top() > below)
            texts << item.text;
    }
    return texts;
}

// simplified trims both ends and turns each inner run of whitespace into one space, so the gaps
// the PDF text puts between columns become the single spaces the expected lines use.
QString Squeezed(const QString& text)
{
    return text.simplified();
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    // One preview and no message box, then one page carrying exactly one picture, which is the
    // banner.
    void itemWithThreeCalls()
    {
        HistoryFixture f;
        f.print(QStringLiteral("A1"));
        QCOMPARE(f.dialogs.previews.size(), 1);
        QVERIFY(f.dialogs.shown.isEmpty());
        const QString pdf = f.pdf();
        QCOMPARE(PdfPageCount(pdf), 1);
        QCOMPARE(PdfPicturesPerPage(pdf), QList<int>{1});
        // Lines that are empty once squeezed are dropped, so indices 0 to 2 are the heading lines
        // and 3 to 5 the call rows.
        const QStringList lines = PdfText(pdf).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList squeezed;
        for (const QString& line : lines)
        {
            if (!Squeezed(line).isEmpty())
                squeezed << Squeezed(line);
        }
        QCOMPARE(squeezed.value(0), QStringLiteral("Item Call History Item :A1, B M (D)"));
        QCOMPARE(squeezed.value(1), QStringLiteral("Customer :Acme (Sam Doe)"));
        QCOMPARE(squeezed.value(2), QStringLiteral("Call # Jobcard # Order # Date Worker Problem"));
        // The date alone, whole (the C locale prints year-month-day).
        const auto row = [&](int i, const QString& start, const QDateTime& date, const QString& end)
        {
            // A row passes when its fixed start and end match and the text between them parses as
            // an ISO date equal to the call's date; a time of day printed with it would make the
            // parse fail.
            const QString text = squeezed.value(3 + i);
            if (!text.startsWith(start) || !text.endsWith(end))
                return false;
            const QString shown = text.mid(start.size(), text.size() - start.size() - end.size());
            return QDate::fromString(shown, Qt::ISODate) == date.date();
        };
        QVERIFY(row(0, "000011 JC-11 PO-11 ", QDateTime(QDate(2026, 3, 2), QTime(9, 15)),
                    " Tom Baker Paper jam"));
        QVERIFY(row(1, "000012 JC-12 PO-12 ", QDateTime(QDate(2026, 3, 9), QTime(0, 0)), " Toner low"));
        // The empty jobcard and order of 000013 vanish when squeezed, leaving only the call number
        // and one space before the date.
        QVERIFY(row(2, "000013 ", QDateTime(QDate(2026, 4, 1), QTime(13, 5)), " Tom Baker Noisy fuser"));
        // Exactly the two footer lines and the clock's time follow the three rows, so an extra row
        // or line makes this comparison fail.
        QCOMPARE(squeezed.mid(6), (QStringList{QStringLiteral("Generated by MG Brenwick"),
                                               QStringLiteral("Marrowgate - brenwick@marrowgate.example - "
                                                              "www.marrowgate.example"),
                                               DateTimeToStr(kNow)}));
        // The query and the picture are let go once the preview closes.
        QVERIFY(!rptHistory->sqlHistory->Active());
        QVERIFY(rptHistory->QRImage1->Picture.isNull());
    }

    // Each value stands in its column of fixed width: a longer one is cut, never wrapped.
    void columnsCutLongValues()
    {
        HistoryFixture f;
        // Fifteen repeats make a problem far wider than its 78 mm column, with spaces inside so a
        // cut can fall next to a blank.
        const QString problem = QStringLiteral("Drum unit scratched ").repeated(15);
        f.exec("UPDATE Worker SET Name = 'Bartholomew', Surname = 'Featherstonehaugh' WHERE WorkerNR = 'W1'");
        f.exec("UPDATE Call SET ProblemDescr = :Problem, JobcardNumber = 'JOBCARD-0000000001' WHERE CallNr = "
               "'000011'",
               {problem});
        f.print(QStringLiteral("A1"));
        const TPreparedReport& report = f.dialogs.previews.value(0);
        struct Column
        {
            qreal left;
            qreal width;
            QString full;
        };
        // Each column's left edge and width in millimetres, with a full value too wide for it:
        // jobcard, worker's full name and problem.
        const Column columns[] = {{19, 21, QStringLiteral("JOBCARD-0000000001")},
                                  {81, 25, QStringLiteral("Bartholomew Featherstonehaugh")},
                                  {111, 78, problem}};
        for (const Column& column : columns)
        {
            // Cut with "…" after the longest start that fits.
            const QString shown = ColumnTexts(report, 0, column.left, 50).value(0);
            // chopped(1) drops the trailing ellipsis; what is left must be a non-empty start of
            // the full value and shorter than it.
            const QString start = shown.chopped(1);
            QVERIFY2(shown.endsWith(QChar(0x2026)) && !start.isEmpty() && column.full.startsWith(start) &&
                         start.size() < column.full.size(),
                     qPrintable(shown));
            // The item is found again by its text to reach its font and rectangle; if several
            // items carry the same text, the last one is used.
            const TReportItem* item = nullptr;
            for (const TReportItem& candidate : report.pages[0].items)
            {
                if (candidate.text == shown)
                    item = &candidate;
            }
            QVERIFY(item);
            QVERIFY(TextWidthMM(item->font, shown) <= column.width);
            // Proves the cut is the longest one: the next longer start is carried past any spaces
            // so it ends on a visible character. For "Drum unit" the character at index 9 is a
            // space, so longer grows from 10 to 11 and "Drum unit s…" must be wider than 78 mm.
            qsizetype longer = start.size() + 1;
            while (longer < column.full.size() && column.full.at(longer - 1).isSpace())
                ++longer;
            QVERIFY(TextWidthMM(item->font, column.full.left(longer) + QChar(0x2026)) > column.width);
            // A height under 5 mm means one line, so the value was cut rather than wrapped.
            QCOMPARE(item->rect.height() < 5, true);
        }
    }

    // The Date column holds the call's date alone, whole, in a form that reads back as that date.
    void datesFitAndReadBack_data()
    {
        // Each row pairs a locale with the format its printed date is read back with, over four
        // moments that include midnight, the last second of a day and a year in another century.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("readAs"); // the format the printed date reads back with
        QTest::addColumn<QDateTime>("when");
        for (const auto& [locale, readAs] : {std::pair{"C", "yyyy-MM-dd"}, std::pair{"en_US", "M/d/yyyy"}})
        {
            for (const QDateTime& when :
                 {QDateTime(QDate(2026, 9, 17), QTime(9, 15, 42)),
                  QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59)),
                  QDateTime(QDate(2026, 11, 30), QTime(0, 0)), QDateTime(QDate(1999, 10, 22), QTime(12, 0))})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(locale, when.toString(Qt::ISODate))))
                    << QString::fromLatin1(locale) << QString::fromLatin1(readAs) << when;
        }
    }
    void datesFitAndReadBack()
    {
        QFETCH(QString, locale);
        QFETCH(QString, readAs);
        QFETCH(QDateTime, when);
        HistoryFixture f(true, QLocale(locale));
        // The moment is stored in the table's text form with milliseconds, as the seeded calls
        // are.
        f.exec("UPDATE Call SET Date_Time = :When WHERE CallNr = '000011'",
               {when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))});
        f.print(QStringLiteral("A1"));
        const TPreparedReport& report = f.dialogs.previews.value(0);
        QVERIFY(!report.pages.isEmpty());
        const TReportItem* date = nullptr;
        for (const TReportItem& item : report.pages.at(0).items)
        {
            // The Date column starts 61 mm from the left; only an item there below the headings
            // that parses in the row's locale as the call's date is taken, so a date printed with
            // a time or in another form leaves `date` null.
            if (item.kind == TReportItem::Text && qAbs(item.rect.left() - 61) < 0.5 && item.rect.top() > 50 &&
                QLocale(locale).toDate(item.text, readAs) == when.date())
                date = &item;
        }
        QVERIFY(date);
        // The found date must fit the 18 mm column whole, without being cut with an ellipsis.
        QVERIFY2(TextWidthMM(date->font, date->text) <= 18, qPrintable(date->text));
        QVERIFY(!date->text.contains(QChar(0x2026)));
    }

    // Rows cover company with contact, either one alone, neither, a contact of blanks only, which
    // counts as none, and blanks around a name, which are trimmed.
    void customerText_data()
    {
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << "Sam Doe"
                              << "Acme"
                              << "Acme (Sam Doe)";
        QTest::newRow("company only") << ""
                                      << "Acme"
                                      << "Acme";
        QTest::newRow("contact only") << "Sam Doe"
                                      << ""
                                      << "Sam Doe";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "";
        QTest::newRow("a contact without names") << " "
                                                 << "Acme"
                                                 << "Acme";
        QTest::newRow("blanks around a name") << " Doe"
                                              << "Acme"
                                              << "Acme (Doe)";
        QTest::newRow("only a blank") << " "
                                      << ""
                                      << "";
    }

    void customerText()
    {
        QFETCH(QString, contact);
        QFETCH(QString, company);
        QFETCH(QString, expected);
        // HistoryCustomerText is called directly, without any fixture or database.
        QCOMPARE(HistoryCustomerText(contact, company), expected);
    }

    // The heading as the items list hands it over: the owner's names trimmed, the item's parts as given.
    void headingFromTheItemsList_data()
    {
        // The expected heading values begin with ":" as printed after the Item and Customer
        // labels; an owner not stored and no owner both leave ":" alone.
        QTest::addColumn<QString>("serialNr");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("customer");
        QTest::newRow("owner with names") << "A1"
                                          << ":A1, B M (D)"
                                          << ":Acme (Sam Doe)";
        QTest::newRow("owner without names") << "A2"
                                             << ":A2, HP"
                                             << ":Beta";
        QTest::newRow("owner without company") << "A5"
                                               << ":A5 (Fax)"
                                               << ":Kim Ray";
        QTest::newRow("owner not stored") << "A3"
                                          << ":A3"
                                          << ":";
        QTest::newRow("no owner") << "A4"
                                  << ":A4"
                                  << ":";
    }

    void headingFromTheItemsList()
    {
        QFETCH(QString, serialNr);
        QFETCH(QString, item);
        QFETCH(QString, customer);
        HistoryFixture f;
        f.print(serialNr);
        QCOMPARE(f.dialogs.previews.size(), 1);
        // The first five texts of page one are the title, then each label followed by its value.
        const QStringList texts = f.dialogs.previews[0].PageTexts(0);
        QCOMPARE(texts.mid(0, 5), (QStringList{"Item Call History", "Item", item, "Customer", customer}));
    }

    // An item without calls: banner, title, headings and footer, and no rows.
    void itemWithoutCalls()
    {
        HistoryFixture f;
        f.print(QStringLiteral("A4"));
        const QString pdf = f.pdf();
        QCOMPARE(PdfPageCount(pdf), 1);
        QCOMPARE(PdfPicturesPerPage(pdf), QList<int>{1});
        QStringList lines;
        for (const QString& line : PdfText(pdf).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        {
            if (!Squeezed(line).isEmpty())
                lines << Squeezed(line);
        }
        // Comparing the whole list proves that no row lies between the column headings and the
        // footer.
        QCOMPARE(lines, (QStringList{"Item Call History Item :A4",
                                     "Customer :", "Call # Jobcard # Order # Date Worker Problem",
                                     "Generated by MG Brenwick",
                                     "Marrowgate - brenwick@marrowgate.example - www.marrowgate.example",
                                     DateTimeToStr(kNow)}));
    }

    // Many calls run on over further pages: the banner and the footer on every page, the title and the
    // headings on the first only, every call once.
    void manyCallsBreakIntoPages()
    {
        HistoryFixture f;
        // Adds 200 calls to A4, which had none; for x = 7 the call number is '9' with
        // substr('000007', -5), that is 900007, and the problem is "Problem 7".
        f.exec(
            "INSERT INTO Call (CallNr, WorkerNr, EquipmentSerialNr, Date_Time, ProblemDescr) "
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 200) "
            "SELECT '9' || substr('00000' || x, -5), 'W1', 'A4', '2026-01-01 10:00:00.000', 'Problem ' || x "
            "FROM n");
        f.print(QStringLiteral("A4"));
        const QString pdf = f.pdf();
        const int pages = PdfPageCount(pdf);
        // The exact page count depends on the layout, so only a lower bound is checked.
        QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
        QCOMPARE(PdfPicturesPerPage(pdf), QList<int>(pages, 1));
        const QStringList texts = PdfPageTexts(pdf);
        // Index n counts how often "Problem n" is seen; index 0 stays unused.
        QList<int> seen(201, 0);
        // MultilineOption makes ^ and $ match at each line, so each row is matched on its own and
        // its call number is captured apart from its problem number.
        const QRegularExpression row(QStringLiteral("^\\s*9(\\d{5})\\s.*Problem (\\d+)\\s*$"),
                                     QRegularExpression::MultilineOption);
        for (int page = 0; page < pages; ++page)
        {
            const QString& text = texts[page];
            QCOMPARE(text.contains(QStringLiteral("Item Call History")), page == 0);
            QCOMPARE(text.contains(QStringLiteral("Jobcard #")), page == 0);
            QVERIFY(text.contains(QStringLiteral("Generated by MG Brenwick")));
            QVERIFY(text.contains(DateTimeToStr(kNow)));
            for (auto match = row.globalMatch(text); match.hasNext();)
            {
                const QRegularExpressionMatch m = match.next();
                // The call number and the problem number of one line must agree, so a row's cells
                // were not split across lines or pages.
                QCOMPARE(m.captured(1).toInt(), m.captured(2).toInt());
                ++seen[m.captured(2).toInt()];
            }
        }
        // Every one of the 200 calls is printed exactly once over all pages.
        QCOMPARE(seen.mid(1), QList<int>(200, 1));
    }

    // Without the resource library the error box comes first, then the report without its banner.
    void withoutTheResourceLibrary()
    {
        // The fixture leaves the resource file out; the error box must come before the preview,
        // and the PDF has no picture yet still the rows.
        HistoryFixture f(false);
        f.print(QStringLiteral("A1"));
        QCOMPARE(f.dialogs.texts(), QStringList{"Unable to Load Banner Resource: Code = 126"});
        QCOMPARE(f.dialogs.shown[0].type, mtError);
        QCOMPARE(f.dialogs.messagesBeforePreview, QList<int>{1});
        const QString pdf = f.pdf();
        QCOMPARE(PdfPicturesPerPage(pdf), QList<int>{0});
        QVERIFY(PdfText(pdf).contains(QStringLiteral("000013")));
    }

    // A library without the banner stops the report with the resource error; nothing stays open.
    void libraryWithoutBanner()
    {
        HistoryFixture f(false);
        // Writes a resource bundle in the folder holding one entry keyed 1000 and nothing else, so
        // the library is present but the banner is missing.
        QVERIFY(WriteResourceBundle(f.folder.path() + QStringLiteral("Ostrel.rcc"),
                                    {{{1000, QByteArray("New\r\n")}}, {}}));
        // CaughtMessage runs the print and returns the message of what it threw; after it no
        // preview exists and the report's query is closed.
        const QString message = CaughtMessage([&] { f.print(QStringLiteral("A1")); });
        QCOMPARE(message, QStringLiteral("Resource Banner not found"));
        QVERIFY(f.dialogs.previews.isEmpty());
        QVERIFY(!rptHistory->sqlHistory->Active());
    }

    void queryThatDoesNotRun()
    {
        HistoryFixture f;
        // A statement that cannot run ends with an error thrown about activating the dataset, no
        // preview, and the query left inactive.
        const QString message = CaughtMessage(
            [&] { rptHistory->ShowHistory(QStringLiteral("Select Nothing From Nowhere"), "A1", "", ""); });
        QVERIFY2(message.startsWith(QStringLiteral("Error activating dataset:")), qPrintable(message));
        QVERIFY(f.dialogs.previews.isEmpty());
        QVERIFY(!rptHistory->sqlHistory->Active());
    }

    // The history prints the calls of the item the list stands on, whichever query text the list hands over.
    void printsTheListsItem()
    {
        HistoryFixture f;
        // The list is put on A2 first, matching the serial number passed to ShowHistory; the page
        // must show A2's call and not A1's.
        if (!f.dm->sqlItem->Locate(QStringLiteral("SerialNr"), QStringLiteral("A2")))
            QFAIL("no item A2");
        rptHistory->ShowHistory(kSql, "A2", "", "Beta");
        const QStringList texts = f.dialogs.previews.value(0).PageTexts(0);
        QVERIFY(texts.contains(QStringLiteral("000021")));
        QVERIFY(!texts.contains(QStringLiteral("000011")));
    }

    void printCommandNeedsAnItem()
    {
        HistoryFixture f;
        // Printing is allowed while the list has a current item; a filter that matches no row
        // empties the list and CanPrint turns false.
        QVERIFY(frmItemList->CanPrint());
        f.dm->sqlItem->SetFilter(QStringLiteral("SerialNr='NONE'"));
        f.dm->sqlItem->SetFiltered(true);
        QVERIFY(!frmItemList->CanPrint());
    }
};

// QTEST_MAIN supplies main, which makes the application and runs every private slot; the moc
// include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestHistory)
#include "tst_history.moc"
