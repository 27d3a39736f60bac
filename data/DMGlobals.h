#pragma once
// The data module: the tables, list queries and data sources of the program, the database's open and
// closed state, and the services every window uses to run SQL.
#include "core/UAbstract.h"
#include "core/UFiles.h"
#include "core/UStrings.h"
#include "data/Dbtableaccess.h"
#include "platform/db/DB.h"
#include "platform/zip/Zip.h"

#include <QObject>
#include <QVariantList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

namespace UAbstract
{
class IProgress;
}

// Pairs the service-contract list with its table by serial number and customer ID together; the key
// field it is given is never read.
class TSCTableAccess : public TDBTableAccess
{
public:
    TSCTableAccess(TDataSet* table, TDataSet* view, const QString& keyField);
    ~TSCTableAccess() override;

    bool SyncTableToView() override;
    bool SyncViewToTable() override;

    // Locates in `target` the contract with the source's serial number and customer ID; false, and no
    // move, when either is empty or no contract has both.
    static bool Sync(TDataSet* source, TDataSet* target);
};

// How far the start-up's making of indexes has come.
struct TIndexProgress
{
    int Number = 0;  // the index being made, from 1
    int Count = 0;   // of so many
    QString Columns; // its table and columns: "Call (Status, CallNr)"
    int Percent = 0; // of the table's rows gone through: 0 as it begins, below 100 until it stands
    // "Making index 14 of 18: CallComments (CallNr, DateTime)", with how far it has come once under way.
    QString Text() const;
};

class TdmlGlobals : public QObject
{
    Q_OBJECT

public:
    explicit TdmlGlobals(QObject* owner = nullptr);
    ~TdmlGlobals() override;
    TdmlGlobals(const TdmlGlobals&) = delete;
    TdmlGlobals& operator=(const TdmlGlobals&) = delete;

    // --- Tables and their data sources ------------------------------------------------------------
    TTable* tblCustomer;
    TTable* tblWorker;
    TTable* tblServiceContract;
    TTable* tblCall;
    TTable* tblItem;
    TTable* tblCallComments; // fields as the table has them
    TTable* tblStateTimes;   // fields as the table has them
    TDataSource* dsCustomer;
    TDataSource* dsWorker;
    TDataSource* dsServiceContract;
    TDataSource* dsCall;
    TDataSource* dsItem;
    TDataSource* dsCallComments;
    TDataSource* dsStateTimes;

    // --- List queries and their data sources -------------------------------------------------------
    TQuery* sqlCall;
    TQuery* sqlItem;
    TQuery* sqlServiceContract;
    TQuery* sqlWorker;
    TQuery* sqlCustomer;
    TQuery* sqlRepresentatives; // editable; the representatives of one customer (parameter ID)
    TDataSource* dsQCall;
    TDataSource* dsQItem;
    TDataSource* dsQServiceContract;
    TDataSource* dsQWorker;
    TDataSource* dsQCustomer;
    TDataSource* dsQRepresentatives;

    // --- Fields of tblCustomer ---------------------------------------------------------------------
    TField* tblCustomerCustomerID;
    TField* tblCustomerLastName;
    TField* tblCustomerFirstName;
    TField* tblCustomerCompanyName;
    TField* tblCustomerTel;
    TField* tblCustomerFax;
    TField* tblCustomerCell;
    TField* tblCustomerEmail; // holds 40 characters, shown 50 wide
    TField* tblCustomerPhysicalAddr;
    TField* tblCustomerPhysicalCode;
    TField* tblCustomerPostalAddr;
    TField* tblCustomerPostalCode;
    TField* tblCustomerCountry;
    TField* tblCustomerNotes; // holds 254 characters

    // --- Fields of tblWorker -----------------------------------------------------------------------
    TField* tblWorkerWorkerNR;
    TField* tblWorkerSurname;
    TField* tblWorkerName;
    TField* tblWorkerIDNR;
    TField* tblWorkerIDTypeIsPassport;
    TField* tblWorkerCurrentlyEmployed;

    // --- Fields of tblServiceContract --------------------------------------------------------------
    TField* tblServiceContractItemSerialNr;
    TField* tblServiceContractCustomerID;
    TField* tblServiceContractServiceType;
    TField* tblServiceContractComments;
    TField* tblServiceContractStillValid;

    // --- Fields of tblCall -------------------------------------------------------------------------
    TField* tblCallCallNr;
    TField* tblCallCustomerID;
    TField* tblCallWorkerNr;
    TField* tblCallEquipmentSerialNr;
    TField* tblCallOrderNumber;
    TField* tblCallJobcardNumber;
    TField* tblCallDate_Time;
    TField* tblCallStatus;
    TField* tblCallPriority;
    TField* tblCallDate_TimeFinished;
    TField* tblCallProblemDescr;
    TField* tblCallComments2; // the Comments column; tblCallComments is the comment log's table
    TField* tblCallPartsUsedReplaced;
    TField* tblCallBillTime;
    TField* tblCallBilled;
    TField* tblCallCallout;
    TField* tblCallStorageArea;
    TField* tblCallMeterReading;

    // --- Fields of tblItem -------------------------------------------------------------------------
    TField* tblItemSerialNr;
    TField* tblItemBrand;
    TField* tblItemModel;
    TField* tblItemDescription;
    TField* tblItemOwner;

    // --- State -------------------------------------------------------------------------------------
    // The database folder, ending in '/'.
    UFiles::PathStr DatabasePath;
    bool DatabaseActive = false;
    // Progress of the whole archive and of the current file during a backup or restore; not owned.
    UAbstract::IProgress* OverallProgress = nullptr;
    UAbstract::IProgress* CurrentProgress = nullptr;

private:
    std::unique_ptr<TDBTableAccess> m_pCallTableAccess;
    std::unique_ptr<TDBTableAccess> m_pCustomerTableAccess;
    std::unique_ptr<TDBTableAccess> m_pItemTableAccess;
    std::unique_ptr<TDBTableAccess> m_pServiceContractTableAccess;
    std::unique_ptr<TDBTableAccess> m_pWorkerTableAccess;
    int m_manualNumberingSuppressed = 0;
    bool m_workersCallsCounted = true;
    std::unique_ptr<TDatabaseLock> m_pDatabaseLock;

public:
    // Told after every opening and closing of the database, in the order the observers attached.
    UAbstract::TObservableSubject DatabaseSubject;
    // A new call is being added and its "Call Created." comment is already written.
    bool NewCallPending = false;

    // --- Running SQL -------------------------------------------------------------------------------
    // A query on the database folder, opened at once when `active`. Values in `params` are bound to the
    // statement's parameters in the order they first appear; without them the caller binds its own.
    // The caller owns the query. Errors of the engine reach the caller unchanged.
    std::unique_ptr<TQuery> CreateQuery(const UStrings::ListStr& sql, bool active,
                                        const QVariantList& params = {});
    // The first row a SELECT yields, its values in column order, or nothing. Values in `params` as for
    // CreateQuery, as many as the statement has parameters. Unlike a query, the statement is prepared once
    // however often it runs.
    std::optional<QVariantList> FirstRow(const UStrings::ListStr& sql, const QVariantList& params = {});
    // True when the SELECT yields no row.
    bool IsQueryEmpty(const UStrings::ListStr& sql, const QVariantList& params = {});
    // Runs one statement that yields no rows.
    void ExecuteSQL(const QString& sql, const QVariantList& params = {});

    // --- The database's state ----------------------------------------------------------------------
    // Points the dataset at the database folder and opens it.
    void ActivateDataset(TDataSet* dataSet);
    // Opens the dataset when the database is open, closes it otherwise.
    void ApplyDatabaseState(TDataSet* dataSet);
    // Keeps other copies of the program off the database folder for as long as this one runs. A folder
    // that another copy uses is fatal: two copies would lock each other out of the tables.
    void LockDatabase();
    // When the database folder may be read but not written: the words that tell the user so. Empty when
    // the database can be changed.
    QString ReadOnlyNotice() const;
    // For the start-up, once the lock is held and unfinished work is settled: makes each table whose file
    // is missing from the database folder, then gives files made by earlier copies of the program the
    // indexes the lists need and drops the ones those replace. A table that cannot be made is fatal; an
    // index that cannot be made is not (the lists work without it, only slower), and a read-only database
    // gets none. `progress` hears of each index as it begins and of every further per cent of its rows.
    // Returns what was done, for the status bar; empty when no file of an earlier copy got an index.
    QString CreateMissingTables(const std::function<void(const TIndexProgress&)>& progress = {});
    // Opens or closes every table and list query, then tells the observers. A failure to open is fatal.
    // Closing also lets go of the table files, so they can be copied or replaced.
    void SetDatabaseActive(bool active);
    // Runs the five list queries afresh; each keeps its SQL and filter.
    void RefreshQueries();
    // Whether the workers list counts each worker's calls (it does unless told otherwise). Counting them on
    // a large database takes a while, so the list's window has it wait until the list is first in front.
    // A change runs the list again on the same worker.
    void SetWorkersCallsCounted(bool counted);

    // --- Table access: pairings of a list query with its table; owned here -------------------------
    TDBTableAccess* GetCallTableAccess() const { return m_pCallTableAccess.get(); }
    TDBTableAccess* GetCustomerTableAccess() const { return m_pCustomerTableAccess.get(); }
    TDBTableAccess* GetItemTableAccess() const { return m_pItemTableAccess.get(); }
    TDBTableAccess* GetServiceContractTableAccess() const { return m_pServiceContractTableAccess.get(); }
    TDBTableAccess* GetWorkerTableAccess() const { return m_pWorkerTableAccess.get(); }

    // --- New records: call numbers, customer IDs and the tables' insert, post and cancel handlers ---
    // The next free number after the highest call number made only of digits; at least six digits.
    QString NewCallNumber();
    // "CUST" and the first free number from `start` on, at least four digits; `used` receives the number.
    QString NewCustomerID(int start, int& used);
    // A new call's defaults, its number (typed when Ctrl is held) and its "Call Created." comment.
    void tblCallAfterInsert(TDataSet* dataSet);
    void tblCallAfterPost(TDataSet* dataSet);
    // Cancelling a new call takes the comments written for it away again.
    void tblCallBeforeCancel(TDataSet* dataSet);
    void tblServiceContractAfterInsert(TDataSet* dataSet);
    void tblWorkerAfterInsert(TDataSet* dataSet);
    void tblCustomerAfterInsert(TDataSet* dataSet);

    // While one lives, a held Ctrl key does not ask for the new call's number. The Ctrl of the add
    // command's own shortcut (Ctrl+Insert) is not a request to type the number, so whoever runs the add
    // command from its shortcut holds one.
    class SuppressManualNumbering
    {
    public:
        explicit SuppressManualNumbering(TdmlGlobals& dataModule) : m_dataModule(dataModule)
        {
            ++m_dataModule.m_manualNumberingSuppressed;
        }
        ~SuppressManualNumbering() { --m_dataModule.m_manualNumberingSuppressed; }
        SuppressManualNumbering(const SuppressManualNumbering&) = delete;
        SuppressManualNumbering& operator=(const SuppressManualNumbering&) = delete;

    private:
        TdmlGlobals& m_dataModule;
    };

    // --- Look-ups, navigation to a record, call comments and representatives -----------------------
    // True when a row has the key (exact letter case); false also when the look-up fails.
    bool WorkerExists(const QString& workerNr);
    bool ItemExists(const QString& serialNr);
    bool CustomerExists(const QString& customerID);
    bool ServiceContractExists(const QString& serialNr, const QString& customerID);
    // Moves a list query to a record, ignoring letter case, and brings its list window to the front. Kind
    // 0 a call, 1 a customer, 2 an item, 3 the service contract of serial number `key1` and customer ID
    // `key2`, 4 a worker. False, and nothing moves, when the list shows no such record.
    bool GotoRecord(char kind, const QString& key1, const QString& key2 = QString());
    // Appends a line to the call's comment log, time-stamped now; returns the new comment's ID. The
    // comment table stands on the new row afterwards.
    QString AddCallComment(const QString& callNr, const QString& comment);
    // Stores a representative of the customer; returns its RecID.
    QString AddRepresentative(const QString& customerID, const QString& name, const QString& surname,
                              const QString& mobile, const QString& email);

    // --- Deletes that carry over to dependent records ----------------------------------------------
    // Runs one statement that yields no rows; a failure's message is `failText` followed by its reason.
    void ExecSQLOrFail(const QString& sql, const QString& failText, const QVariantList& params = {});
    // Each removes the record and what depends on it, all or nothing, then re-reads the data module's
    // tables it touched. The list query that shows the record is left to its window.
    void DeleteCall(const QString& callNr);
    void DeleteWorker(const QString& workerNr);
    void DeleteItem(const QString& serialNr);
    void DeleteCustomer(const QString& customerID);
    void DeleteServiceContract(const QString& serialNr, const QString& customerID);
    void DeleteRepresentative(const QString& recID);

    // --- Maintenance: clearing, removing inconsistent rows, backup and restore --------------------
    TAbZipper* cmpZipper;
    TAbUnZipper* cmpUnzipper;
    // Zips the table files of the database folder into a new archive that replaces a file of that name
    // once it is written whole. The database is closed for the work and opened again on every path. A
    // cancel through either sink leaves no archive and raises nothing.
    void BackupDatabase(UFiles::PathStr archiveFile, UAbstract::IProgress* overall,
                        UAbstract::IProgress* current);
    // Replaces the eight table files with those of a backup archive. The archive is checked, and its
    // tables extracted and checked (sound, with the program's columns, no bigger than their headers say),
    // before the database is closed; the files are then swapped and the tables opened and read, and on any
    // failure (a full disk included) the old files are put back. The database is open again afterwards on
    // every path; the current tables are untouched by any failure or a cancel (which raises nothing). The
    // swap commits in one step, once the new tables have been read: a program killed before it leaves
    // what RecoverUnfinishedWork undoes, one killed after it what RecoverUnfinishedWork clears away.
    void RestoreDatabase(UFiles::PathStr archiveFile, UAbstract::IProgress* overall,
                         UAbstract::IProgress* current);
    // For the start-up, once the database lock is held and before any table is made: a restore that a
    // killed copy left in the middle of its swap is undone, or finished when it had committed, so the
    // tables are all old or all new; what killed restores and backups left behind (staging folders,
    // temporary archives) is removed. Returns the one message that tells what was done, empty when nothing
    // was half done. Throws when a half-done restore cannot be undone.
    QString RecoverUnfinishedWork();
    // Empties every table but StateTimes; the failures are collected into one exception.
    void ClearDatabase();
    // Deletes the rows whose key fields are empty, with the comments of the calls among them; the
    // failures are collected into one exception.
    void RemoveInconsistentData();
    void cmpZipperArchiveProgress(QObject* sender, int progress, bool& abort);
    void cmpZipperArchiveItemProgress(QObject* sender, const TAbArchiveItem& item, int progress, bool& abort);
    // A restore refuses an archive entry that unpacks to more than this many bytes.
    qint64 RestoreEntrySizeLimit = qint64(16) << 30;
    // Called before each table file is swapped in by a restore (lets a test break the swap halfway).
    std::function<void(const QString& fileName)> OnRestoreSwapFile;
    // Called after each step of a restore's swap with the step's number from 1 (lets a test stop the
    // program between any two steps): 1 once its markers are written, then one for each file moved out and
    // each file moved in, the last once it has committed.
    std::function<void(int step)> OnRestoreStep;

    void DataModuleDestroy();

private:
    struct FieldDef
    {
        TField* TdmlGlobals::*member;
        const char* name;
        TFieldType type;
        int size;
    };

    struct DeleteStep
    {
        QString sql;
        QString failText;
    };

    TTable* NewTable(const char* name, const char* tableName, const char* sourceName, TDataSource*& source);
    TQuery* NewQuery(const char* name, const QStringList& sql, const char* sourceName, TDataSource*& source);
    void AddFields(TTable* table, std::initializer_list<FieldDef> fields);
    void CreateComponents();
    void CreateFields();
    void BindTableEvents();
    bool ManualNumberingRequested() const;
    // One answer of the manual-number dialog: the number, or empty when it was refused and is asked again.
    QString AskCallNumber();
    bool CallNumberInUse(const QString& callNr);
    // Runs the steps with the same key values in one transaction under the hourglass, then re-reads the
    // tables. Failing to start or to finish the transaction fails with the first step's text.
    void RunDelete(std::initializer_list<DeleteStep> steps, const QVariantList& key,
                   std::initializer_list<TDataSet*> refreshed);
    QString CreateMissingIndexes(const QStringList& madeTables,
                                 const std::function<void(const TIndexProgress&)>& progress);
    void OpenDatabase();
    // Opens every table and list query and tells the observers; a failure is an ordinary Exception.
    void OpenDatasets();
    void CloseDatabase();
    // The swap of a restore whose new tables are checked in `staging`; `keepStaging` is set while the
    // staging folder holds old files that are not back in place.
    void SwapTables(const QString& staging, bool& keepStaging);
    void ReleaseDatabaseFiles();
    void PrepareProgress(UAbstract::IProgress* overall, UAbstract::IProgress* current);
};

// The one data module, set while it exists.
extern TdmlGlobals* dmlGlobals;

// A query on `sql` and the data source that shows it, both owned by `owner` and named as given, so that
// controls find the source by its name.
TQuery* NewNamedQuery(QObject* owner, const char* name, const QStringList& sql, const char* sourceName,
                      TDataSource*& source);
