// Times the backup and the restore of a whole database, for a timing tool to compare with zip and unzip.
//
//   brenwick_bench_backup prepare FOLDER           makes the tables and indexes the program makes at its
//                                                  start in FOLDER/database (made by brenwick_bench_db
//                                                  create) and prints each table file's size and rows
//   brenwick_bench_backup backup FOLDER ARCHIVE    backs FOLDER's database up to ARCHIVE
//   brenwick_bench_backup restore FOLDER ARCHIVE   restores FOLDER's database from ARCHIVE
//   brenwick_bench_backup count FOLDER             prints the rows of every table
//
// Backup and restore run the data module's own BackupDatabase and RestoreDatabase, as the Tools > Database
// commands do, on plain progress sinks instead of the dialogs' bars. The database is not open beforehand,
// so a process times the command's work (the archive, the checks, the swap and the reopening of every
// table) and the program's start-up, nothing more.
#include "bench/BenchData.h"
#include "core/UAbstract.h"
#include "core/UFiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace
{

void Count(const QString& databaseFolder, bool sizes)
{
    TDatabaseSession& session = TDatabaseSession::ForFolder(databaseFolder);
    qint64 total = 0;
    for (const auto& [table, createSql] : SqlTables)
    {
        TQuery count;
        count.SetDatabaseName(databaseFolder);
        count.SetSQL(QStringLiteral("SELECT COUNT(*) AS N FROM %1").arg(table));
        count.Open();
        const qint64 size = QFileInfo(databaseFolder + table + ".db").size();
        total += size;
        if (sizes)
            std::printf("%-16s %9d rows %8.1f MB\n", qPrintable(table), count.FieldByName("N")->AsInteger(),
                        size / 1e6);
        else
            std::printf("%-16s %9d rows\n", qPrintable(table), count.FieldByName("N")->AsInteger());
    }
    if (sizes)
        std::printf("%-16s %23.1f MB\n", "all", total / 1e6);
    session.Release();
}

int Run(const QString& command, const QString& folder, const QString& archive)
{
    if (command == "prepare")
    {
        auto dm = OpenData(folder);
        const QString database = dm->DatabasePath.Str();
        dm->SetDatabaseActive(false);
        dm.reset();
        TDatabaseSession::ReleaseAll();
        Count(database, true);
        return 0;
    }
    if (command == "count")
    {
        Count(DatabaseFolder(folder), false);
        return 0;
    }
    qputenv("BRENWICK_HOME", QFile::encodeName(folder));
    TdmlGlobals dm;
    UAbstract::TProgress overall;
    UAbstract::TProgress current;
    QElapsedTimer timer;
    timer.start();
    if (command == "backup")
        dm.BackupDatabase(UFiles::PathStr(archive), &overall, &current);
    else if (command == "restore")
        dm.RestoreDatabase(UFiles::PathStr(archive), &overall, &current);
    else
        return 2;
    std::fprintf(stderr, "%s: %.3f s in the command, %d%% done\n", qPrintable(command),
                 timer.nsecsElapsed() / 1e9, overall.Position);
    return overall.Position == 100 && dm.DatabaseActive ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    const QString command = args.value(1);
    const bool withArchive = command == "backup" || command == "restore";
    if (args.size() != (withArchive ? 4 : 3))
    {
        std::fprintf(stderr, "usage: brenwick_bench_backup prepare|count FOLDER\n"
                             "       brenwick_bench_backup backup|restore FOLDER ARCHIVE\n");
        return 2;
    }
    try
    {
        return Run(command, QDir(args[2]).absolutePath(),
                   withArchive ? QFileInfo(args[3]).absoluteFilePath() : QString());
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
