// Times the item call-history report: an item with 1,000 calls (the number can be given), from the items
// list's print command to the PDF file, without a window. Prints the fastest and the median of the runs.
//
//   brenwick_bench_history [CALLS] [RUNS]
#include "data/DMGlobals.h"
#include "data/Queries.h"
#include "exchange/RHistory.h"
#include "platform/db/DB.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace
{

// The preview writes the pages to a PDF file instead of showing them.
class PdfHost : public IDialogHost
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
    void PrintPreview(const TPreparedReport& report) override
    {
        pages = report.PageCount();
        if (!report.ExportToPdf(m_fileName))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(m_fileName));
    }
    int pages = 0;

private:
    QString m_fileName;
};

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 10;

    QTemporaryDir home;
    qputenv("BRENWICK_HOME", home.path().toUtf8());
    // The resource library from the build, so the banner is drawn on every page as in use.
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Ostrel.rcc"),
                home.filePath(QStringLiteral("Ostrel.rcc")));
    QDir(home.path()).mkpath(QStringLiteral("database"));
    auto dm = std::make_unique<TdmlGlobals>();
    for (const QString& create : {SqlCreateCall, SqlCreateCallComments, SqlCreateCustomer, SqlCreateItem,
                                  SqlCreateRepresentative, SqlCreateServiceContract, SqlCreateStateTimes,
                                  SqlCreateWorker})
        dm->ExecuteSQL(create, {});
    dm->ExecuteSQL(QStringLiteral("INSERT INTO Customer (CustomerID, FirstName, LastName, CompanyName) VALUES "
                                  "('C1', 'Sam', 'Doe', 'Acme')"),
                   {});
    dm->ExecuteSQL(QStringLiteral("INSERT INTO Item (SerialNr, Brand, Model, Description, Owner) VALUES "
                                  "('A1', 'Canon', 'IR2016', 'Copier', 'C1')"),
                   {});
    dm->ExecuteSQL(QStringLiteral("INSERT INTO Worker (WorkerNR, Name, Surname) VALUES ('W1', 'Tom', 'Baker')"),
                   {});
    dm->ExecuteSQL(QStringLiteral("INSERT INTO Call (CallNr, CustomerID, WorkerNr, EquipmentSerialNr, "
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
    SetDialogHost(&host);
    const QString sql = QStringLiteral(
        "Select C.CallNr, C.JobcardNumber, C.OrderNumber, C.WorkerNr, C.Date_Time, C.ProblemDescr, (W.Name || ' ' "
        "|| W.Surname) AS WorkerFullName\r\nFROM Call C\r\nLEFT OUTER JOIN Worker W ON (W.WorkerNr = "
        "C.WorkerNr)\r\nWhere EquipmentSerialNr =  :SerialNr\r\n");
    QList<qint64> times;
    for (int run = 0; run < runs; ++run)
    {
        QElapsedTimer timer;
        timer.start();
        rptHistory->ShowHistory(sql, QStringLiteral("A1, Canon IR2016 (Copier)"), QStringLiteral("Sam Doe"),
                                QStringLiteral("Acme"));
        times << timer.nsecsElapsed() / 1000;
    }
    SetDialogHost(nullptr);
    std::sort(times.begin(), times.end());
    std::printf("history of %d calls to PDF: %d pages, %lld KB; fastest %.1f ms, median %.1f ms (%d runs)\n",
                calls, host.pages, QFileInfo(pdf).size() / 1024, times.first() / 1000.0,
                times[times.size() / 2] / 1000.0, runs);
    delete rptHistory;
    dm.reset();
    TDatabaseSession::ReleaseAll();
    return 0;
}
