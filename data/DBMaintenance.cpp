// The data module's maintenance of the database as a whole: backup, restore, clearing and the removal
// of rows with empty keys.
#include "core/UAbstract.h"
#include "data/DMGlobals.h"
#include "data/Queries.h"
#include "platform/sys/Files.h"
#include "platform/ui/Screen.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <array>

namespace
{
// A table's file, spelled as the program makes it.
QString TableFileName(const QString& table)
{
    return table + QStringLiteral(".db");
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

void Rename(const QString& from, const QString& to)
{
    if (!QFile::rename(from, to))
        throw Exception(QStringLiteral("Unable to move '%1' to '%2'.")
                            .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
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
    const QString archiveName = QDir::toNativeSeparators(archiveFile.Str());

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
    QStringList missing;
    qint64 needed = 0;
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
            needed += qMax<qint64>(cmpUnzipper->Item(found).UncompressedSize, 0);
        }
    }
    if (!missing.isEmpty())
        RestoreFails(QStringLiteral("the archive %1 is not a backup of this database: it lacks %2.")
                         .arg(archiveName, missing.join(QStringLiteral(", "))));

    QTemporaryDir staging(folder + QStringLiteral(".restore-XXXXXX"));
    if (!staging.isValid())
        RestoreFails(QStringLiteral("no room could be made for the restored tables in %1: %2")
                         .arg(QDir::toNativeSeparators(folder), staging.errorString()));
    const QString stagingFolder = IncludeTrailingPathDelimiter(staging.path());
    const QStorageInfo disk(folder);
    if (disk.isValid() && needed > disk.bytesAvailable())
        RestoreFails(QStringLiteral("the tables in %1 need %2 bytes, and the disk has %3 bytes free.")
                         .arg(archiveName)
                         .arg(needed)
                         .arg(disk.bytesAvailable()));
    for (TAbUnZipper::TExtraction& extraction : extractions)
        extraction.target = stagingFolder + extraction.target;
    try
    {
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
    for (const auto& [table, createSql] : SqlTables)
    {
        try
        {
            TDatabaseSession::CheckTableFile(stagingFolder + TableFileName(table), table);
        }
        catch (const Exception& e)
        {
            RestoreFails(QStringLiteral("the archive's %1 is not a table file of this database (%2)")
                             .arg(TableFileName(table), e.Message()));
        }
    }

    // The swap: each current file (and a journal left beside it, which would otherwise be played into the
    // restored file) moves into the staging folder, the restored file takes its place. On any failure the
    // restored files go and the old ones come back.
    SetDatabaseActive(false);
    const QString saved = stagingFolder + QStringLiteral("old/");
    struct Move
    {
        QString from;
        QString to;
    };
    QList<Move> moved;
    QStringList placed;
    try
    {
        if (!QDir().mkpath(saved))
            throw Exception(QStringLiteral("Unable to create the folder '%1'.").arg(QDir::toNativeSeparators(saved)));
        for (const auto& [table, createSql] : SqlTables)
        {
            const QString file = TableFileName(table);
            if (OnRestoreSwapFile)
                OnRestoreSwapFile(file);
            for (const QString& name : {file, file + QStringLiteral("-journal")})
            {
                const QString existing = FindFileNoCase(folder, name);
                if (existing.isEmpty())
                    continue;
                const QString to = saved + ExtractFileName(existing);
                Rename(existing, to);
                moved.append({existing, to});
            }
            Rename(stagingFolder + file, folder + file);
            placed << folder + file;
        }
    }
    catch (const Exception& e)
    {
        for (const QString& file : placed)
            QFile::remove(file);
        for (auto it = moved.crbegin(); it != moved.crend(); ++it)
            QFile::rename(it->to, it->from);
        SetDatabaseActive(true);
        RestoreFails(e.Message());
    }
    SetDatabaseActive(true);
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
    const auto run = [&](const QStringList& statements) {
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
