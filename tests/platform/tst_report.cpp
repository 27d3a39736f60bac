// The banded report engine on its own: which bands go on which page, page numbers, texts cut and wrapped
// to their boxes, fields of closed datasets, PDF output, and the print preview window.
#include "platform/db/DB.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"
#include "platform/ui/Printers.h"
#include "platform/ui/Screen.h"
#include "support/FileSizeLimit.h"
#include "support/PdfTools.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <optional>

namespace
{

// Rows 1..count made by the engine without any table.
QString NumberedRows(int count)
{
    return QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1)\r\n"
                          "SELECT 'Row ' || x AS Name FROM n WHERE x <= %1")
        .arg(count);
}

constexpr qreal kHeader = 20;
constexpr qreal kTitle = 15;
constexpr qreal kDetail = 6;
constexpr qreal kSummary = 10;
constexpr qreal kFooter = 12;

// A report of every band over a query of `rows` rows, with page numbers in its footer.
struct SampleReport
{
    explicit SampleReport(int rows)
    {
        query.SetDatabaseName(db.folder());
        query.SetSQL(NumberedRows(rows));
        query.Open();
        report.ReportTitle = QStringLiteral("Sample");
        report.DataSet = &query;
        label(report.AddBand(TBandType::PageHeader, kHeader), "HEADER");
        title = label(report.AddBand(TBandType::Title, kTitle), "TITLE");
        auto* name = report.AddBand(TBandType::Detail, kDetail)->Add<TReportDBText>(QRectF(5, 1, 0, 0));
        name->DataSet = &query;
        name->DataField = QStringLiteral("Name");
        label(report.AddBand(TBandType::Summary, kSummary), "SUMMARY");
        TReportBand* footer = report.AddBand(TBandType::PageFooter, kFooter);
        label(footer, "FOOTER");
        footer->Add<TReportSysData>(QRectF(100, 1, 0, 0))->Format = QStringLiteral("Page %1 of %2");
    }

    static TReportLabel* label(TReportBand* band, const char* caption)
    {
        auto* label = band->Add<TReportLabel>(QRectF(0, 1, 0, 0));
        label->Caption = QString::fromLatin1(caption);
        return label;
    }

    TReportLabel* title;
    TestDatabase db;
    TQuery query;
    TReport report;
};

// Runs `script` on the preview window once it is up.
void WhenPreviewShows(const std::function<void(TPrintPreviewDialog&)>& script)
{
    QTimer::singleShot(0,
                       [script]
                       {
                           if (auto* preview =
                                   qobject_cast<TPrintPreviewDialog*>(QApplication::activeModalWidget()))
                               script(*preview);
                       });
}

// The texts of every page, page by page.
QList<QStringList> AllPageTexts(const TReportPages& report)
{
    QList<QStringList> pages;
    for (int page = 0; page < report.PageCount(); ++page)
        pages << report.PageTexts(page);
    return pages;
}

// Watches the box that counts the pages of a print or a save while the run goes on: what it showed, whether
// the hourglass stood meanwhile, and (from `cancelAt` pages on) clicks its Cancel.
class ProgressWatch
{
public:
    explicit ProgressWatch(int cancelAt = -1) : m_cancelAt(cancelAt)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }

    QList<int> values;
    QStringList labels;
    bool hourglass = true;
    bool cancelled = false;

private:
    void look()
    {
        QProgressDialog* box = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
        {
            if (window->objectName() == QStringLiteral("pagesProgress") && window->isVisible())
                box = qobject_cast<QProgressDialog*>(window);
        }
        if (!box)
            return;
        values << box->value();
        labels << box->labelText();
        hourglass = hourglass && Screen->Cursor() == crHourGlass;
        if (m_cancelAt >= 0 && box->value() >= m_cancelAt && !cancelled)
        {
            if (auto* cancel = box->findChild<QPushButton*>())
            {
                cancelled = true;
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        }
    }

    int m_cancelAt;
    QTimer m_timer;
};

// How many detail rows fit between the header (and on the first page the title) and the footer.
int RowsFitting(bool firstPage)
{
    const qreal body = 277 - kHeader - kFooter - (firstPage ? kTitle : 0);
    return int(std::floor(body / kDetail + 1e-9));
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void bandsRepeatOnEveryPage_data()
    {
        QTest::addColumn<int>("rows");
        const int first = RowsFitting(true);
        QTest::newRow("no rows") << 0;
        QTest::newRow("one row") << 1;
        QTest::newRow("first page full") << first;
        QTest::newRow("one more") << first + 1;
        QTest::newRow("three pages") << first + 2 * RowsFitting(false) - 1;
        QTest::newRow("many") << 200;
    }

    void bandsRepeatOnEveryPage()
    {
        QFETCH(int, rows);
        SampleReport sample(rows);
        const TPreparedReport prepared = sample.report.Prepare();

        // The rows fill each page down to the footer; the summary needs room of its own after the last.
        QStringList expectedRows;
        for (int i = 1; i <= rows; ++i)
            expectedRows << QStringLiteral("Row %1").arg(i);
        const int first = RowsFitting(true);
        const int later = RowsFitting(false);
        int pages = 1;
        int onLastPage = std::min(rows, first);
        for (int left = rows - first; left > 0; left -= later)
        {
            ++pages;
            onLastPage = std::min(left, later);
        }
        const qreal lastBody = 277 - kHeader - kFooter - (pages == 1 ? kTitle : 0);
        if (onLastPage * kDetail + kSummary > lastBody + 1e-9)
            ++pages;
        QCOMPARE(prepared.PageCount(), pages);

        QStringList printedRows;
        for (int page = 0; page < pages; ++page)
        {
            const QStringList texts = prepared.PageTexts(page);
            QCOMPARE(texts.first(), QStringLiteral("HEADER"));
            QCOMPARE(texts.mid(texts.size() - 2),
                     (QStringList{QStringLiteral("FOOTER"),
                                  QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages)}));
            QCOMPARE(texts.contains(QStringLiteral("TITLE")), page == 0);
            QCOMPARE(texts.contains(QStringLiteral("SUMMARY")), page == pages - 1);
            for (const QString& text : texts)
            {
                if (text.startsWith(QStringLiteral("Row ")))
                    printedRows << text;
            }
        }
        QCOMPARE(printedRows, expectedRows);
        // The footer sits at the bottom of the printable area on every page, the last included.
        for (const TReportPage& page : prepared.pages)
        {
            const auto footer = std::find_if(page.items.begin(), page.items.end(),
                                             [](const TReportItem& item) { return item.text == "FOOTER"; });
            QVERIFY(footer != page.items.end());
            QCOMPARE(footer->rect.top(), 277 - kFooter + 1);
        }
    }

    void pageOptions_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("firstPageHeader");
        QTest::addColumn<bool>("lastPageFooter");
        QTest::addColumn<bool>("printIfEmpty");
        QTest::addColumn<int>("pages");
        QTest::newRow("all, one page") << 1 << true << true << true << 1;
        QTest::newRow("all, two pages") << 60 << true << true << true << 2;
        QTest::newRow("no header on the first page") << 60 << false << true << true << 2;
        QTest::newRow("no footer on the last page") << 60 << true << false << true << 2;
        QTest::newRow("neither, one page") << 1 << false << false << true << 1;
        QTest::newRow("empty, printed") << 0 << true << true << true << 1;
        QTest::newRow("empty, not printed") << 0 << true << true << false << 0;
        QTest::newRow("rows, printed when empty only") << 1 << true << true << false << 1;
    }

    void pageOptions()
    {
        QFETCH(int, rows);
        QFETCH(bool, firstPageHeader);
        QFETCH(bool, lastPageFooter);
        QFETCH(bool, printIfEmpty);
        QFETCH(int, pages);
        SampleReport sample(rows);
        sample.report.FirstPageHeader = firstPageHeader;
        sample.report.LastPageFooter = lastPageFooter;
        sample.report.PrintIfEmpty = printIfEmpty;
        const TPreparedReport prepared = sample.report.Prepare();
        QCOMPARE(prepared.PageCount(), pages);
        for (int page = 0; page < pages; ++page)
        {
            const QStringList texts = prepared.PageTexts(page);
            QCOMPARE(texts.contains(QStringLiteral("HEADER")), page > 0 || firstPageHeader);
            QCOMPARE(texts.contains(QStringLiteral("FOOTER")), page < pages - 1 || lastPageFooter);
            QCOMPARE(texts.contains(QStringLiteral("TITLE")), page == 0);
            QCOMPARE(texts.contains(QStringLiteral("SUMMARY")), page == pages - 1);
        }
    }

    // A detail band without a dataset prints once; fields of a closed dataset print nothing.
    void detailWithoutRows()
    {
        TQuery closed;
        TReport report;
        auto* field = report.AddBand(TBandType::Detail, 5)->Add<TReportDBText>(QRectF(0, 0, 0, 0));
        field->DataSet = &closed;
        field->DataField = QStringLiteral("Anything");
        report.AddBand(TBandType::Detail, 5);
        const TPreparedReport prepared = report.Prepare();
        QCOMPARE(prepared.PageCount(), 1);
        QCOMPARE(prepared.pages[0].items.size(), 1);
        QCOMPARE(prepared.pages[0].items[0].text, QString());
    }

    void textsFitTheirBoxes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QStringList>("lines");
        const QString long50 = QString(50, QLatin1Char('W'));
        QTest::newRow("short") << "Paper jam" << false << QStringList{"Paper jam"};
        // A cut text says so with "…"; blanks before it go.
        QTest::newRow("cut") << "Paper jam in the second tray of the finisher" << false
                             << QStringList{"Paper jam in the\u2026"};
        QTest::newRow("line breaks on one line") << "Paper\r\njam" << false << QStringList{"Paper jam"};
        QTest::newRow("wrapped") << "Paper jam in the second tray of the finisher" << true
                                 << QStringList{"Paper jam in the", "second tray of the", "finisher"};
        QTest::newRow("wrapped at breaks") << "Paper\r\njam" << true << QStringList{"Paper", "jam"};
        QTest::newRow("three lines fill the box")
            << "one two three four five six seven eight nine ten eleven" << true
            << QStringList{"one two three four", "five six seven eight", "nine ten eleven"};
        QTest::newRow("cut at the bottom")
            << "one two three four five six seven eight nine ten eleven twelve thirteen" << true
            << QStringList{"one two three four", "five six seven eight", "nine ten eleven t\u2026"};
        QTest::newRow("a word longer than the box")
            << long50 << true << QStringList{long50.left(8), long50.mid(8, 8), long50.mid(16, 7) + "\u2026"};
        // Lines of their own stay lines: the last that fits says that more lines follow, without running
        // them into it.
        QTest::newRow("lines that fill the box")
            << "line 1\r\nline 2\r\nline 3" << true << QStringList{"line 1", "line 2", "line 3"};
        QTest::newRow("one line too many") << "line 1\r\nline 2\r\nline 3\r\nline 4" << true
                                           << QStringList{"line 1", "line 2", "line 3\u2026"};
        QTest::newRow("many lines too many")
            << "line 1\nline 2\nline 3\nline 4\nline 5\nline 6\nline 7\nline 8" << true
            << QStringList{"line 1", "line 2", "line 3\u2026"};
        QTest::newRow("blank lines at the end are no cut")
            << "line 1\r\nline 2\r\nline 3\r\n\r\n \r\n"
            << true << QStringList{"line 1", "line 2", "line 3"};
        QTest::newRow("a blank line between")
            << "line 1\r\n\r\nline 3\r\nline 4" << true << QStringList{"line 1", "line 3\u2026"};
        QTest::newRow("a full line with more after it")
            << long50.left(8) + "\r\nline 2\r\n" + long50.left(8) + "\r\nline 4" << true
            << QStringList{long50.left(8), "line 2", long50.left(7) + "\u2026"};
        QTest::newRow("one long line, then more")
            << "one two three four five six seven eight nine ten eleven twelve\r\nline 2" << true
            << QStringList{"one two three four", "five six seven eight", "nine ten eleven t\u2026"};
    }

    void textsFitTheirBoxes()
    {
        QFETCH(QString, text);
        QFETCH(bool, wrap);
        QFETCH(QStringList, lines);
        TReport report;
        TReportBand* band = report.AddBand(TBandType::Title, 30);
        // 30 mm wide; three lines of 10 point Arial high.
        auto* label = band->Add<TReportLabel>(QRectF(10, 2, 30, 13.5));
        label->Caption = text;
        label->AutoSize = false;
        label->WordWrap = wrap;
        const TPreparedReport prepared = report.Prepare();
        QCOMPARE(prepared.PageTexts(0), lines);
        // Each line fits, and a cut line could not have taken one more character.
        for (const TReportItem& item : prepared.pages[0].items)
        {
            QVERIFY(TextWidthMM(item.font, item.text) <= 30);
            QVERIFY(item.rect.bottom() <= 15.5 + 1e-6);
        }
        if (!wrap && lines.first() != text.simplified())
        {
            // One more character (and the blanks before it) would not have fitted.
            qsizetype longer = lines.first().size();
            while (longer < text.size() && text.at(longer - 1).isSpace())
                ++longer;
            QVERIFY(TextWidthMM(label->Font, text.left(longer) + QChar(0x2026)) > 30);
        }
    }

    void autoSizedTextTakesItsWidth()
    {
        TReport report;
        auto* label = report.AddBand(TBandType::Title, 10)->Add<TReportLabel>(QRectF(20, 0, 5, 0));
        label->Caption = QStringLiteral("A text wider than its bounds");
        const TReportItem item = report.Prepare().pages[0].items[0];
        QCOMPARE(item.text, label->Caption);
        QCOMPARE(item.rect.left(), 20.0);
        QCOMPARE(item.rect.width(), TextWidthMM(label->Font, label->Caption));
    }

    // The fonts the layouts name are drawn with them, or with their metric twins where they are missing.
    void pdfHoldsTextsPagesAndFonts()
    {
        SampleReport sample(120);
        sample.title->Font = ReportFont(QStringLiteral("Times New Roman"), 22, true);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("sample.pdf"));
        const TPreparedReport prepared = sample.report.Prepare();
        QVERIFY(prepared.ExportToPdf(pdf));
        QCOMPARE(PdfPageCount(pdf), prepared.PageCount());
        const QStringList pages = PdfPageTexts(pdf);
        QCOMPARE(pages.size(), prepared.PageCount());
        for (int page = 0; page < pages.size(); ++page)
        {
            QVERIFY(pages[page].contains(QStringLiteral("HEADER")));
            QVERIFY(pages[page].contains(QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages.size())));
        }
        QVERIFY(pages[0].contains(QStringLiteral("Row 1\n")));
        QVERIFY(pages.last().contains(QStringLiteral("Row 120\n")));
        const QStringList fonts = PdfFonts(pdf);
        const auto uses = [&](const QStringList& names)
        {
            return std::any_of(fonts.begin(), fonts.end(),
                               [&](const QString& font) {
                                   return std::any_of(names.begin(), names.end(),
                                                      [&](const QString& n) { return font.contains(n); });
                               });
        };
        QVERIFY2(uses({"Arial", "LiberationSans"}), qPrintable(fonts.join(' ')));
        QVERIFY2(uses({"TimesNewRoman", "LiberationSerif-Bold"}), qPrintable(fonts.join(' ')));
    }

    void pdfToAFolderThatIsNotThere()
    {
        SampleReport sample(1);
        QTemporaryDir dir;
        QVERIFY(!sample.report.Prepare().ExportToPdf(dir.filePath(QStringLiteral("missing/sample.pdf"))));
    }

    // A save that fails says why, and leaves the place as it found it: an earlier file whole, no new one.
    void savingAsPdfThatFails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("earlier"); // the file already there; null: none
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("folder not there") << "missing/sample.pdf" << QByteArray() << false;
        QTest::newRow("a folder in its place") << "taken.pdf" << QByteArray() << false;
        QTest::newRow("disk full, new file") << "sample.pdf" << QByteArray() << true;
        QTest::newRow("disk full, over an earlier file")
            << "sample.pdf" << QByteArray("%PDF-1.4 earlier") << true;
    }

    void savingAsPdfThatFails()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, earlier);
        QFETCH(bool, diskFull);
        TApplication app;
        ScriptedDialogs dialogs;
        // The error box is the product's own, over the preview, and is closed as the user would.
        dialogs.realMessageBoxes = true;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(name);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.pdf")));
        if (!earlier.isNull())
        {
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
        }
        dialogs.fileNames.enqueue(pdf);
        SampleReport sample(300);
        const TPreparedReport prepared = sample.report.Prepare();
        std::optional<FileSizeLimit> limit;
        WhenPreviewShows(
            [&](TPrintPreviewDialog& preview)
            {
                if (diskFull)
                    limit.emplace(4096);
                if (auto* save = preview.findChild<QAction*>(QStringLiteral("actSaveAsPdf")))
                    save->trigger();
                limit.reset();
                preview.reject();
            });
        ShowPrintPreview(prepared);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].type, mtError);
        const QString start = QStringLiteral("Unable to save %1: ").arg(pdf);
        QVERIFY2(dialogs.shown[0].text.startsWith(start) && dialogs.shown[0].text.size() > start.size(),
                 qPrintable(dialogs.shown[0].text));
        QFile file(pdf);
        if (earlier.isNull())
            QVERIFY(!file.exists() || QFileInfo(pdf).isDir());
        else
            QVERIFY(file.open(QIODevice::ReadOnly) && file.readAll() == earlier);
        QCOMPARE(QDir(QFileInfo(pdf).path()).entryList(QDir::Files | QDir::Hidden),
                 earlier.isNull() ? QStringList() : QStringList{QFileInfo(pdf).fileName()});
    }

    // A picture goes on every page that repeats its band, drawn once into the file.
    void picturesOnEveryPage()
    {
        SampleReport sample(100);
        QImage banner(400, 50, QImage::Format_RGB32);
        banner.fill(Qt::darkBlue);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("pictures.pdf"));
        TReport report;
        report.DataSet = &sample.query;
        report.AddBand(TBandType::PageHeader, 25)->Add<TReportImage>(QRectF(0, 0, 190, 24))->Picture = banner;
        report.AddBand(TBandType::Detail, 6);
        const TPreparedReport prepared = report.Prepare();
        QVERIFY(prepared.PageCount() > 1);
        QVERIFY(prepared.ExportToPdf(pdf));
        QCOMPARE(PdfPicturesPerPage(pdf), QList<int>(prepared.PageCount(), 1));
    }

    // The preview is the product's window, run modally; saving as PDF asks for the file through the host.
    void previewWindowRunsModally()
    {
        TApplication app;
        ScriptedDialogs dialogs;
        dialogs.realPreview = true;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("saved.pdf"));
        dialogs.fileNames.enqueue(pdf);
        SampleReport sample(100);
        QString title;
        int pages = 0;
        // The preview prints with the copies the user chose before, and a print from it keeps its choice.
        Printer().setCopyCount(2);
        int copiesOffered = 0;
        WhenPreviewShows(
            [&](TPrintPreviewDialog& preview)
            {
                copiesOffered = preview.printer()->copyCount();
                preview.printer()->setCopyCount(3);
                title = preview.windowTitle();
                pages = preview.PageCount();
                if (auto* save = preview.findChild<QAction*>(QStringLiteral("actSaveAsPdf")))
                    save->trigger();
                preview.reject();
            });
        sample.report.Preview();
        QCOMPARE(title, QStringLiteral("Print Preview - Sample"));
        QCOMPARE(pages, dialogs.previews.value(0).PageCount());
        QCOMPARE(dialogs.saveRequests.value(0).fileName, QStringLiteral("Sample.pdf"));
        QCOMPARE(PdfPageCount(pdf), pages);
        QCOMPARE(copiesOffered, 2);
        QCOMPARE(Printer().copyCount(), 3);
    }

    // The page count, and so "Page 1 of N", is known before any page is laid out; pages laid out as they
    // are asked for, in any order and again after they were let go, are the pages laid out at once, and no
    // more than a few are held at a time.
    void layoutAPageAtATime_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("printIfEmpty");
        const int first = RowsFitting(true);
        QTest::newRow("no rows") << 0 << true;
        QTest::newRow("no rows, nothing printed") << 0 << false;
        QTest::newRow("first page full, summary on the next") << first << true;
        QTest::newRow("one more") << first + 1 << true;
        QTest::newRow("many") << 5000 << true;
    }

    void layoutAPageAtATime()
    {
        QFETCH(int, rows);
        QFETCH(bool, printIfEmpty);
        SampleReport sample(rows);
        sample.report.PrintIfEmpty = printIfEmpty;
        const TPreparedReport whole = sample.report.Prepare();
        QVERIFY(!sample.query.ControlsDisabled());
        {
            TReportLayout layout(sample.report);
            const int count = layout.PageCount();
            QCOMPARE(count, whole.PageCount());
            QCOMPARE(layout.PagesKept(), 0);
            // The last page first, then the first, then back to front and front to back.
            QList<int> order;
            if (count > 0)
                order << count - 1 << 0;
            for (int page = count - 1; page >= 0; --page)
                order << page;
            for (int page = 0; page < count; ++page)
                order << page;
            for (int page : order)
            {
                QCOMPARE(layout.PageTexts(page), whole.PageTexts(page));
                QVERIFY(layout.PagesKept() <= TReportLayout::kPagesKept);
            }
            QCOMPARE(AllPageTexts(layout), AllPageTexts(whole));
            QCOMPARE(AllPageTexts(layout.Prepared()), AllPageTexts(whole));
            // Whatever shows the rows does not follow the layout from page to page.
            QCOMPARE(sample.query.ControlsDisabled(), rows > 0);
        }
        QVERIFY(!sample.query.ControlsDisabled());
    }

    // A long report's preview lays out only the pages that come into view: its first page at once, the
    // others as the person moves to them, holding a few at a time; saving and the last page's key reach
    // every page all the same.
    void previewLaysOutThePagesInView()
    {
        TApplication app;
        ScriptedDialogs dialogs;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("early.pdf"));
        dialogs.fileNames.enqueue(pdf);
        SampleReport sample(5000);
        const TPreparedReport whole = sample.report.Prepare();
        TReportLayout layout(sample.report);
        int count = 0;
        int keptAtFirst = -1;
        bool firstPageDrawn = false;
        int mostKept = 0;
        int pagesWithoutInk = 0;
        QStringList pdfPages;
        int lastShown = -1;
        int pageBox = -1;
        bool activeAgain = false;
        WhenPreviewShows(
            [&](TPrintPreviewDialog& preview)
            {
                count = preview.PageCount();
                keptAtFirst = layout.PagesKept();
                auto* pages = preview.findChild<QWidget*>(QStringLiteral("pages"));
                auto* view = preview.findChild<QScrollArea*>();
                // The page in view holds ink: its texts were drawn.
                const auto inked = [&]
                {
                    const QRect shown(pages->mapFrom(view->viewport(), QPoint(0, 0)),
                                      view->viewport()->size());
                    const QImage image = pages->grab(shown).toImage();
                    for (int y = 0; y < image.height(); ++y)
                        for (int x = 0; x < image.width(); ++x)
                            if (qGray(image.pixel(x, y)) < 64)
                                return true;
                    return false;
                };
                if (!pages || !view)
                    return;
                firstPageDrawn = inked();
                // Read to the end, a page at a time.
                for (int page = 2; page <= count; ++page)
                {
                    preview.SetCurrentPage(page);
                    if (!inked())
                        ++pagesWithoutInk;
                    mostKept = std::max(mostKept, layout.PagesKept());
                }
                preview.SetCurrentPage(1);
                if (auto* save = preview.findChild<QAction*>(QStringLiteral("actSaveAsPdf")))
                    save->trigger();
                pdfPages = PdfPageTexts(pdf);
                mostKept = std::max(mostKept, layout.PagesKept());
                // The last page is one key away, and the page box follows, once the preview has the keyboard
                // back from the box that counted the pages.
                activeAgain = QTest::qWaitForWindowActive(&preview);
                QTest::keyClick(&preview, Qt::Key_End, Qt::ControlModifier);
                lastShown = preview.CurrentPage();
                if (auto* number = preview.findChild<QSpinBox*>())
                    pageBox = number->value();
                preview.reject();
            });
        ShowPrintPreview(layout);
        QVERIFY(whole.PageCount() > 50);
        QCOMPARE(count, whole.PageCount());
        QVERIFY2(keptAtFirst >= 1 && keptAtFirst <= 3, qPrintable(QString::number(keptAtFirst)));
        QVERIFY(firstPageDrawn);
        QCOMPARE(pagesWithoutInk, 0);
        QVERIFY2(mostKept <= TReportLayout::kPagesKept, qPrintable(QString::number(mostKept)));
        QCOMPARE(pdfPages.size(), count);
        QVERIFY(pdfPages.first().contains(QStringLiteral("Row 1\n")));
        QVERIFY(pdfPages.last().contains(QStringLiteral("Row 5000\n")));
        QVERIFY(pdfPages.last().contains(QStringLiteral("Page %1 of %1").arg(count)));
        QVERIFY(activeAgain);
        QCOMPARE(lastShown, count);
        QCOMPARE(pageBox, count);
        QCOMPARE(AllPageTexts(layout), AllPageTexts(whole));
    }

    // The page the person scrolled to is the page the preview counts as shown, at any zoom: its number
    // stands in the page box, and zooming keeps it in view instead of moving to another.
    void zoomingKeepsThePageScrolledTo_data()
    {
        QTest::addColumn<int>("zoomOuts"); // presses of Ctrl+- from the width of the view
        QTest::addColumn<int>("page");     // scrolled to the top of the view
        QTest::addColumn<int>("intoPage"); // and this many eighths of a page further
        QTest::newRow("small pages, the first") << 12 << 1 << 0;
        QTest::newRow("small pages, a later one") << 12 << 40 << 0;
        QTest::newRow("small pages, a later one partly out of view") << 12 << 40 << 3;
        QTest::newRow("a few pages in view") << 5 << 40 << 0;
        QTest::newRow("the width of the view") << 0 << 40 << 2;
    }

    void zoomingKeepsThePageScrolledTo()
    {
        QFETCH(int, zoomOuts);
        QFETCH(int, page);
        QFETCH(int, intoPage);
        TApplication app;
        ScriptedDialogs dialogs;
        SampleReport sample(5000);
        TReportLayout layout(sample.report);
        QStringList faults;
        WhenPreviewShows(
            [&](TPrintPreviewDialog& preview)
            {
                preview.activateWindow();
                (void)QTest::qWaitForWindowActive(&preview);
                auto* pages = preview.findChild<QWidget*>(QStringLiteral("pages"));
                auto* view = preview.findChild<QScrollArea*>();
                QScrollBar* scroll = view->verticalScrollBar();
                const auto step = [&] { return qreal(pages->height() - 12) / preview.PageCount(); };
                const auto check = [&](const QString& when)
                {
                    // The page counted as shown shows at the top of the view, at least in part.
                    const int top = qRound((preview.CurrentPage() - 1) * step());
                    if (top > scroll->value() + step() / 2 || top + step() < scroll->value())
                        faults << QStringLiteral("%1: page %2 counted as shown, out of view")
                                      .arg(when)
                                      .arg(preview.CurrentPage());
                    if (preview.CurrentPage() != page)
                        faults << QStringLiteral("%1: page %2 instead of %3")
                                      .arg(when)
                                      .arg(preview.CurrentPage())
                                      .arg(page);
                    if (auto* number = preview.findChild<QSpinBox*>(); number && number->value() != page)
                        faults << QStringLiteral("%1: the page box says %2").arg(when).arg(number->value());
                };
                for (int i = 0; i < zoomOuts; ++i)
                    QTest::keyClick(&preview, Qt::Key_Minus, Qt::ControlModifier);
                scroll->setValue(qRound((page - 1 + intoPage / 8.0) * step()));
                check(QStringLiteral("scrolled"));
                QTest::keyClick(&preview, Qt::Key_W, Qt::AltModifier);
                check(QStringLiteral("fitted to the width"));
                QTest::keyClick(&preview, Qt::Key_F, Qt::AltModifier);
                check(QStringLiteral("fitted to the page"));
                preview.reject();
            });
        ShowPrintPreview(layout);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // A page that cannot be laid out when it comes into view stays blank, and why is told once, however
    // often the preview paints.
    void aPageThatCannotBeLaidOutIsToldOnce()
    {
        TApplication app;
        ScriptedDialogs dialogs;
        SampleReport sample(2000);
        TReportLayout layout(sample.report);
        int messages = -1;
        WhenPreviewShows(
            [&](TPrintPreviewDialog& preview)
            {
                // The rows go away under the preview, which nothing may do: the later pages cannot be read.
                sample.query.Close();
                for (int page = 10; page <= 20; ++page)
                {
                    preview.SetCurrentPage(page);
                    if (auto* pages = preview.findChild<QWidget*>(QStringLiteral("pages")))
                        pages->repaint();
                }
                (void)QTest::qWaitFor([&] { return !dialogs.shown.isEmpty(); }, 2000);
                QTest::qWait(50);
                messages = int(dialogs.shown.size());
                preview.reject();
            });
        ShowPrintPreview(layout);
        QCOMPARE(messages, 1);
        QCOMPARE(dialogs.shown[0].type, mtError);
    }

    // Printing from the preview prints every page, counting them as it goes, then closes the preview.
    void printFromThePreviewPrintsEveryPage()
    {
        TApplication app;
        ScriptedDialogs dialogs;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
        SampleReport sample(5000);
        TReportLayout layout(sample.report);
        const int pages = layout.PageCount();
        bool stillOpen = true;
        ProgressWatch watch;
        WhenPreviewShows(
            [&](TPrintPreviewDialog& preview)
            {
                preview.printer()->setOutputFormat(QPrinter::PdfFormat);
                preview.printer()->setOutputFileName(pdf);
                // The print dialog is answered as the user would: OK.
                QTimer::singleShot(0,
                                   []
                                   {
                                       if (auto* choices =
                                               qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()))
                                           choices->accept();
                                   });
                if (auto* print = preview.findChild<QAction*>(QStringLiteral("actPrint")))
                    print->trigger();
                stillOpen = preview.isVisible();
                if (stillOpen)
                    preview.reject();
            });
        ShowPrintPreview(layout);
        QVERIFY(!stillOpen);
        QCOMPARE(PdfPageCount(pdf), pages);
        QVERIFY(!watch.values.isEmpty());
        QCOMPARE(watch.labels.last(), QStringLiteral("Printing page %1 of %1").arg(pages));
    }

    // Saving as PDF tells how far it has come, a page at a time, and stops early when asked to; stopped,
    // the file is as it was.
    void pdfProgressCountsEveryPage_data()
    {
        QTest::addColumn<int>("stopAfter"); // pages; -1: never
        QTest::newRow("to the end") << -1;
        QTest::newRow("stopped before the first page") << 0;
        QTest::newRow("stopped after three pages") << 3;
    }

    void pdfProgressCountsEveryPage()
    {
        QFETCH(int, stopAfter);
        SampleReport sample(300);
        TReportLayout layout(sample.report);
        const int count = layout.PageCount();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("sample.pdf"));
        const QByteArray earlier("%PDF-1.4 earlier");
        {
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
        }
        QList<int> told;
        QList<int> counts;
        const bool saved = layout.ExportToPdf(pdf, nullptr,
                                              [&](int done, int pageCount)
                                              {
                                                  counts << pageCount;
                                                  told << done;
                                                  return done != stopAfter;
                                              });
        QCOMPARE(counts, QList<int>(told.size(), count));
        QList<int> expected;
        for (int done = 0; done <= (stopAfter < 0 ? count : stopAfter); ++done)
            expected << done;
        QCOMPARE(told, expected);
        QCOMPARE(saved, stopAfter < 0);
        if (saved)
            QCOMPARE(PdfPageCount(pdf), count);
        else
        {
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::ReadOnly) && file.readAll() == earlier);
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"sample.pdf"});
    }

    // Saving a long report from the preview shows the hourglass and a box counting the pages, whose
    // Cancel stops the save and leaves the earlier file; a short report is saved without the box.
    void savingFromThePreviewShowsProgress_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cancelAt"); // pages; -1: never
        QTest::addColumn<bool>("counted");
        QTest::newRow("long") << 5000 << -1 << true;
        QTest::newRow("long, cancelled") << 5000 << 10 << true;
        QTest::newRow("short") << 300 << -1 << false;
    }

    void savingFromThePreviewShowsProgress()
    {
        QFETCH(int, rows);
        QFETCH(int, cancelAt);
        QFETCH(bool, counted);
        TApplication app;
        ScriptedDialogs dialogs;
        dialogs.realMessageBoxes = true;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("history.pdf"));
        const QByteArray earlier("%PDF-1.4 earlier");
        {
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
        }
        dialogs.fileNames.enqueue(pdf);
        SampleReport sample(rows);
        TReportLayout layout(sample.report);
        const int pages = layout.PageCount();
        ProgressWatch watch(cancelAt);
        WhenPreviewShows(
            [&](TPrintPreviewDialog& preview)
            {
                if (auto* save = preview.findChild<QAction*>(QStringLiteral("actSaveAsPdf")))
                    save->trigger();
                preview.reject();
            });
        ShowPrintPreview(layout);
        QCOMPARE(dialogs.shown.size(), 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"history.pdf"});
        QCOMPARE(Screen->Cursor(), crDefault);
        if (!counted)
        {
            QVERIFY(watch.values.isEmpty());
            QCOMPARE(PdfPageCount(pdf), pages);
            return;
        }
        QVERIFY2(watch.values.size() >= 2, qPrintable(QString::number(watch.values.size())));
        QVERIFY(watch.hourglass);
        for (int i = 0; i < watch.values.size(); ++i)
        {
            QCOMPARE(
                watch.labels[i],
                QStringLiteral("Saving page %1 of %2").arg(std::min(watch.values[i] + 1, pages)).arg(pages));
            if (i > 0)
                QVERIFY(watch.values[i] >= watch.values[i - 1]);
        }
        QVERIFY(watch.values.last() > watch.values.first());
        if (cancelAt < 0)
        {
            QCOMPARE(watch.values.last(), pages);
            QCOMPARE(PdfPageCount(pdf), pages);
            return;
        }
        QVERIFY(watch.cancelled);
        QVERIFY(watch.values.last() < pages);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly) && file.readAll() == earlier);
    }

    // Every caption of the preview's buttons has a mnemonic of its own, and the keys reach their buttons.
    void previewButtonsHaveMnemonics()
    {
        TApplication app;
        ScriptedDialogs dialogs;
        SampleReport sample(100);
        QStringList captions;
        QStringList faults;
        int saveRequests = -1;
        bool printAsked = false;
        bool pageFits = false;
        bool widthFits = false;
        WhenPreviewShows(
            [&](TPrintPreviewDialog& preview)
            {
                preview.activateWindow();
                if (!QTest::qWaitForWindowActive(&preview))
                    faults << QStringLiteral("the preview is not active");
                QMap<int, QString> taken;
                for (QAbstractButton* button : preview.findChildren<QAbstractButton*>())
                {
                    // A button that shows only its icon has no caption to carry a mnemonic.
                    auto* tool = qobject_cast<QToolButton*>(button);
                    if (!button->isVisible() || button->text().isEmpty() ||
                        (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly))
                        continue;
                    captions << button->text();
                    const QKeySequence key = QKeySequence::mnemonic(button->text());
                    if (key.isEmpty())
                        faults << QStringLiteral("no mnemonic: ") + button->text();
                    else if (taken.contains(key[0].toCombined()))
                        faults << button->text() + QStringLiteral(" shares its key with ") +
                                      taken[key[0].toCombined()];
                    else
                        taken[key[0].toCombined()] = button->text();
                }
                auto* pages = preview.findChild<QWidget*>(QStringLiteral("pages"));
                auto* view = preview.findChild<QScrollArea*>();
                QTest::keyClick(&preview, Qt::Key_F, Qt::AltModifier);
                pageFits = QTest::qWaitFor(
                    [&]
                    {
                        return pages->width() < view->viewport()->width() - 50 &&
                               (pages->height() - 12) / preview.PageCount() <= view->viewport()->height();
                    },
                    2000);
                QTest::keyClick(&preview, Qt::Key_W, Qt::AltModifier);
                widthFits = QTest::qWaitFor(
                    [&] { return qAbs(pages->width() - view->viewport()->width()) <= 2; }, 2000);
                QTest::keyClick(&preview, Qt::Key_S, Qt::AltModifier);
                (void)QTest::qWaitFor([&] { return !dialogs.saveRequests.isEmpty(); }, 2000);
                saveRequests = int(dialogs.saveRequests.size());
                // The print dialog is closed as soon as it shows.
                QTimer closer;
                QObject::connect(&closer, &QTimer::timeout,
                                 [&]
                                 {
                                     if (auto* choices =
                                             qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()))
                                     {
                                         printAsked = true;
                                         choices->reject();
                                     }
                                 });
                closer.start(0);
                QTest::keyClick(&preview, Qt::Key_P, Qt::AltModifier);
                (void)QTest::qWaitFor([&] { return printAsked; }, 2000);
                preview.reject();
            });
        ShowPrintPreview(sample.report.Prepare());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        for (const char* caption : {"&Print", "&Save as PDF", "Fit &width", "&Fit page"})
            QVERIFY2(captions.contains(caption), qPrintable(captions.join(QStringLiteral(" | "))));
        QVERIFY(pageFits);
        QVERIFY(widthFits);
        QCOMPARE(saveRequests, 1);
        QVERIFY(printAsked);
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
