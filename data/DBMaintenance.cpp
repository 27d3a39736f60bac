// The data module's maintenance of the database as a whole: backup, restore, clearing and the removal
// of rows with empty keys.
#include "core/ErrorHandling.h"
#include "core/UAbstract.h"
#include "core/UFiles.h"
#include "data/DMGlobals.h"
#include "data/Queries.h"
#include "platform/sys/Files.h"
#include "platform/ui/Screen.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QtEndian>
#include <array>

namespace
{
// A table's file, spelled as the program makes it.
QString TableFileName(const QString& table)
{
    return table + QStringLiteral(".db");
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The name an archive entry has without any folder or drive, whichever separator it uses.
QString BareEntryName(const QString& name)
{
    const qsizetype cut = qMax(qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')), name.lastIndexOf(u':'));
    return name.mid(cut + 1);
}

[[noreturn]] void RestoreFails(const QString& reason)
{
    throw Exception(QStringLiteral("Unable to restore the database: ") + reason);
}

[[noreturn]] void NotATableFile(const QString& entry, const QString& reason)
{
    RestoreFails(
        QStringLiteral("the archive's %1 is not a table file of this database: %2.").arg(entry, reason));
}

// An SQLite file states its own size in its first hundred bytes: the page size (two bytes at 16, 1 for
// 65536) times the page count (four bytes at 28), which the engine keeps true as long as the change
// counter (24) equals the number at 92. -1 when the bytes are no such header.
constexpr qint64 kSqliteHeaderSize = 100;
qint64 StatedTableSize(const QByteArray& head)
{
    if (head.size() < kSqliteHeaderSize || !head.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return -1;
    const quint16 pageField = qFromBigEndian<quint16>(head.constData() + 16);
    const qint64 pageSize = pageField == 1 ? 65536 : pageField;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return -1;
    const qint64 pages = qFromBigEndian<quint32>(head.constData() + 28);
    if (pages == 0 ||
        qFromBigEndian<quint32>(head.constData() + 24) != qFromBigEndian<quint32>(head.constData() + 92))
        return -1;
    return pageSize * pages;
}
// What a table file may hold beyond the size its header states.
constexpr qint64 kTableSizeAllowance = 65536;

// A restore works in a staging folder beside the tables, "<database>/.restore-XXXXXX/":
//   new/      the archive's tables, checked and made the program's own, each under its table's file name;
//   old/      the current table files (with their journals) once they have been moved out;
//   swap      "back", written before the first file moves: until it says otherwise, the restore is to be
//             undone;
//   swap.new  "done", written with it and renamed over it once the new tables are in place and have been
//             opened and read. That rename is the one point where a restore commits.
// Until it, whatever stops the restore (a failure, a full disk, the program killed) ends with the old
// files back in place, and putting them back only renames files: it writes nothing new, so a disk that
// filled up cannot stop it. The next start-up finds in the folder which way to go, and every step of
// either way can be repeated.
const QString kStagingPrefix = QStringLiteral(".restore-");
const QString kNewFolder = QStringLiteral("new/");
const QString kOldFolder = QStringLiteral("old/");
const QString kMarker = QStringLiteral("swap");
const QString kCommitMarker = QStringLiteral("swap.new");
const QByteArray kBack = "back\n";
const QByteArray kDone = "done\n";

// Whether the restore of a staging folder had committed: anything but "done" (an earlier copy of the
// program also wrote "forward" there, with the old files all in old/) is to be undone.
bool HadCommitted(const QString& staging)
{
    QFile file(staging + kMarker);
    return file.open(QIODevice::ReadOnly) && file.read(64) == kDone;
}

// What a restore writes on the disk of the database folder: the tables, which the file system stores in
// whole blocks; its three folders and two markers; the clean-up of one table's schema at a time (a journal
// of the few pages that list what it frees, or the engine's 32 KB files beside a table kept in WAL mode);
// and a margin for what the file system keeps for itself.
qint64 RoomForRestore(const QList<qint64>& tableSizes, qint64 blockSize)
{
    const qint64 block = qBound(qint64(512), blockSize, qint64(65536));
    const auto inBlocks = [block](qint64 bytes) { return (bytes + block - 1) / block * block; };
    qint64 tables = 0;
    qint64 largest = 0;
    for (const qint64 size : tableSizes)
    {
        tables += inBlocks(size);
        largest = qMax(largest, size);
    }
    const qint64 ownFiles = 5 * block;
    const qint64 cleanUp = inBlocks(128 * 1024 + largest / 256);
    const qint64 margin = qMax<qint64>(64 * 1024, tables / 100);
    return tables + ownFiles + cleanUp + margin;
}

void RemoveFile(const QString& path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        throw Exception(QStringLiteral("Unable to remove '%1': %2").arg(Native(path), file.errorString()));
}

// The files of the folder that belong to a table: its file and its journal, in any letter case.
QStringList FilesOfTable(const QString& folder, const QString& table)
{
    const QString file = TableFileName(table);
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (name.compare(file, Qt::CaseInsensitive) == 0 ||
            name.compare(file + QStringLiteral("-journal"), Qt::CaseInsensitive) == 0)
            found << name;
    return found;
}

// Puts the database folder back as it was: the new tables placed so far return to new/, then the old
// files come back from old/, each over any file of its name in another letter case. Only renames and
// removes files, so a full disk does not stop it. False when the folder could not be synced to the disk
// afterwards: the staging folder is then to stay for the next start-up, which puts it back again.
bool SwapBack(const QString& folder, const QString& staging)
{
    const QString fresh = staging + kNewFolder;
    if (QDir(fresh).exists())
    {
        for (const auto& [table, createSql] : SqlTables)
        {
            const QString file = TableFileName(table);
            if (QFile::exists(fresh + file))
                continue;
            // Every old file was in old/ before the first new one was placed, so what the folder has of
            // this table now is the new file.
            RemoveFile(folder + file + QStringLiteral("-journal"));
            if (QFile::exists(folder + file))
                MoveInPlace(folder + file, fresh + file);
        }
    }
    const QString saved = staging + kOldFolder;
    for (const QString& name : QDir(saved).entryList(QDir::Files | QDir::Hidden))
    {
        for (const QString& other : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (other.compare(name, Qt::CaseInsensitive) == 0 && other != name)
                RemoveFile(folder + other);
        MoveInPlace(saved + name, folder + name);
    }
    try
    {
        SyncToDisk(folder);
    }
    catch (const Exception&)
    {
        return false;
    }
    return true;
}

// Moves the new tables still in new/ into the folder; `moving` is told each file first.
void SwapForward(const QString& folder, const QString& staging,
                 const std::function<void(const QString&)>& moving, const std::function<void()>& stepDone)
{
    const QString fresh = staging + kNewFolder;
    for (const auto& [table, createSql] : SqlTables)
    {
        const QString file = TableFileName(table);
        if (!QFile::exists(fresh + file))
            continue;
        moving(file);
        MoveInPlace(fresh + file, folder + file);
        stepDone();
    }
    SyncToDisk(folder);
}

// Old files first, then the marker: a staging folder without a marker never holds an old file that
// still counts, so whatever is left of one cut short here goes without a question. Old files that cannot
// all be removed keep the marker, or the next start-up would put what is left of them back.
bool RemoveStaging(const QString& staging)
{
    if (!QDir(staging + kOldFolder).removeRecursively())
        return false;
    QFile::remove(staging + kMarker);
    return QDir(staging).removeRecursively();
}

// The backup folder's temporary archives of backups that never finished: the zip library writes each
// archive as "<archive>.XXXXXX" and renames it into place once it is whole.
void RemoveTemporaryArchives(const QString& folder)
{
    static const QRegularExpression temporary(QStringLiteral("\\.zip\\.[A-Za-z0-9]{6}$"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (temporary.match(name).hasMatch())
            QFile::remove(folder + name);
}

// Where the open lists stand, so that they go back there once the database is open again.
class TKeptPlaces
{
public:
    explicit TKeptPlaces(std::initializer_list<TDataSet*> lists)
    {
        for (TDataSet* list : lists)
        {
            if (list && list->Active() && !list->IsEmpty())
                m_places.append({list, list->GetBookmark()});
        }
    }

    void Return() const
    {
        for (const auto& [list, place] : m_places)
        {
            if (list->Active())
                list->GotoBookmark(place);
        }
    }

private:
    QList<QPair<TDataSet*, TBookmark>> m_places;
};

} // namespace

void TdmlGlobals::PrepareProgress(UAbstract::IProgress* overall, UAbstract::IProgress* current)
{
    OverallProgress = overall;
    CurrentProgress = current;
    for (UAbstract::IProgress* sink : {overall, current})
    {
        if (!sink)
            continue;
        sink->SetMin(0);
        sink->SetMax(100);
        sink->SetPosition(0);
    }
}

void TdmlGlobals::cmpZipperArchiveProgress(QObject*, int progress, bool& abort)
{
    if (!OverallProgress)
        return;
    OverallProgress->SetPosition(qMin(progress, 100));
    abort = abort || OverallProgress->IsCancelled();
}

void TdmlGlobals::cmpZipperArchiveItemProgress(QObject*, const TAbArchiveItem&, int progress, bool& abort)
{
    if (!CurrentProgress)
        return;
    CurrentProgress->SetPosition(qMin(progress, 100));
    abort = abort || CurrentProgress->IsCancelled();
}

void TdmlGlobals::BackupDatabase(UFiles::PathStr archiveFile, UAbstract::IProgress* overall,
                                 UAbstract::IProgress* current)
{
    // The data stays as it was, so the lists go back to the records they showed.
    const TKeptPlaces places{sqlCall, sqlCustomer, sqlItem, sqlServiceContract, sqlWorker};
    const auto reopen = [&]
    {
        SetDatabaseActive(true);
        places.Return();
    };
    SetDatabaseActive(false);
    try
    {
        PrepareProgress(overall, current);
        cmpZipper->OpenArchive(archiveFile.Str());
        {
            TCursorGuard hourglass;
            cmpZipper->AddFiles(DatabasePath.Str() + QStringLiteral("*.DB"), 0);
        }
        cmpZipper->CloseArchive();
    }
    catch (const EAbUserAbort&)
    {
        // Cancelled: no archive was written, which is all the caller asked for.
    }
    catch (...)
    {
        cmpZipper->DiscardArchive();
        reopen();
        throw;
    }
    reopen();
}

void TdmlGlobals::RestoreDatabase(UFiles::PathStr archiveFile, UAbstract::IProgress* overall,
                                  UAbstract::IProgress* current)
{
    PrepareProgress(overall, current);
    const QString folder = DatabasePath.Str();
    const QString archiveName = Native(archiveFile.Str());

    // Everything that can be checked is checked while the current tables are still in use: the archive,
    // its entries, and each table file unpacked into a staging folder beside the tables.
    try
    {
        cmpUnzipper->OpenArchive(archiveFile.Str());
    }
    catch (const Exception& e)
    {
        RestoreFails(e.Message());
    }
    const auto closeArchive = qScopeGuard([this] { cmpUnzipper->CloseArchive(); });

    QList<TAbUnZipper::TExtraction> extractions;
    QHash<QString, QString> entryOf; // the archive's name for each table's entry
    QStringList missing;
    for (const auto& [table, createSql] : SqlTables)
    {
        const QString file = TableFileName(table);
        int found = -1;
        for (int i = 0; i < cmpUnzipper->Count(); ++i)
        {
            if (BareEntryName(cmpUnzipper->Item(i).FileName).compare(file, Qt::CaseInsensitive) != 0)
                continue;
            if (found >= 0)
                RestoreFails(QStringLiteral("the archive %1 holds the table file %2 more than once.")
                                 .arg(archiveName, file));
            found = i;
        }
        if (found < 0)
            missing << file;
        else
        {
            extractions.append({found, file});
            entryOf.insert(table, cmpUnzipper->Item(found).FileName);
        }
    }
    if (!missing.isEmpty())
        RestoreFails(QStringLiteral("the archive %1 is not a backup of this database: it lacks %2.")
                         .arg(archiveName, missing.join(QStringLiteral(", "))));

    // A table file states its own size in its header, so an entry that would unpack to more is refused
    // before anything is written, and none is let grow beyond it.
    QList<qint64> sizes;
    for (TAbUnZipper::TExtraction& extraction : extractions)
    {
        const TAbArchiveItem item = cmpUnzipper->Item(extraction.index);
        if (item.UncompressedSize < 0 || item.UncompressedSize > RestoreEntrySizeLimit)
            RestoreFails(QStringLiteral("The archive entry %1 is larger than a table file may be.")
                             .arg(item.FileName));
        QByteArray head;
        try
        {
            head = cmpUnzipper->ReadHead(extraction.index, kSqliteHeaderSize);
        }
        catch (const Exception& e)
        {
            RestoreFails(e.Message());
        }
        const qint64 stated = StatedTableSize(head);
        if (stated < 0)
            NotATableFile(item.FileName,
                          QStringLiteral("it does not begin with the header of an SQLite database"));
        extraction.sizeLimit = stated + kTableSizeAllowance;
        if (item.UncompressedSize > extraction.sizeLimit)
            NotATableFile(item.FileName,
                          QStringLiteral("it unpacks to %1 bytes, but its own header gives its size as "
                                         "%2 bytes")
                              .arg(item.UncompressedSize)
                              .arg(stated));
        sizes << item.UncompressedSize;
    }
    const QStorageInfo disk(folder);
    const qint64 room = RoomForRestore(sizes, disk.blockSize());
    if (disk.isValid() && room > disk.bytesAvailable())
        RestoreFails(
            QStringLiteral("restoring the tables in %1 needs %2 free on the disk, and it has %3 free.")
                .arg(archiveName, FileSizeText(room), FileSizeText(disk.bytesAvailable())));

    QString staging;
    try
    {
        staging = IncludeTrailingPathDelimiter(
            MakeUniqueFolder(folder + kStagingPrefix + QStringLiteral("XXXXXX")));
    }
    catch (const Exception& e)
    {
        RestoreFails(e.Message());
    }
    // Removed here only while it holds nothing the current tables need; otherwise the next start-up
    // finishes what is in it.
    bool keepStaging = false;
    const auto removeStaging = qScopeGuard(
        [&]
        {
            if (!keepStaging)
                RemoveStaging(staging);
        });
    for (TAbUnZipper::TExtraction& extraction : extractions)
        extraction.target = staging + kNewFolder + extraction.target;
    try
    {
        MakeNewFolder(staging + kNewFolder);
        MakeNewFolder(staging + kOldFolder);
        TCursorGuard hourglass;
        cmpUnzipper->Extract(extractions, RestoreEntrySizeLimit);
    }
    catch (const EAbUserAbort&)
    {
        return;
    }
    catch (const Exception& e)
    {
        RestoreFails(e.Message());
    }
    // Each table must be what the program itself would have made, or be made so: after a restore, new
    // records must go in as they always do.
    for (const auto& [table, createSql] : SqlTables)
    {
        QStringList indexes;
        for (const auto& [indexed, indexSql] : SqlCreateIndexes)
            if (indexed == table)
                indexes << indexSql;
        try
        {
            TDatabaseSession::AdoptTableFile(staging + kNewFolder + TableFileName(table), table, createSql,
                                             indexes);
        }
        catch (const EDatabaseError& e)
        {
            NotATableFile(entryOf.value(table), e.Message());
        }
        catch (const Exception& e)
        {
            RestoreFails(e.Message());
        }
    }
    try
    {
        for (const auto& [table, createSql] : SqlTables)
            SyncToDisk(staging + kNewFolder + TableFileName(table));
        for (const QString& path : {staging + kNewFolder, staging + kOldFolder, staging, folder})
            SyncToDisk(path);
        // Both markers are written before anything moves, so neither the swap nor going back from it
        // needs room on the disk.
        WriteFileToDisk(staging + kCommitMarker, kDone);
        WriteFileToDisk(staging + kMarker, kBack);
        SyncToDisk(staging);
    }
    catch (const Exception& e)
    {
        RestoreFails(e.Message());
    }
    cmpUnzipper->CloseArchive();
    SwapTables(staging, keepStaging);
}

void TdmlGlobals::SwapTables(const QString& staging, bool& keepStaging)
{
    const QString folder = DatabasePath.Str();
    int step = 0;
    const auto stepDone = [&]
    {
        if (OnRestoreStep)
            OnRestoreStep(++step);
    };
    // The markers are on the disk.
    stepDone();
    SetDatabaseActive(false);
    keepStaging = true;
    QString failure;
    bool opening = false;
    bool committed = false;
    try
    {
        // The current files (with a journal left beside one, which would otherwise be played into the
        // restored file) move out of the way.
        for (const auto& [table, createSql] : SqlTables)
            for (const QString& name : FilesOfTable(folder, table))
            {
                MoveInPlace(folder + name, staging + kOldFolder + name);
                stepDone();
            }
        SyncToDisk(staging + kOldFolder);
        SyncToDisk(folder);
        SwapForward(
            folder, staging,
            [this](const QString& file)
            {
                if (OnRestoreSwapFile)
                    OnRestoreSwapFile(file);
            },
            stepDone);
        opening = true;
        OpenDatasets();
        for (const auto& [table, createSql] : SqlTables)
            IsQueryEmpty(UStrings::ListStr(QStringLiteral("SELECT 1 FROM ") + table));
        opening = false;
        MoveInPlace(staging + kCommitMarker, staging + kMarker);
        committed = true;
    }
    catch (const Exception& e)
    {
        failure = e.Message();
    }
    catch (...)
    {
        failure = QStringLiteral("an unknown error occurred.");
    }
    if (committed)
    {
        stepDone();
        // The restore is over: should the rename not last through a crash of the system, the next
        // start-up only puts the old tables back.
        try
        {
            SyncToDisk(staging);
        }
        catch (const Exception&)
        {
            return;
        }
        // The old files go only now that the new ones have been opened and read.
        keepStaging = false;
        return;
    }
    if (opening)
        failure =
            QStringLiteral("the archive's tables could not be opened, and the old ones are back in use: ") +
            failure;
    try
    {
        CloseDatabase();
    }
    catch (...)
    {
        // The files are let go all the same; going back matters more than what an observer made of it.
    }
    try
    {
        keepStaging = !SwapBack(folder, staging);
    }
    catch (const Exception& e)
    {
        // Only a disk that can no longer rename its files comes here. The files are a mix now: the program
        // must not go on with them. The next start-up finds the staging folder and puts the old files back.
        throw EFatalError(
            QStringLiteral("Unable to restore the database: %1\r\n\r\nThe old tables could not be "
                           "put back (%2); they are kept in %3 until the program starts again.")
                .arg(failure, e.Message(), Native(staging)));
    }
    SetDatabaseActive(true);
    RestoreFails(failure);
}

QString TdmlGlobals::RecoverUnfinishedWork()
{
    const QString folder = DatabasePath.Str();
    QStringList told;
    const QStringList stagings = QDir(folder).entryList({kStagingPrefix + QStringLiteral("*")},
                                                        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : stagings)
    {
        const QString staging = folder + name + QStringLiteral("/");
        QString outcome;
        bool keep = false;
        // The new tables were open and read when the program ended: whatever befalls them since is not
        // the restore's to undo.
        if (HadCommitted(staging))
            outcome = QStringLiteral("It has now been finished: the tables are those of the backup.");
        // Files may have moved once the marker is there. Old files in old/ without a marker were left by an
        // earlier copy of the program, which swapped the files one by one: going back is the only safe way.
        else if (QFile::exists(staging + kMarker) ||
                 !QDir(staging + kOldFolder).isEmpty(QDir::Files | QDir::Hidden))
        {
            try
            {
                keep = !SwapBack(folder, staging);
            }
            catch (const Exception& e)
            {
                throw Exception(QStringLiteral("A restore of the database was cut short, and it cannot be "
                                               "undone: %1\r\n\r\nIts files are kept in %2.")
                                    .arg(e.Message(), Native(staging)));
            }
            outcome = QStringLiteral("It has been undone: the tables are as they were before the restore.");
        }
        if (!keep)
            RemoveStaging(staging);
        if (!outcome.isEmpty() && !told.contains(outcome))
            told << outcome;
    }
    RemoveTemporaryArchives(UFiles::BackupPath());
    if (told.isEmpty())
        return {};
    return QStringLiteral(
               "A restore of the database was cut short when the program ended during it.\r\n\r\n") +
           told.join(QStringLiteral("\r\n\r\n"));
}

void TdmlGlobals::ClearDatabase()
{
    UStrings::ListStr errors(QStringLiteral("The following tables reported errors during clear operation: "));
    bool failed = false;
    TCursorGuard hourglass;
    SetDatabaseActive(false);
    const std::array<std::pair<TTable*, const char*>, 6> tables{{{tblCustomer, "Customer.DB"},
                                                                 {tblWorker, "Worker.DB"},
                                                                 {tblServiceContract, "ServiceConract.DB"},
                                                                 {tblCall, "Call.DB"},
                                                                 {tblItem, "Item.DB"},
                                                                 {tblCallComments, "CallComments.DB"}}};
    for (const auto& [table, file] : tables)
    {
        try
        {
            table->EmptyTable();
        }
        catch (...)
        {
            failed = true;
            errors.Add(QString::fromLatin1(file));
        }
    }
    try
    {
        ExecuteSQL(QStringLiteral("DELETE FROM Representative"));
    }
    catch (...)
    {
        failed = true;
        errors.Add(QStringLiteral("Representative.DB"));
    }
    SetDatabaseActive(true);
    if (failed)
        throw Exception(errors.Text());
}

void TdmlGlobals::RemoveInconsistentData()
{
    UStrings::ListStr errors(QStringLiteral("The following errors occurred during operation: "));
    bool failed = false;
    // A key that is NULL or only blanks is as empty as ''.
    const auto run = [&](const QStringList& statements)
    {
        try
        {
            TTransaction transaction(TDatabaseSession::ForFolder(DatabasePath.Str()));
            for (const QString& sql : statements)
                ExecuteSQL(sql);
            transaction.Commit();
        }
        catch (const Exception& e)
        {
            failed = true;
            errors.Add(e.Message());
        }
    };
    // The comments of the calls removed go with them, in the same transaction.
    run({QStringLiteral("DELETE FROM CallComments WHERE CallNr IN (SELECT CallNr FROM Call WHERE "
                        "(TRIM(COALESCE(CallNr, '')) = '') OR (TRIM(COALESCE(CustomerID, '')) = ''))"),
         QStringLiteral("DELETE FROM Call WHERE (TRIM(COALESCE(CallNr, '')) = '') OR "
                        "(TRIM(COALESCE(CustomerID, '')) = '')")});
    run({QStringLiteral("DELETE FROM ServiceContract WHERE (TRIM(COALESCE(ItemSerialNr, '')) = '') OR "
                        "(TRIM(COALESCE(CustomerID, '')) = '')")});
    run({QStringLiteral("DELETE FROM Item WHERE (TRIM(COALESCE(SerialNr, '')) = '')")});
    run({QStringLiteral("DELETE FROM Worker WHERE (TRIM(COALESCE(WorkerNr, '')) = '')")});
    run({QStringLiteral("DELETE FROM Customer WHERE (TRIM(COALESCE(CustomerID, '')) = '')")});
    if (failed)
        throw Exception(errors.Text());
}
