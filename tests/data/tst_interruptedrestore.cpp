// A restore killed between any two steps of its swap: the next start finds the tables all old or all new,
// byte for byte, says once which, and leaves nothing of the restore behind; what killed restores and
// backups left lying about goes without a word. The killed copy is this test program started again: it
// restores and ends itself, as a kill would, right after the step it is given.
#include "core/UFiles.h"
#include "data/DMGlobals.h"
#include "data/Queries.h"
#include "support/DataModuleFixture.h"
#include "support/ProgramRun.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QtTest>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

namespace
{
const char* const kStopArgument = "--restore-and-stop-after";
constexpr int kStoppedCode = 77;

const QString kCutShort = "A restore of the database was cut short when the program ended during it.\r\n\r\n";
const QString kFinished = kCutShort + "It has now been finished: the tables are those of the backup.";
const QString kUndone = kCutShort + "It has been undone: the tables are as they were before the restore.";

enum class Child
{
    Stopped,
    Finished,
    Failed
};

// Restores `archive` into the database folder of BRENWICK_HOME in another process, which ends right after
// step `step` of the swap unless the restore is over before.
Child RestoreStoppedAfter(int step, const QString& archive)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {kStopArgument, QString::number(step), archive});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit)
        return Child::Failed;
    if (child.exitCode() == kStoppedCode)
        return Child::Stopped;
    if (child.exitCode() == 0)
        return Child::Finished;
    qWarning().noquote() << child.readAllStandardError();
    return Child::Failed;
}

// Every file under the folder, hidden ones and those in sub-folders too, with a hash of its bytes. The
// connection's own empty main file, which a killed copy leaves and the next connection replaces, is not
// part of the database.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        if (it.fileName() == ".brenwick-session")
            continue;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(path.mid(folder.size()),
                     QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
    }
    return files;
}

QStringList StagingFolders(const QString& databaseFolder)
{
    return QDir(databaseFolder).entryList({".restore-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Rows of the backup ("new") and rows added or taken away after it ("old"), so the two states differ in
// every table.
void FillNew(TDatabaseSession& session)
{
    for (const auto& [table, createSql] : SqlTables)
        session.Exec(createSql);
    session.Exec("INSERT INTO Customer (CustomerID, CompanyName) VALUES ('C1', 'Acme')");
    session.Exec("INSERT INTO Worker (WorkerNR, Surname) VALUES ('W1', 'Bell')");
    session.Exec("INSERT INTO Item (SerialNr, Owner) VALUES ('SN1', 'C1')");
    session.Exec("INSERT INTO Call (CallNr, CustomerID, WorkerNr) VALUES ('000001', 'C1', 'W1')");
    session.Exec(
        "INSERT INTO CallComments (CallNr, ID, CommentLine) VALUES ('000001', '{A}', 'Call Created.')");
    session.Exec("INSERT INTO Representative (RecID, FK_Customer, Name) VALUES ('{R}', 'C1', 'Rita')");
    session.Exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID) VALUES ('SN1', 'C1')");
    session.Exec("INSERT INTO StateTimes (CallNR, State) VALUES ('000001', 'New')");
}
void MakeOld(TDatabaseSession& session)
{
    for (const auto& [table, createSql] : SqlTables)
        session.Exec("DELETE FROM " + table);
    session.Exec("INSERT INTO Customer (CustomerID, CompanyName) VALUES ('C2', 'Later')");
    session.Exec(
        "INSERT INTO Call (CallNr, CustomerID) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n WHERE i < 300) SELECT printf('%06d', i), 'C2' FROM n");
}

// Every row of every table, read from the files themselves, in key order.
QStringList Keys(const QString& database)
{
    QStringList rows;
    for (const auto& [table, createSql] : SqlTables)
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2((database + table + ".db").toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, ("SELECT * FROM " + table + " ORDER BY 1").toUtf8().constData(), -1, &stmt,
                               nullptr) != SQLITE_OK)
            rows << table + " " + QString::fromUtf8(sqlite3_errmsg(db));
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        {
            QStringList values{table};
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
            rows << values.join('|');
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    return rows;
}

// A database folder with the tables of the backup, the backup archive, and then other tables in place.
struct TwoStates
{
    explicit TwoStates(const QString& folder) : database(folder)
    {
        FillNew(TDatabaseSession::ForFolder(database));
        TDatabaseSession::ReleaseAll();
        newKeys = Keys(database);
        newFiles = Snapshot(database);
        archive = QDir(database).absoluteFilePath("../backups/BrenwickDB 2026-12-13 05h00.zip");
        QDir().mkpath(QFileInfo(archive).path());
        TAbZipper zipper;
        zipper.OpenArchive(archive);
        zipper.AddFiles(database + "*.DB");
        zipper.CloseArchive();
        MakeOld(TDatabaseSession::ForFolder(database));
        TDatabaseSession::ReleaseAll();
        oldKeys = Keys(database);
        oldFiles = Snapshot(database);
    }
    QString database;
    QString archive;
    QMap<QString, QByteArray> newFiles, oldFiles;
    QStringList newKeys, oldKeys;
};
} // namespace

class TestInterruptedRestore : public QObject
{
    Q_OBJECT

private slots:
    void aRestoreKilledAtAnyStepLeavesAllOldOrAllNew()
    {
        QSet<QString> outcomes;
        for (int step = 1;; ++step)
        {
            DataModuleFixture f(DataModuleFixture::EmptyFolder);
            const TwoStates states(f.folder.databasePath());
            QVERIFY(states.oldKeys != states.newKeys);
            const Child child = RestoreStoppedAfter(step, states.archive);
            QVERIFY2(child != Child::Failed, qPrintable(QString("step %1").arg(step)));
            if (child == Child::Finished)
            {
                QCOMPARE(Snapshot(states.database), states.newFiles);
                QVERIFY(step > 10);
                break;
            }
            const QString told = f.dm->RecoverUnfinishedWork();
            const QMap<QString, QByteArray> after = Snapshot(states.database);
            const bool isOld = after == states.oldFiles;
            QVERIFY2(isOld || after == states.newFiles, qPrintable(QString("a mix after step %1").arg(step)));
            QCOMPARE(told, isOld ? kUndone : kFinished);
            QCOMPARE(StagingFolders(states.database), QStringList());
            outcomes << told;
            // Once put right, the tables open and take new rows.
            QCOMPARE(Keys(states.database), isOld ? states.oldKeys : states.newKeys);
            f.dm->SetDatabaseActive(true);
            f.exec("INSERT INTO Worker (WorkerNR, Surname) VALUES ('W7', 'After')");
            QCOMPARE(f.column("SELECT Surname FROM Worker WHERE WorkerNR = 'W7'"), QStringList{"After"});
            f.dm->SetDatabaseActive(false);
            // Said once: a second start finds nothing to do.
            QCOMPARE(f.dm->RecoverUnfinishedWork(), QString());
        }
        QCOMPARE(outcomes, (QSet<QString>{kUndone, kFinished}));
    }

    // Earlier versions swapped the files one by one and wrote no marker: what such a copy left when it
    // was killed, its first tables in old/ and new ones in their place, can only be undone.
    void aSwapLeftByAnEarlierVersionIsUndone()
    {
        DataModuleFixture f(DataModuleFixture::EmptyFolder);
        const TwoStates states(f.folder.databasePath());
        const QString staging = states.database + ".restore-Ab12Cd/";
        QVERIFY(QDir().mkpath(staging + "old"));
        QVERIFY(QFile::copy(states.database + "CallComments.db", staging + "CallComments.db"));
        for (const QString file : {"Call.db", "CallComments.db"})
            QVERIFY(QFile::rename(states.database + file, staging + "old/" + file));
        QFile(states.database + "Call.db").open(QIODevice::WriteOnly);
        QVERIFY(QFile::rename(staging + "CallComments.db", states.database + "CallComments.db"));

        QCOMPARE(f.dm->RecoverUnfinishedWork(), kUndone);
        QCOMPARE(Snapshot(states.database), states.oldFiles);
        QCOMPARE(StagingFolders(states.database), QStringList());
    }

    void aRestoreWhoseTableNoLongerOpensIsUndone_data()
    {
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<bool>("workerMovedIn"); // Worker.db moves in last
        QTest::newRow("cut while the old tables move out") << 4 << false;
        QTest::newRow("cut as the first new table moved in") << 10 << false;
        QTest::newRow("cut with some new tables in place") << 14 << false;
        // Every new table is in place, but none was opened yet: the restore had not committed.
        QTest::newRow("cut with every new table in place") << 17 << true;
    }
    // The backup's tables were sound when they were checked, but one no longer opens by the time the next
    // start-up comes: the old tables come back whole, and none of them is lost on the way.
    void aRestoreWhoseTableNoLongerOpensIsUndone()
    {
        QFETCH(int, stopAfter);
        QFETCH(bool, workerMovedIn);
        DataModuleFixture f(DataModuleFixture::EmptyFolder);
        const TwoStates states(f.folder.databasePath());
        QCOMPARE(RestoreStoppedAfter(stopAfter, states.archive), Child::Stopped);
        const QStringList stagings = StagingFolders(states.database);
        QVERIFY(!stagings.isEmpty());
        QFile waiting(workerMovedIn ? states.database + "Worker.db"
                                    : states.database + stagings.first() + "/new/Worker.db");
        QVERIFY(waiting.exists());
        QVERIFY(waiting.open(QIODevice::WriteOnly | QIODevice::Truncate));
        waiting.write(QByteArray(8192, 'x'));
        waiting.close();

        QCOMPARE(f.dm->RecoverUnfinishedWork(), kUndone);
        QCOMPARE(Snapshot(states.database), states.oldFiles);
        QCOMPARE(StagingFolders(states.database), QStringList());
    }

    // Killed once the restored tables were open and read, before the old ones were cleared away: the
    // restore is over, so a table that is damaged by the next start-up is the program's ordinary trouble,
    // never a reason to put the old tables back over what is in use.
    void aRestoreKilledAfterItsTablesOpenedIsNotUndoneLater()
    {
        DataModuleFixture f(DataModuleFixture::EmptyFolder);
        const TwoStates states(f.folder.databasePath());
        // Step 18 follows the commit, which follows the reading of the new tables.
        QCOMPARE(RestoreStoppedAfter(18, states.archive), Child::Stopped);
        QFile damaged(states.database + "Worker.db");
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray(8192, 'x'));
        damaged.close();
        QMap<QString, QByteArray> expected = states.newFiles;
        expected.insert("Worker.db",
                        QCryptographicHash::hash(QByteArray(8192, 'x'), QCryptographicHash::Sha1));

        QCOMPARE(f.dm->RecoverUnfinishedWork(), kFinished);
        QCOMPARE(Snapshot(states.database), expected);
        QCOMPARE(StagingFolders(states.database), QStringList());
    }

    void startUpPutsRightWhatKilledCopiesLeft_data()
    {
        QTest::addColumn<int>("stopAfter"); // 0: no restore was cut short
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("tablesAreNew");
        // Step 1 writes the markers, 2 to 9 move the old files out, 10 to 17 move the new ones in, and 18
        // commits once they have been opened and read.
        QTest::newRow("cut while the old tables move out") << 4 << kUndone << false;
        QTest::newRow("cut while the new tables move in") << 14 << kUndone << false;
        QTest::newRow("cut once it committed") << 18 << kFinished << true;
        QTest::newRow("nothing cut short") << 0 << QString() << false;
    }
    void startUpPutsRightWhatKilledCopiesLeft()
    {
        QFETCH(int, stopAfter);
        QFETCH(QString, told);
        QFETCH(bool, tablesAreNew);
        ProgramRun program;
        const QString database = program.folder.databasePath();
        const TwoStates states(database);
        if (stopAfter > 0)
            QCOMPARE(RestoreStoppedAfter(stopAfter, states.archive), Child::Stopped);
        // What killed copies leave: a restore's staging folder from before its swap, a backup's unfinished
        // archive. A finished archive and the user's own files stay.
        const QString backups = program.folder.path() + "backups/";
        QVERIFY(QDir().mkpath(database + ".restore-Qx81za/new"));
        QFile(database + ".restore-Qx81za/new/Call.db").open(QIODevice::WriteOnly);
        QFile(backups + "BrenwickDB 2026-12-13 05h10.zip.a1B2c3").open(QIODevice::WriteOnly);
        QFile(backups + "notes.zip.txt").open(QIODevice::WriteOnly);
        QFile(database + "notes.txt").open(QIODevice::WriteOnly);

        QStringList keys;
        QVERIFY(program.Run(
            [&]
            {
                keys = Keys(database);
                QVERIFY(dmlGlobals->DatabaseActive);
            }));

        QCOMPARE(program.dialogs.texts(), told.isEmpty() ? QStringList() : QStringList{told});
        if (!told.isEmpty())
            QCOMPARE(program.dialogs.shown.first().type, mtInformation);
        QCOMPARE(keys, tablesAreNew ? states.newKeys : states.oldKeys);
        QCOMPARE(StagingFolders(database), QStringList());
        QCOMPARE(QDir(backups).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"BrenwickDB 2026-12-13 05h00.zip", "notes.zip.txt"}));
        QVERIFY(QFile::exists(database + "notes.txt"));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], kStopArgument) == 0)
    {
        const int stopAfter = QByteArray(argv[2]).toInt();
        TdmlGlobals dm;
        dm.OnRestoreStep = [stopAfter](int step)
        {
            if (step == stopAfter)
                ::_exit(kStoppedCode);
        };
        try
        {
            dm.RestoreDatabase(UFiles::PathStr(QString::fromLocal8Bit(argv[3])), nullptr, nullptr);
        }
        catch (const Exception& e)
        {
            std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
            return 1;
        }
        return 0;
    }
    TestInterruptedRestore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_interruptedrestore.moc"
