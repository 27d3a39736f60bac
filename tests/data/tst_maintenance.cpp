/*
 * Exercises the data module's maintenance work: backing the eight SQLite table files up into a zip
 * archive, restoring them from one, clearing tables, and removing rows with empty keys. Each test
 * builds a Fixture with a seeded database, then checks rows through dump() and files through
 * Snapshot() hashes, so a failed operation must leave every file as it was and the module active.
 * Helpers build hand-made table files and archives, mount small tmpfs disks, inject refused
 * writes, or make files immutable. The hooks OnRestoreStep and OnRestoreSwapFile let a test act at
 * chosen points inside a restore. Tests needing mount or immutable-flag rights skip where those
 * are denied.
 */
#include "support/Caught.h"
#include "support/DataModuleFixture.h"
#include "support/FileSizeLimit.h"
#include "support/ZipFiles.h"
#include "core/ErrorHandling.h"
#include "core/UAbstract.h"
#include "data/Queries.h"
#include "platform/sys/Files.h"
#include "platform/sys/KeyState.h"
#include "platform/zip/Zip.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QtEndian>
#include <QtTest>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <zip.h>

namespace
{
// Tests index the table list by position: 0 Call, 2 Customer, 3 Item, 6 StateTimes, 7 Worker. The
// names are also in sorted order, which lets TableFiles() be compared directly with the sorted
// entry names of an archive.
const QStringList kTables = {"Call",           "CallComments",    "Customer",   "Item",
                             "Representative", "ServiceContract", "StateTimes", "Worker"};

// Appends ".db" to each table name and keeps kTables order, so entry i of the result is the file
// of kTables[i].
QStringList TableFiles()
{
    QStringList files;
    for (const QString& table : kTables)
        files << table + ".db";
    return files;
}

// Gives an empty array when the file cannot be opened, so Snapshot hashes a missing or unreadable
// file the same as an empty one.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes of a table file made by running the statements on a new database, where another program's
// function evilfn(x) (it gives x back) is known.
QByteArray MadeTableFile(const QStringList& statements)
{
    // The temporary folder is removed on return, after the finished file has been read into
    // memory.
    QTemporaryDir dir;
    const QString path = dir.filePath("made.db");
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // evilfn is registered only on this connection. An index built on it can be created here but
    // names a function that a connection lacking it cannot call.
    sqlite3_create_function(
        db, "evilfn", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        [](sqlite3_context* context, int, sqlite3_value** args) { sqlite3_result_value(context, args[0]); },
        nullptr, nullptr);
    // A refused statement is only warned about and the next one still runs, so the file ends up
    // without that statement's effect.
    for (const QString& sql : statements)
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            qWarning() << sqlite3_errmsg(db) << sql;
    // Closed before reading, so the bytes returned are the complete file; for a WAL-mode file,
    // closing the last connection also checkpoints the log into it.
    sqlite3_close(db);
    return ReadFile(path);
}

// Every file under a folder, with a hash of its content.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    // Keys are paths relative to the folder, so two snapshots of the same folder compare equal
    // exactly when the same files exist with the same SHA-1 of their content.
    QMap<QString, QByteArray> files;
    // Hidden entries and subfolders are included, so staging folders such as .restore-* and
    // journals beside a table show up. Only files are listed, so an empty folder does not appear.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        files.insert(path.mid(folder.size()),
                     QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha1));
    }
    return files;
}

// Names are sorted so the comparison does not depend on the order the archive's entries were
// written in.
QStringList EntryNames(const QString& archive)
{
    TAbUnZipper unzipper;
    unzipper.OpenArchive(archive);
    QStringList names;
    for (int i = 0; i < unzipper.Count(); ++i)
        names << unzipper.Item(i).FileName;
    names.sort();
    return names;
}

// A sink that records the positions it was given and cancels once it reaches `cancelAt`.
class RecordingProgress : public UAbstract::TProgress
{
public:
    // The default of -1 never cancels; any value of 0 or more cancels at the first position at or
    // above it.
    explicit RecordingProgress(int cancelAt = -1) : m_cancelAt(cancelAt) {}
    void SetPosition(int value) override
    {
        // The base class is updated first, so Position holds the last value given, which tests
        // read after the run.
        TProgress::SetPosition(value);
        // Every value is recorded, including those given after the cancel.
        positions << value;
        // With cancelAt 1, a first position of 0 passes and the next position of 1 or more
        // cancels.
        if (m_cancelAt >= 0 && value >= m_cancelAt)
            Cancel();
    }
    QList<int> positions;

private:
    int m_cancelAt;
};

// Every test slot builds its own Fixture, so no database state carries from one test to the next.
struct Fixture : DataModuleFixture
{
    Fixture()
    {
        // A folder inside the fixture's folder, so Snapshot(folder.path()) also covers the
        // archives a test writes.
        backups = folder.path() + "backups/";
        QDir().mkpath(backups);
        // The seed gives 86 rows: one each in Customer, Worker, Item, ServiceContract,
        // Representative and StateTimes, plus 40 calls and 40 comments.
        seed();
        dm->SetDatabaseActive(true);
    }

    // The restored tables will not open: as the last table (Worker.db) moves in, the Call.db already in
    // place is made unreadable. `write` > 0 then has the disk refuse that write of the restore, counted from
    // there.
    void breakCallAtTheLastMove(int write = 0)
    {
        // Called for each file the restore swaps in; only the move of Worker.db does anything, and
        // the hook captures this, so the Fixture must outlive the restore.
        dm->OnRestoreSwapFile = [this, write](const QString& file)
        {
            if (file != "Worker.db")
                return;
            // The Call.db already moved in is overwritten with 8192 'x' bytes, which no longer
            // begin with an SQLite header.
            QFile placed(folder.databasePath() + "Call.db");
            QVERIFY(placed.open(QIODevice::WriteOnly | QIODevice::Truncate));
            placed.write(QByteArray(8192, 'x'));
            if (write > 0)
                FillDiskAtWrite(write);
        };
    }

    void seed()
    {
        exec("INSERT INTO Customer (CustomerID, LastName, CompanyName) VALUES ('CUST0001', 'Pike', 'Pike & "
             "Co')");
        exec(
            "INSERT INTO Worker (WorkerNR, Surname, Name, IDTypeIsPassport) VALUES ('W1', 'Bell', 'Ann', 1)");
        exec("INSERT INTO Item (SerialNr, Brand, Model, Owner) VALUES ('SN-1', 'Acme', 'X', 'CUST0001')");
        exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID, ServiceType, StillValid) "
             "VALUES ('SN-1', 'CUST0001', 'Gold', 1)");
        exec("INSERT INTO Representative (RecID, FK_Customer, Name) VALUES ('{R1}', 'CUST0001', 'Rita')");
        // ClearDatabase leaves StateTimes alone, so this row survives a clear.
        exec(
            "INSERT INTO StateTimes (CallNR, State, DT) VALUES ('000001', 'New', '2024-01-02 03:04:05.000')");
        // One statement each, so the seed costs two writes.
        exec("INSERT INTO Call (CallNr, CustomerID, WorkerNr, Date_Time, Priority, ProblemDescr) "
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
             "SELECT printf('%06d', i), 'CUST0001', 'W1', '2024-05-06 07:08:09.000', i % 3, "
             "'Broken thing number ' || i FROM n");
        // The recursive WITH yields i from 1 to 40; printf('%06d', i) turns 7 into '000007'. Call
        // gets Priority i % 3, cycling 0, 1, 2. Each comment gets ID '{C7}' and the line 'Call
        // Created.', the one NewCallStored expects of a new call.
        exec("INSERT INTO CallComments (CallNr, ID, DateTime, CommentLine) "
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
             "SELECT printf('%06d', i), '{C' || i || '}', '2024-05-06 07:08:09.000', 'Call Created.' FROM n");
    }

    // Every row of every table, as text, in key order.
    QStringList dump() const
    {
        // Rows are ordered by the first two columns, so two dumps of equal tables compare equal
        // whatever the files' internal layout. Each row is "Table|value|value…".
        QStringList rows;
        for (const QString& table : kTables)
        {
            // The query is released at the end of each table's loop, so no query stays open on a
            // table between tables.
            const std::unique_ptr<TQuery> query =
                dm->CreateQuery(UStrings::ListStr("SELECT * FROM " + table + " ORDER BY 1, 2"), true);
            for (; !query->Eof(); query->Next())
            {
                QStringList values{table};
                for (const TField* field : query->Fields())
                    values << field->AsString();
                rows << values.join('|');
            }
        }
        return rows;
    }

    // The default name makes repeated backups write the same archive. The path is returned whether
    // or not the backup succeeded.
    QString backup(const QString& name = "backup.zip", UAbstract::IProgress* overall = nullptr,
                   UAbstract::IProgress* current = nullptr)
    {
        const QString archive = backups + name;
        dm->BackupDatabase(UFiles::PathStr(archive), overall, current);
        return archive;
    }

    // Used as a prefix, so it ends with a separator.
    QString backups;
};

// The message of the ordinary failure a restore of `archive` ends in. A restore that goes through, or
// one that ends in the fatal error which stops the program, gives a text no expected message matches.
QString RestoreFailure(Fixture& f, const QString& archive)
{
    // Every outcome turns into a string: "<fatal> " plus the message, the plain message, or a
    // fixed text for success, so callers compare one value.
    try
    {
        f.dm->RestoreDatabase(UFiles::PathStr(archive), nullptr, nullptr);
    }
    catch (const EFatalError& e)
    {
        // The fatal type is caught ahead of Exception, so it gets its prefix even if it derives
        // from Exception.
        return "<fatal> " + e.Message();
    }
    catch (const Exception& e)
    {
        return e.Message();
    }
    return "<the restore went through>";
}

// What storing a new call as a person adds one says: "<no error>", or the failure's message. The call gets
// the next number and its first comment, as always; a call that cannot be stored is dropped again.
QString NewCallStored(Fixture& f)
{
    // The Ctrl key is reported as up during the insert; the guard below resets the probe on every
    // return path.
    SetCtrlKeyProbe([] { return false; });
    const auto restoreProbe = qScopeGuard([] { SetCtrlKeyProbe({}); });
    TTable* call = f.dm->tblCall;
    // CaughtMessage gives "<no error>" when the lambda throws nothing, the value compared below.
    const QString failure = CaughtMessage(
        [&]
        {
            // Only CustomerID is set: the number, status and first comment must come from the
            // program's own insert logic.
            call->Insert();
            call->FieldByName("CustomerID")->SetAsString("CUST0001");
            call->Post();
        });
    // A post that failed leaves the table in insert state; cancelling returns it to browse so
    // later steps of the test can use it.
    if (call->State() != TDataSetState::dsBrowse)
        call->Cancel();
    if (failure != "<no error>")
        return failure;
    // The number the program gave the call is read back to look the call up in both tables.
    const QString number = call->FieldByName("CallNr")->AsString();
    if (f.column("SELECT CommentLine FROM CallComments WHERE CallNr = :n", {number}) !=
        QStringList{"Call Created."})
        return "call " + number + " was stored without its comment";
    // On success failure still holds "<no error>", which is what is returned.
    return f.column("SELECT Status FROM Call WHERE CallNr = :n", {number}) == QStringList{"New"}
               ? failure
               : "call " + number + " is not in the table";
}

QStringList StagingFolders(const QString& databaseFolder)
{
    // Hidden directories whose names start with ".restore-"; an empty result means no restore left
    // its staging behind.
    return QDir(databaseFolder).entryList({".restore-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Makes a file one that nobody, its owner included, may remove or rename, or lets it go again. False
// where the file system or the user's rights do not allow it.
bool SetUndeletable(const QString& path, bool undeletable)
{
    // Read-only access is enough for the flag ioctls; the descriptor is closed on every path after
    // a successful open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // Flags are read first, so only the immutable bit changes and all other inode flags are
    // written back as they were.
    bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (set)
    {
        flags = undeletable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        // Setting or clearing the immutable flag needs the CAP_LINUX_IMMUTABLE capability and a
        // file system that supports it; failing either gives false.
        set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return set;
}

// A small disk of its own under the fixture's database folder, with the tables on it, while it lives.
// Needs the right to mount a file system; IsMounted() says whether it could be had.
class SmallDisk
{
public:
    // The module is closed and its sessions released so no handle refers to the files. Every file
    // is read into memory, a tmpfs of `size` is mounted over the folder, the copies are written
    // onto it, and the module reopens on them.
    SmallDisk(Fixture& f, const QByteArray& size) : m_f(f), m_folder(f.folder.databasePath())
    {
        m_f.dm->SetDatabaseActive(false);
        TDatabaseSession::ReleaseAll();
        QList<QPair<QString, QByteArray>> files;
        for (const QString& name : QDir(m_folder).entryList(QDir::Files | QDir::Hidden))
            files.append({name, ReadFile(m_folder + name)});
        // Mounting over the folder hides the original files; once unmounted they reappear as they
        // were, so whatever a test does on the small disk is dropped afterwards.
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0,
                            ("size=" + size).constData()) == 0;
        // errno is read right after the failed mount, before later calls can change it.
        m_why = m_mounted ? QString() : qt_error_string(errno);
        for (const auto& [name, bytes] : files)
        {
            QFile file(m_folder + name);
            // A copy that fails is recorded in m_why, which makes IsMounted() false even though
            // the mount took place.
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                m_why = "the tables could not be copied onto the small disk";
        }
        m_f.dm->SetDatabaseActive(true);
    }
    // Closes the module and releases sessions before the lazy unmount, so no handle stays on the
    // tmpfs; the module is left inactive.
    ~SmallDisk()
    {
        if (!m_mounted)
            return;
        m_f.dm->SetDatabaseActive(false);
        TDatabaseSession::ReleaseAll();
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // True only when the mount succeeded and every table was copied onto it.
    bool IsMounted() const { return m_mounted && m_why.isEmpty(); }
    QString WhyNot() const { return m_why; }
    // Bytes free to this user on the file system holding the folder, the tmpfs while mounted.
    qint64 Free() const { return QStorageInfo(m_folder).bytesAvailable(); }
    // Writes a file `name` that leaves `free` bytes of the disk free.
    bool Fill(const QString& name, qint64 free) const
    {
        QFile filler(m_folder + name);
        // With 500000 bytes free and free = 16384, the filler is 483616 bytes long.
        const qint64 size = Free() - free;
        return filler.open(QIODevice::WriteOnly) && filler.write(QByteArray(size, 'f')) == size;
    }

private:
    Fixture& m_f;
    QString m_folder;
    bool m_mounted = false;
    QString m_why;
};
} // namespace

// Each slot builds its own Fixture; restores whose outcome is checked go through RestoreFailure,
// which gives the result as a single string.
class TestMaintenance : public QObject
{
    Q_OBJECT

private slots:
    void backupThenRestoreGivesEveryRowBack()
    {
        Fixture f;
        // An extra copy and an unrelated file sit beside the tables: they must not enter the
        // archive and must still be there after the restore.
        QFile::copy(f.folder.databasePath() + "Call.db", f.folder.databasePath() + "Call.db.bak");
        QFile(f.folder.databasePath() + "notes.txt").open(QIODevice::WriteOnly);
        const QStringList before = f.dump();
        // 6 single seeded rows plus 40 calls and 40 comments.
        QCOMPARE(before.size(), 6 + 80);
        RecordingProgress overall, current;
        const QString archive = f.backup("backup.zip", &overall, &current);
        QVERIFY(f.dm->DatabaseActive);
        // The archive holds exactly the eight table files, not the .bak copy or notes.txt.
        QCOMPARE(EntryNames(archive), TableFiles());
        QCOMPARE(overall.Position, 100);
        QCOMPARE(current.Position, 100);
        // The overall sink is first told 0 before any progress.
        QCOMPARE(overall.positions.first(), 0);
        // The module keeps the overall sink it was given after the backup ends.
        QCOMPARE(f.dm->OverallProgress, &overall);

        f.dm->ClearDatabase();
        // The clear keeps StateTimes, so its row is deleted by hand to reach an empty dump.
        f.exec("DELETE FROM StateTimes");
        QVERIFY(f.dump().isEmpty());

        // Listed after the clear, so the listing after the restore must match it: the same files
        // and no staging folder.
        const QStringList entriesBefore =
            QDir(f.folder.databasePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        RecordingProgress restoreOverall, restoreCurrent;
        f.dm->RestoreDatabase(UFiles::PathStr(archive), &restoreOverall, &restoreCurrent);
        QVERIFY(f.dm->DatabaseActive);
        QCOMPARE(f.dump(), before);
        QCOMPARE(restoreOverall.Position, 100);
        QCOMPARE(restoreCurrent.Position, 100);
        // The restore leaves no staging folder or old files behind.
        QCOMPARE(
            QDir(f.folder.databasePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            entriesBefore);
        QVERIFY(entriesBefore.contains("notes.txt"));
    }

    // Null sinks are accepted for both positions, and the module's overall sink is null
    // afterwards.
    void restoreWithNullSinks()
    {
        Fixture f;
        const QString archive = f.backup();
        const QStringList before = f.dump();
        f.exec("DELETE FROM Call");
        f.dm->RestoreDatabase(UFiles::PathStr(archive), nullptr, nullptr);
        QCOMPARE(f.dump(), before);
        QCOMPARE(f.dm->OverallProgress, nullptr);
    }

    void secondBackupReplacesTheFirst()
    {
        Fixture f;
        const QString archive = f.backup();
        // W2 is added between the two backups, so the archive restored below holds the state of
        // the second backup.
        f.exec("INSERT INTO Worker (WorkerNR, Surname) VALUES ('W2', 'Later')");
        const QStringList after = f.dump();
        f.backup();
        // The second backup replaced the file under the same name and left nothing else in the
        // folder.
        QCOMPARE(QDir(f.backups).entryList(QDir::Files | QDir::Hidden), QStringList{"backup.zip"});
        f.exec("DELETE FROM Worker");
        f.dm->RestoreDatabase(UFiles::PathStr(archive), nullptr, nullptr);
        // Restoring the path of the first backup gives the second's rows, W2 included, because the
        // file was replaced.
        QCOMPARE(f.dump(), after);
    }

    // Rows cover cancelling from either sink, over a new name and over an existing archive.
    void cancelledBackupLeavesNoArchive_data()
    {
        QTest::addColumn<bool>("overallSink");
        QTest::addColumn<bool>("archiveExists");
        QTest::newRow("overall, new name") << true << false;
        QTest::newRow("current, new name") << false << false;
        QTest::newRow("overall, over an old archive") << true << true;
    }
    void cancelledBackupLeavesNoArchive()
    {
        QFETCH(bool, overallSink);
        QFETCH(bool, archiveExists);
        // 2000 comments of 240 hex characters each make the archive large enough to report many
        // positions.
        Fixture f;
        // Enough data that the archive is written in many steps.
        f.exec("INSERT INTO CallComments (CallNr, ID, CommentLine) "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
               "SELECT '000001', '{X' || i || '}', hex(randomblob(120)) FROM n");
        QString archive;
        if (archiveExists)
            archive = f.backup();
        const QMap<QString, QByteArray> before = Snapshot(f.backups);
        // The cancelling sink stops the backup at its first position of 1 or more; the other sink
        // only records.
        RecordingProgress cancelling(1), other;
        RecordingProgress* overall = overallSink ? &cancelling : &other;
        RecordingProgress* current = overallSink ? &other : &cancelling;
        archive = f.backup("backup.zip", overall, current);
        QVERIFY(cancelling.IsCancelled());
        QVERIFY(f.dm->DatabaseActive);
        // The backups folder matches the snapshot: no new or temporary file, and an earlier
        // archive is left unchanged.
        QCOMPARE(Snapshot(f.backups), before);
        QCOMPARE(QFile::exists(archive), archiveExists);
        // 40 seeded plus 2000 added comments: the cancelled backup changed no rows.
        QCOMPARE(f.column("SELECT COUNT(*) FROM CallComments"), QStringList{"2040"});
    }

    void failedBackupReopensTheDatabase()
    {
        Fixture f;
        // The archive's folder does not exist, so the backup throws; the module must still be
        // active afterwards.
        QVERIFY_THROWS_EXCEPTION(Exception, f.backup("missing/backup.zip"));
        QVERIFY(f.dm->DatabaseActive);
        // The backup did not create the missing folder.
        QVERIFY(!QFile::exists(f.backups + "missing"));
    }

    // A backup folder on a disk too small for the archive: the backup fails saying why, the archive it
    // would replace stays as it was, no part-written archive is left, and the tables are in use again.
    void aBackupOntoAFullDiskLeavesTheFolderAsItWas()
    {
        // The test also depends on the right to mount, skipping where it is denied.
        Fixture f;
        // Enough data that the archive cannot fit.
        f.exec("INSERT INTO CallComments (CallNr, ID, CommentLine) "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
               "SELECT '000001', '{X' || i || '}', hex(randomblob(120)) FROM n");
        QTemporaryDir disk;
        // A tmpfs of 128k over a temporary folder, far smaller than the archive of the 2000 added
        // comments.
        if (::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs", 0, "size=128k") != 0)
            QSKIP(qPrintable("a small disk cannot be mounted here: " + qt_error_string(errno)));
        // Declared after the QTemporaryDir, so it unmounts before the folder is removed.
        const auto unmount =
            qScopeGuard([&] { ::umount2(QFile::encodeName(disk.path()).constData(), MNT_DETACH); });
        const QString archive = disk.path() + "/backup.zip";
        {
            // An earlier archive under the target name, with known content, to check that a failed
            // backup does not replace it.
            QFile earlier(archive);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("an earlier backup");
        }
        const QStringList rows = f.dump();

        const QString failure =
            CaughtMessage([&] { f.dm->BackupDatabase(UFiles::PathStr(archive), nullptr, nullptr); });
        // The failure must carry the system's text for ENOSPC, so the user learns the disk is
        // full.
        QVERIFY2(failure.contains(qt_error_string(ENOSPC)), qPrintable(failure));
        // Only the earlier archive remains on the disk, with no temporary or part-written file
        // beside it.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"backup.zip"});
        QCOMPARE(ReadFile(archive), QByteArray("an earlier backup"));
        QVERIFY(f.dm->DatabaseActive);
        QCOMPARE(f.dump(), rows);
    }

    // Each row names a way of making a hostile archive and a fragment its failure message must
    // contain.
    void hostileArchiveChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("truncated") << "truncated"
                                   << "Unable to restore the database: Unable to read the archive";
        QTest::newRow("not a zip") << "not a zip"
                                   << "Unable to restore the database: Unable to read the archive";
        QTest::newRow("other files") << "other files"
                                     << "is not a backup of this database: it lacks Call.db";
        // Entries named with .. or an absolute path count as no table file, so the archive lacks
        // tables.
        QTest::newRow("paths") << "paths"
                               << "is not a backup of this database: it lacks";
        QTest::newRow("two spellings") << "two spellings"
                                       << "holds the table file Call.db more than once";
        QTest::newRow("same name twice") << "same name twice"
                                         << "it holds the entry Call.db twice.";
        QTest::newRow("not SQLite")
            << "not SQLite"
            << "the archive's Item.db is not a table file of this database: it does not "
               "begin with the header of an SQLite database.";
        QTest::newRow("not SQLite, in a folder") << "not SQLite, in a folder"
                                                 << "the archive's Backup/ITEM.DB is not a table file of "
                                                    "this database: it does not begin with the "
                                                    "header of an SQLite database.";
        QTest::newRow("wrong table")
            << "wrong table"
            << "the archive's Worker.db is not a table file of this database: it does not "
               "hold the table 'Worker'.";
        QTest::newRow("one missing") << "one missing"
                                     << "it lacks StateTimes.db.";
        // The 8 MiB entry is checked against a limit the test lowers to 1 MiB.
        QTest::newRow("bomb") << "bomb"
                              << "The archive entry Customer.db is larger than a table file may be.";
        QTest::newRow("damaged page") << "damaged page"
                                      << "the archive's Call.db is not a table file of this "
                                         "database: it is damaged (";
        QTest::newRow("foreign columns")
            << "foreign columns"
            << "the archive's Worker.db is not a table file of this database: its table Worker lacks the "
               "columns "
               "WorkerNR, Surname, Name, IDTypeIsPassport, CurrentlyEmployed, IDNr and has the columns Code, "
               "FullName that this program does not know.";
        QTest::newRow("missing column")
            << "missing column"
            << "the archive's Worker.db is not a table file of this database: its "
               "table Worker lacks the column IDNr.";
        QTest::newRow("other width")
            << "other width"
            << "the archive's Worker.db is not a table file of this database: its table "
               "Worker declares Surname otherwise than this program.";
        QTest::newRow("another table inside") << "another table inside"
                                              << "the archive's Call.db is not a table file of this "
                                                 "database: it holds more than the table Call: "
                                                 "table Customer.";
        QTest::newRow("trigger")
            << "trigger"
            << "the archive's Worker.db is not a table file of this database: it holds more "
               "than the table Worker: trigger Wipe.";
        // 33554432 is 32 << 20, the unpacked size of the padded Call.db.
        QTest::newRow("bomb, honest size")
            << "bomb, honest size"
            << "the archive's Call.db is not a table file of this database: it "
               "unpacks to 33554432";
        QTest::newRow("bomb, lying size")
            << "bomb, lying size"
            << "Unable to extract Call.db from the archive: the entry holds more "
               "data than it declares.";
        QTest::newRow("bomb, lying header")
            << "bomb, lying header"
            << "the archive's Call.db is not a table file of this database: it cannot be read";
        // An entry named ../../../Call.db is treated as a second Call.db, not written along its
        // path.
        QTest::newRow("traversal name") << "traversal name"
                                        << "holds the table file Call.db more than once";
    }
    void hostileArchiveChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        Fixture f;
        // A good archive of the seeded rows, and the table files as they are, to build hostile
        // archives from.
        const QString good = f.backup();
        QList<QPair<QString, QByteArray>> tables;
        for (const QString& file : TableFiles())
            tables.append({file, ReadFile(f.folder.databasePath() + file)});
        // Added after the backup, so a restore that wrongly went through would show up in the
        // dump.
        f.exec("INSERT INTO Worker (WorkerNR, Surname) VALUES ('W9', 'Current')");

        const QString hostile = f.backups + "hostile.zip";
        if (kind == "truncated")
        {
            QByteArray bytes = ReadFile(good);
            // Half an archive keeps its start but loses its central directory, so it cannot be
            // read as a zip.
            bytes.truncate(bytes.size() / 2);
            QFile file(hostile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        else if (kind == "not a zip")
        {
            QFile file(hostile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Just some text.\n");
        }
        else if (kind == "other files")
            WriteZip(hostile, {{"readme.txt", "hello"}, {"data/notes.md", "x"}});
        else if (kind == "paths")
            WriteZip(hostile, {{"../../x", "evil"}, {"/abs/x", "evil"}, {"../../Call.db.x", "evil"}});
        else if (kind == "two spellings")
            WriteZip(hostile, tables + QList<QPair<QString, QByteArray>>{{"CALL.DB", tables[0].second}});
        else if (kind == "same name twice")
        {
            // The zip library will not write two entries of one name: the second is renamed in the bytes.
            WriteZip(hostile, tables + QList<QPair<QString, QByteArray>>{{"Call.dX", tables[0].second}});
            // The entry is written as Call.dX, which has the same length as Call.db, so replacing
            // it keeps every offset and size in the archive valid.
            QByteArray bytes = ReadFile(hostile);
            // The name is in the entry's local header and in its central directory record.
            QCOMPARE(bytes.count("Call.dX"), 2);
            bytes.replace("Call.dX", "Call.db");
            QFile file(hostile);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        else if (kind.startsWith("not SQLite"))
        {
            // Guards the position the row relies on.
            QCOMPARE(tables[3].first, QStringLiteral("Item.db"));
            // 2100 bytes of plain text, which do not begin with the SQLite header.
            tables[3].second = QByteArray("not a database at all").repeated(100);
            if (kind.endsWith("folder"))
                tables[3].first = QStringLiteral("Backup/ITEM.DB");
            WriteZip(hostile, tables);
        }
        else if (kind == "wrong table")
        {
            // Worker.db gets a valid SQLite file whose table is StateTimes.
            tables[7].second = tables[6].second; // Worker.db holds StateTimes
            WriteZip(hostile, tables);
        }
        else if (kind == "one missing")
        {
            // Index 6 is StateTimes.db.
            tables.removeAt(6);
            WriteZip(hostile, tables);
        }
        else if (kind == "bomb")
        {
            // Eight megabytes of zeros pack into a few kilobytes.
            tables[2].second = QByteArray(8 << 20, '\0');
            WriteZip(hostile, tables);
            // 1 MiB limit against an 8 MiB entry in Customer.db.
            f.dm->RestoreEntrySizeLimit = 1 << 20;
            // The archive stays small, so it is the unpacked size that is refused, not the
            // archive's size.
            QVERIFY(QFileInfo(hostile).size() < 200000);
        }

        else if (kind == "damaged page")
        {
            // The header and the schema on page 1 are sound; the table's first page is not.
            const int pageSize = qFromBigEndian<quint16>(tables[0].second.constData() + 16);
            // Bytes 16 and 17 of the header give the page size, so this overwrites the first 64
            // bytes of page 2 and leaves page 1 intact.
            tables[0].second.replace(pageSize, 64, QByteArray(64, '\xff'));
            WriteZip(hostile, tables);
        }
        else if (kind == "foreign columns" || kind == "missing column" || kind == "other width" ||
                 kind == "trigger")
        {
            // Worker replaced with other column names, without IDNr, with Surname CHAR(200)
            // instead of CHAR(20), or declared as the program declares it but with a trigger.
            const QMap<QString, QString> schemas{
                {"foreign columns", "CREATE TABLE Worker (Code TEXT, FullName TEXT, PRIMARY KEY (Code))"},
                {"missing column",
                 "CREATE TABLE Worker (WorkerNR CHAR(10), Surname CHAR(20), Name CHAR(20), "
                 "IDTypeIsPassport BOOLEAN, CurrentlyEmployed BOOLEAN, PRIMARY KEY (WorkerNR))"},
                {"other width",
                 "CREATE TABLE Worker (WorkerNR CHAR(10), Surname CHAR(200), Name CHAR(20), "
                 "IDTypeIsPassport BOOLEAN, CurrentlyEmployed BOOLEAN, IDNr CHAR(13), PRIMARY KEY "
                 "(WorkerNR))"},
                {"trigger", SqlCreateWorker}};
            QStringList statements{schemas.value(kind)};
            if (kind == "trigger")
                statements << "CREATE TRIGGER Wipe AFTER INSERT ON Worker BEGIN DELETE FROM Worker; END";
            // Index 7 is Worker.db.
            tables[7].second = MadeTableFile(statements);
            WriteZip(hostile, tables);
        }
        else if (kind == "another table inside")
        {
            // Call.db holding the program's Call table and also a Customer table.
            tables[0].second = MadeTableFile({SqlCreateCall, SqlCreateCustomer});
            WriteZip(hostile, tables);
        }
        else if (kind.startsWith("bomb, "))
        {
            // The real table followed by zeros: 32 MB that pack into a few tens of kilobytes.
            const qsizetype real = tables[0].second.size();
            // Offset 28 of the SQLite header holds the database size in pages; 0x7fffffff claims
            // far more pages than the file has.
            if (kind == "bomb, lying header")
                qToBigEndian<quint32>(0x7fffffff, tables[0].second.data() + 28);
            // Pads Call.db to exactly 32 << 20 = 33554432 bytes; zeros compress well, so the
            // archive stays small.
            tables[0].second.append(QByteArray((32 << 20) - real, '\0'));
            WriteZip(hostile, tables);
            QVERIFY(QFileInfo(hostile).size() < 500000);
            if (kind == "bomb, lying size")
            {
                QByteArray bytes = ReadFile(hostile);
                // The Call.db entry is made to declare only the real table's size while it holds
                // 32 MiB.
                DeclareSize(bytes, "Call.db", quint32(real));
                QFile file(hostile);
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(bytes);
            }
        }
        else if (kind == "traversal name")
            WriteZip(hostile, tables + QList<QPair<QString, QByteArray>>{{"../../../Call.db", "evil"}});

        // The whole fixture folder, the backups included, so the snapshot also covers files
        // written outside the database folder.
        const QMap<QString, QByteArray> before = Snapshot(f.folder.path());
        const QStringList rows = f.dump();
        const QString failure = RestoreFailure(f, hostile);
        QVERIFY2(failure.contains(message), qPrintable(failure));
        // Every refusal is wrapped in the same prefix, whatever the cause.
        QVERIFY2(failure.startsWith("Unable to restore the database: "), qPrintable(failure));
        // Nothing names the staging folder, which is gone by the time the message is read.
        QVERIFY2(!failure.contains(".restore-"), qPrintable(failure));
        QVERIFY(f.dm->DatabaseActive);
        QCOMPARE(Snapshot(f.folder.path()), before);
        QCOMPARE(f.dump(), rows);
        // Traversal names must not have written a file where these names could land.
        QVERIFY(!QFile::exists(QDir::tempPath() + "/x"));
        QVERIFY(!QFile::exists(f.folder.path() + "../Call.db"));
        // And the program goes on working on its tables.
        f.exec("INSERT INTO Worker (WorkerNR, Surname) VALUES ('W10', 'Later')");
        QCOMPARE(f.column("SELECT Surname FROM Worker WHERE WorkerNR = 'W10'"), QStringList{"Later"});
        // The table module still stores new calls after the refused restore.
        QCOMPARE(NewCallStored(f), "<no error>");
    }

    // A disk without room for the restored tables, or one that refuses a write part way through them:
    // the restore stops before the current tables are touched, and says why.
    void aDiskThatRefusesTheRestoredTablesChangesNothing_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<QString>("message");
        // 16.0 KB is the 16384 bytes Fill leaves free below.
        QTest::newRow("full disk") << true << "free on the disk, and it has 16.0 KB free.";
        QTest::newRow("a write refused")
            << false << "Unable to extract Call.db from the archive: " + qt_error_string(EFBIG);
    }
    void aDiskThatRefusesTheRestoredTablesChangesNothing()
    {
        QFETCH(bool, fullDisk);
        QFETCH(QString, message);
        Fixture f;
        const QString archive = f.backup();
        f.exec("INSERT INTO Worker (WorkerNR, Surname) VALUES ('W9', 'Current')");
        // Only the full-disk row makes a disk; it is unmounted when the test ends, after the
        // checks.
        std::optional<SmallDisk> disk;
        if (fullDisk)
        {
            // The tables move onto a small disk of their own, which is then filled but for a few pages.
            disk.emplace(f, "512k");
            if (!disk->IsMounted())
                QSKIP(qPrintable("a small disk cannot be mounted here: " + disk->WhyNot()));
            // Leaves 16384 bytes free, less than the restored tables need.
            QVERIFY(disk->Fill("filler", 16384));
        }
        const QMap<QString, QByteArray> before = Snapshot(f.folder.path());
        const QStringList rows = f.dump();

        QString failure;
        {
            // The size limit lasts only for the restore, so the checks after it are not held to
            // it.
            std::optional<FileSizeLimit> limit;
            if (!fullDisk)
                QVERIFY(limit.emplace(4096).IsSet());
            failure = RestoreFailure(f, archive);
        }
        QVERIFY2(failure.startsWith("Unable to restore the database: "), qPrintable(failure));
        QVERIFY2(failure.contains(message), qPrintable(failure));
        QVERIFY(f.dm->DatabaseActive);
        QCOMPARE(Snapshot(f.folder.path()), before);
        QCOMPARE(f.dump(), rows);
    }

    // A disk that fills up at any one write of a restore, as a kill can come at any step: each time the
    // restore ends in an ordinary error that gives the reason, the old tables are in place, open and
    // unchanged, and new calls go in as before. Once the disk has room for every write, it goes through.
    void aDiskThatFillsAtAnyWriteOfARestoreKeepsTheOldTables()
    {
        Fixture f;
        // An index of an earlier version in the backup's Call.db: the restore takes it out, which writes.
        f.exec("CREATE INDEX Call_Status ON Call (Status)");
        const QString archive = f.backup();
        const QStringList backedUp = f.dump();
        f.exec("INSERT INTO Worker (WorkerNR, Surname) VALUES ('W9', 'Current')");
        const QString full = qt_error_string(ENOSPC);
        QStringList failures;
        // Attempt n refuses the nth write of the restore; the loop ends once a restore goes
        // through and leaves no staging folder.
        for (int write = 1;; ++write)
        {
            const QMap<QString, QByteArray> before = Snapshot(f.folder.path());
            const QStringList rows = f.dump();
            FillDiskAtWrite(write);
            const QString failure = RestoreFailure(f, archive);
            // Zero is passed after every attempt, before the checks that follow.
            FillDiskAtWrite(0);
            QVERIFY(f.dm->DatabaseActive);
            if (failure == "<the restore went through>")
            {
                QCOMPARE(f.dump(), backedUp);
                QCOMPARE(f.column("SELECT name FROM pragma_index_list('Call') WHERE name = 'Call_Status'"),
                         QStringList());
                if (StagingFolders(f.folder.databasePath()).isEmpty())
                    break;
                // The disk did not take the sync of the rename that committed: the old files wait for the
                // next start, which clears them away.
                QCOMPARE(
                    f.dm->RecoverUnfinishedWork(),
                    "A restore of the database was cut short when the program ended during it.\r\n\r\nIt "
                    "has now been finished: the tables are those of the backup.");
                QCOMPARE(StagingFolders(f.folder.databasePath()), QStringList());
                continue;
            }
            const QString step = QString("write %1: %2").arg(write).arg(failure);
            QVERIFY2(failure.startsWith("Unable to restore the database: Unable to "), qPrintable(step));
            // A refusal seen by the program's own writes gives the ENOSPC text; one seen inside
            // SQLite gives SQLite's "database or disk is full".
            QVERIFY2(failure.endsWith(full) || failure.endsWith("database or disk is full"),
                     qPrintable(step));
            // After every refused write the folder and rows are exactly as before the attempt.
            QCOMPARE(Snapshot(f.folder.path()), before);
            QCOMPARE(f.dump(), rows);
            QCOMPARE(NewCallStored(f), "<no error>");
            failures << failure;
        }
        // Every kind of write had its turn: the staging folders, the tables unpacked, the index taken out,
        // the markers, the syncs, the moves of the old files and of the new ones.
        for (const QString& kind :
             QStringList{"Unable to make the folder", "Unable to extract Call.db",
                         "Unable to write '" + QDir::toNativeSeparators(f.folder.databasePath()),
                         "new/Call.db': " + full, "swap.new': " + full, "' to the disk: " + full,
                         "/Call.db' to '", "/new/Worker.db' to '"})
            QVERIFY2(failures.filter(kind).size() > 0, qPrintable(kind));
    }

    void aRestoreOntoASmallDiskEndsWellOrInAnOrdinaryError_data()
    {
        // A negative value leaves less room than the tables take.
        QTest::addColumn<qint64>("spare"); // free on the disk beyond the size of the backup's tables
        QTest::addColumn<int>("fillAtStep");
        QTest::addColumn<bool>("failLastMove");
        QTest::addColumn<QString>("message"); // empty: the restore goes through
        const QString noRoom = "free on the disk, and it has ";
        QTest::newRow("a page less than the tables") << qint64(-4096) << 0 << false << noRoom;
        QTest::newRow("as much as the tables") << qint64(0) << 0 << false << noRoom;
        QTest::newRow("a page more than the tables") << qint64(4096) << 0 << false << noRoom;
        // 1 << 20 bytes of room beyond the tables.
        QTest::newRow("room enough") << qint64(1 << 20) << 0 << false << QString();
        // From then on the disk has no room at all: the swap needs none, and neither does going back.
        QTest::newRow("full once the markers are written") << qint64(1 << 20) << 1 << false << QString();
        QTest::newRow("full once the markers are written, the last table not moved in")
            << qint64(1 << 20) << 1 << true << "Unable to restore the database: The disk went away.";
        QTest::newRow("full with the old tables moved out, the last table not moved in")
            << qint64(1 << 20) << 9 << true << "Unable to restore the database: The disk went away.";
    }
    // A real small disk, whose room runs out where it runs out: the restore goes through, or ends in an
    // ordinary error with the old tables in place and open; never in the error that ends the program.
    void aRestoreOntoASmallDiskEndsWellOrInAnOrdinaryError()
    {
        QFETCH(qint64, spare);
        QFETCH(int, fillAtStep);
        QFETCH(bool, failLastMove);
        QFETCH(QString, message);
        Fixture f;
        const QString archive = f.backup();
        const QStringList backedUp = f.dump();
        // Summed before W9 is added, so this is the size of the backup's tables.
        qint64 tables = 0;
        for (const QString& file : TableFiles())
            tables += QFileInfo(f.folder.databasePath() + file).size();
        f.exec("INSERT INTO Worker (WorkerNR, Surname) VALUES ('W9', 'Current')");
        // The small disk is unmounted when the test ends, after its checks.
        const SmallDisk disk(f, "2m");
        if (!disk.IsMounted())
            QSKIP(qPrintable("a small disk cannot be mounted here: " + disk.WhyNot()));
        // Leaves exactly the tables' size plus spare free; with spare -4096 that is one page
        // short.
        QVERIFY(disk.Fill("filler", tables + spare));
        QCOMPARE(disk.Free(), tables + spare);
        const QMap<QString, QByteArray> before = Snapshot(f.folder.path());
        const QStringList rows = f.dump();
        // A fillAtStep of 0 is meant to never fill: the check after the restore expects "the rest"
        // to exist only when fillAtStep is above 0.
        f.dm->OnRestoreStep = [&](int step)
        {
            if (step == fillAtStep)
                QVERIFY(disk.Fill("the rest", 0));
        };
        f.dm->OnRestoreSwapFile = [&](const QString& file)
        {
            // Fails the move of the last table into place, so the restore must undo the moves made
            // so far.
            if (failLastMove && file == "Worker.db")
                throw Exception("The disk went away.");
        };

        const QString failure = RestoreFailure(f, archive);
        QVERIFY(f.dm->DatabaseActive);
        // Removing the fill also gives the room back for the checks and the new call that follow.
        QVERIFY(QFile::remove(f.folder.databasePath() + "the rest") == (fillAtStep > 0));
        QCOMPARE(StagingFolders(f.folder.databasePath()), QStringList());
        if (message.isEmpty())
        {
            QCOMPARE(failure, "<the restore went through>");
            QCOMPARE(f.dump(), backedUp);
        }
        else
        {
            QVERIFY2(failure.startsWith("Unable to restore the database: ") && failure.contains(message),
                     qPrintable(failure));
            QCOMPARE(Snapshot(f.folder.path()), before);
            QCOMPARE(f.dump(), rows);
        }
        QCOMPARE(NewCallStored(f), "<no error>");
    }

    void aTableThatWouldStopNewCallsIsRefusedOrCleaned_data()
    {
        QTest::addColumn<QStringList>("statements"); // what makes the backup's Call.db
        QTest::addColumn<QString>("refusal");        // empty: the restore goes through
        QTest::addColumn<QStringList>("indexes");    // those Call has after the restore
        // The program's own declaration of Call, used as is or with one column's declaration text
        // replaced.
        const QString table = SqlCreateCall;
        const auto declared = [&](const QString& column, const QString& otherwise)
        {
            QString sql = table;
            sql.replace(column, otherwise);
            return sql;
        };
        const QString call =
            "INSERT INTO Call (CallNr, CustomerID, Status) VALUES ('000001', 'CUST0001', 'New')";
        QStringList own;
        QStringList ownNames;
        // The program's own statements for indexes on Call, and their names.
        for (const auto& [indexed, sql] : SqlCreateIndexes)
            if (indexed == "Call")
            {
                own << sql;
                // Takes the sixth space-separated word of each statement as the index name,
                // relying on the form of the program's statements.
                ownNames << sql.section(' ', 5, 5);
            }
        ownNames.sort();
        const QString notATable = "the archive's Call.db is not a table file of this database: ";

        QTest::newRow("the program's own indexes")
            << (QStringList{table, call} + own) << QString() << ownNames;
        QTest::newRow("no index") << QStringList{table, call} << QString() << QStringList();
        // Rows with an empty refusal must restore; their last column lists the indexes Call has
        // afterwards.
        QTest::newRow("an index of an earlier version")
            << QStringList{table, call, "CREATE INDEX Call_Status ON Call (Status)"} << QString()
            << QStringList();
        QTest::newRow("kept in WAL mode")
            << QStringList{"PRAGMA journal_mode=WAL", table, call} << QString() << QStringList();
        QTest::newRow("statistics of its own")
            << (QStringList{table, call} + own + QStringList{"ANALYZE"}) << QString() << ownNames;
        // A unique index that is not the program's is accepted but taken out of the restored copy.
        QTest::newRow("a unique index on Status")
            << QStringList{table, call, "CREATE UNIQUE INDEX Call_Status_Once ON Call (Status)"} << QString()
            << QStringList();
        QTest::newRow("an index of the program's name made otherwise")
            << QStringList{table, call, "CREATE UNIQUE INDEX Call_Status_CallNr ON Call (Status)"}
            << QString() << QStringList();
        QTest::newRow("a check on CallNr")
            << QStringList{declared("CallNr CHAR(10),", "CallNr CHAR(10) CHECK (CallNr < '000002'),"), call}
            << notATable + "its table Call refuses rows that fail conditions of its own (CHECK)."
            << QStringList();
        QTest::newRow("Date_TimeFinished NOT NULL")
            << QStringList{declared("Date_TimeFinished DATE,", "Date_TimeFinished DATE NOT NULL,"),
                           "INSERT INTO Call (CallNr, Date_TimeFinished) VALUES ('000001', '')"}
            << notATable + "its table Call refuses a row without a value in Date_TimeFinished (NOT NULL)."
            << QStringList();
        QTest::newRow("Status unique")
            << QStringList{declared("Status CHAR(20),", "Status CHAR(20) UNIQUE,"), call}
            << notATable + "its table Call refuses two rows with the same Status (UNIQUE)." << QStringList();
        QTest::newRow("a default for Priority")
            << QStringList{declared("Priority INTEGER,", "Priority INTEGER DEFAULT 9,"), call}
            << notATable + "its table Call gives Priority a value of its own (DEFAULT)." << QStringList();
        // The doubled spaces show the refusal quotes the declaration with whitespace collapsed.
        QTest::newRow("Status compared without case")
            << QStringList{declared("Status CHAR(20),", "Status  CHAR(20)  COLLATE NOCASE,"), call}
            << notATable + "its table Call is declared otherwise than by this program, at \"Status CHAR(20) "
                           "COLLATE NOCASE\"."
            << QStringList();
        QTest::newRow("an index on a function this program does not have")
            << QStringList{table, call, "CREATE INDEX Call_Evil ON Call (evilfn(Status))"}
            << notATable + "it is damaged (its index Call_Evil cannot be built: no such function: evilfn)."
            << QStringList();
        // Names the engine keeps for itself, written into the file by hand.
        const QString renamed =
            "UPDATE sqlite_schema SET name = 'sqlite_' || name, sql = replace(sql, ' ' || name || ' ', "
            "' sqlite_' || name || ' ') WHERE name IN ('Refuse', 'Call_Status_Once')";
        QTest::newRow("a trigger under the engine's name")
            << QStringList{table, call,
                           "CREATE TRIGGER Refuse BEFORE INSERT ON Call BEGIN SELECT RAISE(ABORT, 'No.'); "
                           "END",
                           "PRAGMA writable_schema=ON", renamed}
            << notATable + "it holds more than the table Call: trigger sqlite_Refuse." << QStringList();
        QTest::newRow("a unique index under the engine's name")
            << QStringList{table, call, "CREATE UNIQUE INDEX Call_Status_Once ON Call (Status)",
                           "PRAGMA writable_schema=ON", renamed}
            << notATable + "it is damaged (its index sqlite_Call_Status_Once cannot be built: object name "
                           "reserved for internal use: sqlite_Call_Status_Once)."
            << QStringList();
        QTest::newRow("a view beside it")
            << QStringList{table, call, "CREATE VIEW Busy AS SELECT * FROM Call"}
            << notATable + "it holds more than the table Call: view Busy." << QStringList();
    }
    // A backup's table file must hold what the program itself would make: what could stop new calls is
    // refused, naming the file and the cause, or taken out of the restored copy. After any restore that
    // goes through, as after any that is refused, a new call can be stored.
    void aTableThatWouldStopNewCallsIsRefusedOrCleaned()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, refusal);
        QFETCH(QStringList, indexes);
        Fixture f;
        QList<QPair<QString, QByteArray>> tables;
        for (const QString& file : TableFiles())
            tables.append({file, ReadFile(f.folder.databasePath() + file)});
        // Only Call.db is made from the row's statements; the other seven come from the fixture.
        tables[0].second = MadeTableFile(statements);
        const QString archive = f.backups + "other.zip";
        WriteZip(archive, tables);
        const QMap<QString, QByteArray> before = Snapshot(f.folder.path());
        const QStringList rows = f.dump();

        const QString failure = RestoreFailure(f, archive);
        QVERIFY(f.dm->DatabaseActive);
        if (refusal.isEmpty())
        {
            QCOMPARE(failure, "<the restore went through>");
            QCOMPARE(f.column("SELECT CallNr FROM Call"), QStringList{"000001"});
            // Origin 'c' lists indexes made by CREATE INDEX, not those behind UNIQUE or PRIMARY
            // KEY constraints.
            QCOMPARE(f.column("SELECT name FROM pragma_index_list('Call') WHERE origin = 'c' ORDER BY name"),
                     indexes);
            // Statistics tables left by ANALYZE are gone from the restored file.
            QCOMPARE(f.column("SELECT COUNT(*) FROM sqlite_schema WHERE name LIKE 'sqlite_stat%'"),
                     QStringList{"0"});
            // Kept with a rollback journal, as every table file of the program is.
            QCOMPARE(ReadFile(f.folder.databasePath() + "Call.db").mid(18, 2), QByteArray("\x01\x01"));
        }
        else
        {
            // A refused file leaves files and rows exactly as before.
            QCOMPARE(failure, "Unable to restore the database: " + refusal);
            QCOMPARE(Snapshot(f.folder.path()), before);
            QCOMPARE(f.dump(), rows);
        }
        QCOMPARE(StagingFolders(f.folder.databasePath()), QStringList());
        QCOMPARE(NewCallStored(f), "<no error>");
    }

    // The tables were checked, but they do not open once in place: the old files come back and the
    // failure is an ordinary one, never the fatal error that ends the program.
    void tablesThatDoNotOpenAfterTheSwapAreTakenOutAgain()
    {
        Fixture f;
        const QString archive = f.backup();
        f.exec("INSERT INTO Worker (WorkerNR, Surname) VALUES ('W9', 'Current')");
        const QMap<QString, QByteArray> before = Snapshot(f.folder.path());
        const QStringList rows = f.dump();
        // The restored Call.db is spoiled as the last table moves in, after the restore's checks
        // are done.
        f.breakCallAtTheLastMove();
        const QString failure = RestoreFailure(f, archive);
        QVERIFY2(failure.startsWith("Unable to restore the database: the archive's tables could not be "
                                    "opened, and the old ones are back in use: "),
                 qPrintable(failure));
        // The message names the table that would not open.
        QVERIFY2(failure.contains("Call.db"), qPrintable(failure));
        QVERIFY(f.dm->DatabaseActive);
        QCOMPARE(Snapshot(f.folder.path()), before);
        QCOMPARE(f.dump(), rows);
    }

    // As above, and the disk then refuses one of the renames that put the old tables back, each in turn:
    // the program stops with the files a mix, and its next start puts every old table back, never
    // taking the mix for a restore that went through.
    void aSwapBackCutShortIsUndoneAtTheNextStart()
    {
        Fixture f;
        const QString archive = f.backup();
        f.exec("INSERT INTO Worker (WorkerNR, Surname) VALUES ('W9', 'Current')");
        const QString cutShort =
            "A restore of the database was cut short when the program ended during it."
            "\r\n\r\nIt has been undone: the tables are as they were before the restore.";
        int stopped = 0;
        // Counted from Worker.db, the last table moved in: its rename, the sync of the folder, then the
        // renames of going back.
        for (int write = 3;; ++write)
        {
            const QMap<QString, QByteArray> before = Snapshot(f.folder.path());
            const QStringList rows = f.dump();
            // Arms the refusal at the given write counted from the last move, and spoils Call.db
            // as before.
            f.breakCallAtTheLastMove(write);
            const QString failure = RestoreFailure(f, archive);
            FillDiskAtWrite(0);
            // The hook is cleared so the recovery below runs without it.
            f.dm->OnRestoreSwapFile = {};
            const QString step = QString("write %1: %2").arg(write).arg(failure);
            const bool fatal = failure.startsWith("<fatal> ");
            // The fatal outcome: the module is closed, and one staging folder holds the record of
            // what is left to undo.
            if (fatal)
            {
                ++stopped;
                QVERIFY2(failure.contains("The old tables could not be put back"), qPrintable(step));
                QVERIFY(!f.dm->DatabaseActive);
                QCOMPARE(StagingFolders(f.folder.databasePath()).size(), 1);
            }
            else
            {
                QVERIFY2(failure.startsWith("Unable to restore the database: the archive's tables could not "
                                            "be opened, and the old ones are back in use: "),
                         qPrintable(step));
                QVERIFY(f.dm->DatabaseActive);
                // Closed as at the end of a run, so RecoverUnfinishedWork runs as at the next
                // start.
                f.dm->SetDatabaseActive(false);
            }
            const bool left = !StagingFolders(f.folder.databasePath()).isEmpty();
            // A recovery message only where a staging folder was left; otherwise none.
            QCOMPARE(f.dm->RecoverUnfinishedWork(), left ? cutShort : QString());
            f.dm->SetDatabaseActive(true);
            QCOMPARE(Snapshot(f.folder.path()), before);
            QCOMPARE(f.dump(), rows);
            QCOMPARE(StagingFolders(f.folder.databasePath()), QStringList());
            // A refused write that neither stopped the program nor left staging means the count
            // has passed the renames of going back.
            if (!fatal && !left)
                break;
        }
        // Going back is two renames a table: its new file back to the staging folder, its old one home.
        QCOMPARE(stopped, int(kTables.size()) * 2);
    }

    // A restore that went through cannot clear away all of the old tables: what is left of them never
    // goes back over the tables in use, at the next start or at any start after it.
    void oldTablesLeftAfterARestoreNeverComeBack()
    {
        Fixture f;
        const QString archive = f.backup();
        const QStringList backedUp = f.dump();
        f.exec("INSERT INTO Worker (WorkerNR, Surname) VALUES ('W9', 'Current')");
        QString held;
        const auto letGo = qScopeGuard(
            [&]
            {
                if (!held.isEmpty())
                    SetUndeletable(held, false);
            });
        bool settable = true;
        // At each step the staging folder's old Worker.db is made immutable once it exists, so
        // clearing the old tables away cannot remove it.
        f.dm->OnRestoreStep = [&](int)
        {
            const QStringList stagings = StagingFolders(f.folder.databasePath());
            // With no staging folder the name is empty and the path points at no file, so nothing
            // is held.
            const QString old = f.folder.databasePath() + stagings.value(0) + "/old/Worker.db";
            if (held.isEmpty() && QFile::exists(old))
            {
                settable = SetUndeletable(old, true);
                if (settable)
                    held = old;
            }
        };
        // The restore still counts as gone through although its old file cannot be removed.
        QCOMPARE(RestoreFailure(f, archive), "<the restore went through>");
        // Checked after the restore, since the hook learns only during it whether the flag can be
        // set.
        if (!settable)
            QSKIP("a file cannot be made undeletable here");
        QVERIFY(!held.isEmpty());
        QCOMPARE(f.dump(), backedUp);
        // The restored tables are worked on.
        f.exec("INSERT INTO Worker (WorkerNR, Surname) VALUES ('W10', 'After the restore')");
        const QStringList rows = f.dump();
        const QString finished = "A restore of the database was cut short when the program ended during "
                                 "it.\r\n\r\nIt has now been finished: the tables are those of the backup.";
        // Two starts: the first with the old file still immutable, the second after it is
        // released; both must report the restore finished and keep the rows with W10.
        for (const bool removable : {false, true})
        {
            f.dm->SetDatabaseActive(false);
            if (removable)
                QVERIFY(SetUndeletable(held, false));
            QCOMPARE(f.dm->RecoverUnfinishedWork(), finished);
            f.dm->SetDatabaseActive(true);
            QCOMPARE(f.dump(), rows);
        }
        // After the file was released, the second start cleared the staging folder.
        QCOMPARE(StagingFolders(f.folder.databasePath()), QStringList());
    }

    void namesInAnyCaseAndFolderMapOntoTheTables()
    {
        Fixture f;
        QList<QPair<QString, QByteArray>> entries;
        for (const QString& file : TableFiles())
            entries.append({"old/" + file.toUpper(), ReadFile(f.folder.databasePath() + file)});
        // An entry that is no table file, left out of the restore.
        entries.append(qMakePair(QString("README.txt"), QByteArray("not taken")));
        const QString archive = f.backups + "upper.zip";
        WriteZip(archive, entries);
        const QStringList rows = f.dump();
        f.exec("DELETE FROM Customer");
        const QStringList files =
            QDir(f.folder.databasePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        f.dm->RestoreDatabase(UFiles::PathStr(archive), nullptr, nullptr);
        QCOMPARE(f.dump(), rows);
        // The folder holds the same names as before: no capitalised copies and no README.
        QCOMPARE(
            QDir(f.folder.databasePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            files);
    }

    void restoreReplacesFilesOfAnotherCase()
    {
        Fixture f;
        const QString archive = f.backup();
        const QStringList rows = f.dump();
        f.dm->SetDatabaseActive(false);
        // The files are released so Item.db can be renamed on disk.
        TDatabaseSession::ReleaseAll();
        // The table file now has a name in another case, which the module opens afterwards.
        QVERIFY(QFile::rename(f.folder.databasePath() + "Item.db", f.folder.databasePath() + "ITEM.DB"));
        f.dm->SetDatabaseActive(true);
        f.exec("DELETE FROM Item");
        f.dm->RestoreDatabase(UFiles::PathStr(archive), nullptr, nullptr);
        QCOMPARE(f.dump(), rows);
        // The restore wrote Item.db and took the file of the other spelling away.
        QVERIFY(!QFile::exists(f.folder.databasePath() + "ITEM.DB"));
    }

    void failureDuringTheSwapPutsTheOldFilesBack_data()
    {
        QTest::addColumn<QString>("failAt");
        // The first, a middle and the last of the table files in swap order.
        QTest::newRow("first") << "Call.db";
        QTest::newRow("halfway") << "Representative.db";
        QTest::newRow("last") << "Worker.db";
    }
    void failureDuringTheSwapPutsTheOldFilesBack()
    {
        QFETCH(QString, failAt);
        Fixture f;
        const QString archive = f.backup();
        f.exec("INSERT INTO Worker (WorkerNR, Surname) VALUES ('W9', 'Current')");
        // Fewer calls and an extra worker, so the current tables differ from the archive.
        f.exec("DELETE FROM Call WHERE CallNr > '000010'");
        // A journal left beside a table goes and comes back with it.
        QFile journal(f.folder.databasePath() + "Call.db-journal");
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.close();
        // Taken after the empty journal exists, so it must be back in place after the failed swap.
        const QMap<QString, QByteArray> before = Snapshot(f.folder.path());
        const QStringList rows = f.dump();
        f.dm->OnRestoreSwapFile = [&](const QString& file)
        {
            // Throws at the move of the chosen file; moves made before it must be undone.
            if (file == failAt)
                throw Exception("The disk went away.");
        };
        QCOMPARE(RestoreFailure(f, archive), "Unable to restore the database: The disk went away.");
        QVERIFY(f.dm->DatabaseActive);
        QCOMPARE(Snapshot(f.folder.path()), before);
        QCOMPARE(f.dump(), rows);
    }

    void clearEmptiesAllButStateTimes()
    {
        Fixture f;
        f.dm->ClearDatabase();
        QVERIFY(f.dm->DatabaseActive);
        for (const QString& table : kTables)
            QCOMPARE(f.column("SELECT COUNT(*) FROM " + table),
                     QStringList{table == "StateTimes" ? "1" : "0"});
    }

    // A table that refuses to be emptied is named in the one message; the others are emptied all the same.
    void clearCollectsTheTablesThatFailed()
    {
        Fixture f;
        // The module lets go of the files so a raw connection can add a trigger to two of them.
        f.dm->SetDatabaseActive(false);
        TDatabaseSession::ReleaseAll();
        for (const QString& table : {QString("Worker"), QString("ServiceContract")})
        {
            sqlite3* raw = nullptr;
            QCOMPARE(sqlite3_open_v2(QFile::encodeName(f.folder.databasePath() + table + ".db").constData(),
                                     &raw, SQLITE_OPEN_READWRITE, nullptr),
                     SQLITE_OK);
            // A trigger that aborts every delete, so clearing that table fails.
            const QByteArray trigger =
                QString("CREATE TRIGGER refuse BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .arg(table)
                    .toUtf8();
            const int rc = sqlite3_exec(raw, trigger.constData(), nullptr, nullptr, nullptr);
            sqlite3_close(raw);
            QCOMPARE(rc, SQLITE_OK);
        }
        f.dm->SetDatabaseActive(true);

        // One message lists both refusing tables, separated by CR LF and ended by one.
        QCOMPARE(CaughtMessage([&] { f.dm->ClearDatabase(); }),
                 QString("The following tables reported errors during clear operation: \r\nWorker.DB\r\n"
                         "ServiceConract.DB\r\n"));
        QVERIFY(f.dm->DatabaseActive);
        for (const QString& table : kTables)
        {
            // The two refusing tables keep their one seeded row, as does StateTimes.
            const bool kept = table == "Worker" || table == "ServiceContract" || table == "StateTimes";
            QVERIFY2(f.column("SELECT COUNT(*) FROM " + table) == QStringList{kept ? "1" : "0"},
                     qPrintable(table));
        }
    }

    void removeInconsistentDataTakesRowsWithEmptyKeys()
    {
        Fixture f;
        // Three spaces, to check that a key of only blanks counts as empty.
        const QString blank = "   ";
        f.exec("INSERT INTO Call (CallNr, CustomerID) VALUES ('', 'CUST0001')");
        f.exec("INSERT INTO Call (CallNr, CustomerID) VALUES ('100001', '')");
        f.exec("INSERT INTO Call (CallNr, CustomerID) VALUES ('100002', NULL)");
        f.exec("INSERT INTO Call (CallNr, CustomerID) VALUES ('100003', :blank)", {blank});
        f.exec("INSERT INTO CallComments (CallNr, ID) VALUES ('100001', '{D1}')");
        f.exec("INSERT INTO CallComments (CallNr, ID) VALUES ('100002', '{D2}')");
        f.exec("INSERT INTO CallComments (CallNr, ID) VALUES ('', '{D3}')");
        f.exec("INSERT INTO CallComments (CallNr, ID) VALUES ('999999', '{ORPHAN}')");
        f.exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID) VALUES ('', 'CUST0001')");
        f.exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID) VALUES ('SN-2', '')");
        f.exec("INSERT INTO Item (SerialNr, Owner) VALUES ('', 'CUST0001')");
        f.exec("INSERT INTO Item (SerialNr, Owner) VALUES ('SN-3', '')");
        f.exec("INSERT INTO Worker (WorkerNR) VALUES ('')");
        f.exec("INSERT INTO Customer (CustomerID, LastName) VALUES ('', 'Nobody')");
        // A representative with an empty customer key, which the operation leaves alone.
        f.exec("INSERT INTO Representative (RecID, FK_Customer) VALUES ('{R2}', '')");
        f.dm->RemoveInconsistentData();
        // All four calls with an empty, NULL or blank key are removed: 44 minus 4 leaves the 40
        // seeded.
        QCOMPARE(f.column("SELECT COUNT(*) FROM Call"), QStringList{"40"});
        // The comments of removed calls and the one with an empty CallNr go; the one whose call
        // does not exist stays.
        QCOMPARE(f.column("SELECT ID FROM CallComments WHERE ID NOT LIKE '{C%' ORDER BY ID"),
                 (QStringList{"{ORPHAN}"}));
        // 40 seeded comments plus the orphan.
        QCOMPARE(f.column("SELECT COUNT(*) FROM CallComments"), QStringList{"41"});
        QCOMPARE(f.column("SELECT ItemSerialNr FROM ServiceContract"), QStringList{"SN-1"});
        // An item with an empty serial number goes; one with an empty owner stays.
        QCOMPARE(f.column("SELECT SerialNr FROM Item ORDER BY 1"), (QStringList{"SN-1", "SN-3"}));
        QCOMPARE(f.column("SELECT WorkerNR FROM Worker"), QStringList{"W1"});
        QCOMPARE(f.column("SELECT CustomerID FROM Customer"), QStringList{"CUST0001"});
        // Representatives are kept: the seeded one and the one with an empty customer key.
        QCOMPARE(f.column("SELECT COUNT(*) FROM Representative"), QStringList{"2"});
    }

    void removeInconsistentDataCollectsFailures()
    {
        Fixture f;
        // A row the operation removes, to show it still does its work where other tables fail.
        f.exec("INSERT INTO Customer (CustomerID) VALUES ('')");
        f.dm->SetDatabaseActive(false);
        TDatabaseSession::ReleaseAll();
        // With their files gone, the steps for Worker and Item fail while the others run.
        QVERIFY(QFile::remove(f.folder.databasePath() + "Worker.db"));
        QVERIFY(QFile::remove(f.folder.databasePath() + "Item.db"));
        try
        {
            f.dm->RemoveInconsistentData();
            QFAIL("no exception");
        }
        catch (const Exception& e)
        {
            const QStringList lines = e.Message().split("\r\n");
            // A header line, one line for each failed table with Item before Worker, and an empty
            // last part after the closing CR LF.
            QCOMPARE(lines.size(), 4);
            QCOMPARE(lines[0], "The following errors occurred during operation: ");
            QVERIFY2(lines[1].contains("Item"), qPrintable(lines[1]));
            QVERIFY2(lines[2].contains("Worker"), qPrintable(lines[2]));
            QCOMPARE(lines[3], "");
        }
        // The customer with an empty key was removed despite the two failures.
        QVERIFY(f.column("SELECT CustomerID FROM Customer") == QStringList{"CUST0001"});
    }
};

// One test application runs every slot, each building its own Fixture.
QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
