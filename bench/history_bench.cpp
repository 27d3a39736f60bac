// Times the item call-history report: an item with 1,000 calls (the number can be given), from the items
// list's print command to the PDF file, saved as the preview's "Save as PDF" saves it, without a window.
// Prints the fastest and the median of the runs, and the most memory the process held.
//
//   brenwick_bench_history [CALLS] [RUNS]
//   brenwick_bench_history CALLS RUNS preview   the program's own print preview instead of the PDF file: the
//                                               time until its first page is painted, then until every
//                                               page has been shown in turn, as when the person reads to
//                                               the end, and the memory the process holds before the
//                                               first run and after the last preview closed, and its peak
#include "data/DMGlobals.h"
#include "data/Queries.h"
#include "records/RHistory.h"
#include "platform/db/DB.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

// The preview writes the pages to a PDF file instead of showing them.
class PdfHost : public IDialogHost, public IPreviewHost
{
public:
    explicit PdfHost(QString fileName) : m_fileName(std::move(fileName)) {}
    TModalResult MessageBox(const QString& text, TMsgDlgType, TMsgDlgButtons, int, TMsgDlgBtn) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return mrOk;
    }
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
    QString SaveFileName(const TSaveDialogRequest&) override { return QString(); }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return QString(); }
    QString FolderName(const QString&, const QString&) override { return QString(); }
    void PreviewLayout(TReportLayout& layout) override
    {
        pages = layout.PageCount();
        if (!layout.ExportToPdf(m_fileName))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(m_fileName));
    }
    int pages = 0;

private:
    QString m_fileName;
};

long ResidentKB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakKB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's application object, with its way of keeping memory.
    TQtApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    const bool preview = argc > 3 && QByteArray(argv[3]) == "preview";

    QTemporaryDir home;
    qputenv("BRENWICK_HOME", home.path().toUtf8());
    // The resource library from the build, so the banner is drawn on every page as in use.
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Ostrel.rcc"),
                home.filePath(QStringLiteral("Ostrel.rcc")));
    QDir(home.path()).mkpath(QStringLiteral("database"));
    auto dm = std::make_unique<TdmlGlobals>();
    for (const QString& create :
         {SqlCreateCall, SqlCreateCallComments, SqlCreateCustomer, SqlCreateItem, SqlCreateRepresentative,
          SqlCreateServiceContract, SqlCreateStateTimes, SqlCreateWorker})
        dm->ExecuteSQL(create, {});
    dm->ExecuteSQL(
        QStringLiteral("INSERT INTO Customer (CustomerID, FirstName, LastName, CompanyName) VALUES "
                       "('C1', 'Sam', 'Doe', 'Acme')"),
        {});
    dm->ExecuteSQL(QStringLiteral("INSERT INTO Item (SerialNr, Brand, Model, Description, Owner) VALUES "
                                  "('A1', 'Canon', 'IR2016', 'Copier', 'C1')"),
                   {});
    dm->ExecuteSQL(
        QStringLiteral("INSERT INTO Worker (WorkerNR, Name, Surname) VALUES ('W1', 'Tom', 'Baker')"), {});
    dm->ExecuteSQL(
        QStringLiteral("INSERT INTO Call (CallNr, CustomerID, WorkerNr, EquipmentSerialNr, "
                       "JobcardNumber, OrderNumber, Date_Time, ProblemDescr) "
                       "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < :Calls) "
                       "SELECT substr('000000' || x, -6), 'C1', 'W1', 'A1', 'JC-' || x, 'PO-' || x, "
                       "'2026-01-01 10:00:00.000', 'The finisher jams on every second sheet, call ' || x "
                       "FROM n"),
        {calls});
    dm->SetDatabaseActive(true);
    if (!dm->sqlItem->Locate(QStringLiteral("SerialNr"), QStringLiteral("A1")))
        return 1;
    rptHistory = new TrptHistory(nullptr);

    const QString pdf = home.filePath(QStringLiteral("history.pdf"));
    PdfHost host(pdf);
    if (!preview)
    {
        SetDialogHost(&host);
        SetPreviewHost(&host);
    }
    // In the preview: as soon as the dialog shows, its page is painted and the dialog closed.
    QTimer closer;
    const long before = ResidentKB();
    const QString sql = QStringLiteral(
        "Select C.CallNr, C.JobcardNumber, C.OrderNumber, C.WorkerNr, C.Date_Time, C.ProblemDescr, (W.Name "
        "|| ' ' "
        "|| W.Surname) AS WorkerFullName\r\nFROM Call C\r\nLEFT OUTER JOIN Worker W ON (W.WorkerNr = "
        "C.WorkerNr)\r\nWhere EquipmentSerialNr =  :SerialNr\r\n");
    QList<qint64> times;
    QList<qint64> wholeTimes;
    for (int run = 0; run < runs; ++run)
    {
        QElapsedTimer timer;
        timer.start();
        qint64 firstPage = -1;
        qint64 allPages = -1;
        int shown = 0;
        if (preview)
        {
            QObject::disconnect(&closer, nullptr, nullptr, nullptr);
            QObject::connect(&closer, &QTimer::timeout, &closer,
                             [&]
                             {
                                 auto* dialog =
                                     qobject_cast<TPrintPreviewDialog*>(QApplication::activeModalWidget());
                                 if (!dialog || !dialog->isVisible())
                                     return;
                                 if (firstPage < 0)
                                 {
                                     dialog->repaint();
                                     firstPage = timer.nsecsElapsed() / 1000;
                                     host.pages = dialog->PageCount();
                                     shown = 1;
                                     return;
                                 }
                                 // Then a page further at every turn, each painted, as when the person reads
                                 // to the end.
                                 if (shown < dialog->PageCount())
                                 {
                                     dialog->SetCurrentPage(++shown);
                                     dialog->repaint();
                                     return;
                                 }
                                 allPages = timer.nsecsElapsed() / 1000;
                                 dialog->reject();
                             });
            closer.start(1);
        }
        rptHistory->ShowHistory(sql, QStringLiteral("A1, Canon IR2016 (Copier)"), QStringLiteral("Sam Doe"),
                                QStringLiteral("Acme"));
        closer.stop();
        times << (preview ? firstPage : timer.nsecsElapsed() / 1000);
        wholeTimes << allPages;
    }
    SetPreviewHost(nullptr);
    SetDialogHost(nullptr);
    std::sort(times.begin(), times.end());
    std::sort(wholeTimes.begin(), wholeTimes.end());
    if (preview)
    {
        std::printf(
            "history of %d calls in the preview: %d pages; first page painted: fastest %.1f ms, median "
            "%.1f ms; every page shown: median %.1f ms (%d runs); memory held %.1f MB before, %.1f MB "
            "after the preview closed, peak %.1f MB\n",
            calls, host.pages, times.first() / 1000.0, times[times.size() / 2] / 1000.0,
            wholeTimes[wholeTimes.size() / 2] / 1000.0, runs, before / 1024.0, ResidentKB() / 1024.0,
            PeakKB() / 1024.0);
        delete rptHistory;
        dm.reset();
        TDatabaseSession::ReleaseAll();
        return 0;
    }
    std::printf("history of %d calls to PDF: %d pages, %lld KB; fastest %.1f ms, median %.1f ms (%d runs); "
                "memory peak %.1f MB\n",
                calls, host.pages, QFileInfo(pdf).size() / 1024, times.first() / 1000.0,
                times[times.size() / 2] / 1000.0, runs, PeakKB() / 1024.0);
    delete rptHistory;
    dm.reset();
    TDatabaseSession::ReleaseAll();
    return 0;
}
