// Times the XML export and the address-book import.
//
//   brenwick_bench_exchange export FOLDER    exports the database of FOLDER (made by brenwick_bench_db
//   create)
//                                            to FOLDER/export.xml and prints the megabytes a second
//   brenwick_bench_exchange import COUNT     imports COUNT contacts (half of them of companies met before)
//                                            from a vCard file into an empty database, and prints the time
//
// Both run the program's own classes on a plain progress, without a window.
#include "bench/BenchData.h"
#include "core/UAbstract.h"
#include "data/DMGlobals.h"
#include "data/Queries.h"
#include "exchange/Exporting.h"
#include "exchange/Wabdataexchange.h"
#include "shell/FMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace
{

// The processor time the process has used, in seconds.
double CpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// The export's notifications as the main window takes them, on a progress without a window.
class PlainExportProgress : public UAbstract::TProgress, public TExportProgress
{
};

class Query : public IExportQuery
{
public:
    Query(TdmlGlobals& dm, const QString& fileName) : m_dm(dm), m_fileName(fileName) {}
    TDataSet* GetDataSet(char index) override
    {
        TDataSet* const tables[] = {m_dm.tblCall, m_dm.tblCallComments, m_dm.tblCustomer,
                                    m_dm.tblItem, m_dm.tblWorker,       m_dm.tblServiceContract};
        return tables[int(index)];
    }
    QString GetTargetFileName(const QString&, const QString&) override { return m_fileName; }

private:
    TdmlGlobals& m_dm;
    QString m_fileName;
};

int Export(const QString& folder)
{
    auto dm = OpenData(folder);
    // As in the program, the lists' statements end once it is idle: a statement left open would hold the
    // table files' read locks for the whole export, which the program does not.
    QCoreApplication::processEvents();
    const QString target = folder + QStringLiteral("/export.xml");
    Query query(*dm, target);
    PlainExportProgress progress;
    TXMLExporter exporter;
    QElapsedTimer timer;
    timer.start();
    const double cpu = CpuSeconds();
    exporter.Export(&query, &progress);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double megabytes = QFileInfo(target).size() / 1e6;
    std::printf("export: %d rows, %.1f MB in %.3f s (%.2f s of CPU): %.1f MB/s\n", progress.Position,
                megabytes, seconds, CpuSeconds() - cpu, megabytes / seconds);
    return 0;
}

int Import(int count)
{
    QTemporaryDir dir;
    QByteArray vcf;
    for (int i = 0; i < count; ++i)
    {
        // Every second contact works for a company an earlier contact brought in.
        const int company = i % 2 ? i / 2 : i;
        vcf +=
            QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Surname%1;Given%1;;;\r\nFN:Given%1 Surname%1\r\n"
                           "ORG:Company %2\r\nTEL;TYPE=WORK,VOICE:011 555 %1\r\nTEL;TYPE=CELL:082 555 %1\r\n"
                           "EMAIL;TYPE=INTERNET:person%1@company%2.example\r\nEND:VCARD\r\n")
                .arg(i)
                .arg(company)
                .toUtf8();
    }
    const QString fileName = dir.filePath(QStringLiteral("contacts.vcf"));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(vcf) != vcf.size())
        return 1;
    file.close();
    auto dm = OpenData(dir.path());
    dm->SetDatabaseActive(false);

    QElapsedTimer timer;
    timer.start();
    const double cpu = CpuSeconds();
    CWABIterator iterator(fileName);
    UAbstract::TProgress progress;
    CWABImporter importer;
    iterator.Iterate(&importer, &progress);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("import: %d contacts (%d customers, %d representatives) in %.3f s (%.2f s of CPU)\n",
                progress.Position, importer.CustomersAdded, importer.RepresentativesAdded, seconds,
                CpuSeconds() - cpu);
    return importer.CustomersAdded + importer.RepresentativesAdded == count ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    try
    {
        if (command == "export" && argc == 3)
            return Export(QString::fromLocal8Bit(argv[2]));
        if (command == "import" && argc == 3)
            return Import(QString::fromLocal8Bit(argv[2]).toInt());
    }
    catch (const Exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: brenwick_bench_exchange export FOLDER | import COUNT\n");
    return 2;
}
