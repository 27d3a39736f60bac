/*
 * Holds the program's shared data module. It builds the tables, field objects and list queries for
 * customers, workers, service contracts, calls, items, call comments and state times, and points
 * the global dmlGlobals at the module once it is built. The constructor must run first: it creates
 * the components, pairs each editable table with its list query through a table-access object, and
 * binds the insert, post and cancel handlers. SetDatabaseActive then opens every dataset against
 * DatabasePath in a fixed order, or closes them and releases the files, and tells observers
 * through DatabaseSubject either way. New calls and customers get free keys by probing the
 * database, and deletes run as ordered SQL steps inside one transaction before the affected tables
 * are refreshed.
 */
#include "data/DMGlobals.h"
#include "data/Queries.h"

#include "core/Debugctrl.h"
#include "core/ErrorHandling.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Files.h"
#include "platform/sys/Guid.h"
#include "platform/sys/KeyState.h"
#include "platform/sys/Text.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Screen.h"
#include "core/Interfaces.h"

#include <QDir>
#include <array>
#include <functional>
#include <limits>
#include <optional>

// Each constructor sets this to the module it has just built, and only the destructor of that same
// module clears it. Code that has no owner pointer reaches the data module through it. It is null
// before construction and after destruction.
TdmlGlobals* dmlGlobals = nullptr;

namespace
{

// The list queries' SQL. Text literals are single-quoted; a joined row that is missing leaves its
// columns empty, while a joined row with an empty part still shows the rest.
const QStringList CallListSql{
    QStringLiteral("Select C.CallNr, C.CustomerID, C.WorkerNr, Z.CompanyName, C.EquipmentSerialNr, "),
    QStringLiteral(
        "\t(CASE WHEN I.SerialNr IS NOT NULL THEN COALESCE(I.Brand, '') || ' ' || COALESCE(I.Model, '') "
        "|| ' ' || COALESCE(I.Description, '') END) AS Item, "),
    QStringLiteral(
        "\t(CASE WHEN W.WorkerNR IS NOT NULL THEN COALESCE(W.Name, '') || ' '|| COALESCE(W.Surname, '') "
        "END) AS Worker, "),
    QStringLiteral("\tC.JobcardNumber, C.OrderNumber, C.Date_Time, C.Status, C.Priority"),
    QStringLiteral("FROM Call C"),
    QStringLiteral("LEFT OUTER JOIN Customer Z ON (C.CustomerID = Z.CustomerID)"),
    QStringLiteral("LEFT OUTER JOIN Item I ON (C.EquipmentSerialNr = I.SerialNr)"),
    QStringLiteral("LEFT OUTER JOIN Worker W ON (C.WorkerNr = W.WorkerNR)"),
};

// Lists items with their owner's company name and the service type of any contract on their serial
// number. An item with several contracts appears once per contract, and an item with none shows an
// empty service type.
const QStringList ItemListSql{
    QStringLiteral(
        "SELECT I.SerialNr, I.Brand, I.Model, I.Description, I.Owner, O.CompanyName, S.ServiceType "),
    QStringLiteral("FROM Item I"),
    QStringLiteral("LEFT OUTER JOIN Customer O ON (I.Owner = O.CustomerID)"),
    QStringLiteral("LEFT OUTER JOIN ServiceContract S ON (I.SerialNr = S.ItemSerialNr)"),
};

// Lists contracts with the customer's company name and the item's brand and model. A contract
// whose customer or item row is gone is still listed, with those columns empty.
const QStringList ServiceContractListSql{
    QStringLiteral(
        "SELECT S.ItemSerialNr, S.CustomerID, S.ServiceType, S.StillValid, S.Comments, C.CompanyName, "
        "I.Brand, I.Model"),
    QStringLiteral("FROM ServiceContract S"),
    QStringLiteral("LEFT OUTER JOIN Customer C ON (S.CustomerID = C.CustomerID)"),
    QStringLiteral("LEFT OUTER JOIN Item I ON (S.ItemSerialNr = I.SerialNr)"),
};

// The workers list, with each worker's calls counted from the call file's worker index (joining every
// call and grouping them, as the same list could also be written, sorts every call in the database), or
// with the count left empty until the list is looked at.
QStringList WorkerListSql(bool countCalls)
{
    // Both forms keep the same column list, so CallCount exists either way and views bound to it
    // need no change; only its value goes empty. Sorting on name, surname, ID number and worker
    // number gives a stable order even for workers who share a name.
    return {QStringLiteral("SELECT W.Name, W.Surname, W.IDNR, W.WorkerNR,"),
            countCalls
                ? QStringLiteral("  (SELECT COUNT(*) FROM Call C WHERE C.WorkerNr = W.WorkerNR) AS CallCount")
                : QStringLiteral("  NULL AS CallCount"),
            QStringLiteral("FROM Worker W "),
            QStringLiteral("ORDER BY W.Name, W.Surname, W.IDNR, W.WorkerNR")};
}

// Returns every customer column in the table's own order, with no sort imposed.
const QStringList CustomerListSql{QStringLiteral("Select * From Customer")};

// Lists the representatives of one customer. CreateComponents types the ID parameter as a string
// and gives this query dsCustomer as its data source.
const QStringList RepresentativesSql{
    QStringLiteral("Select * "),
    QStringLiteral("From Representative"),
    QStringLiteral("Where :ID = FK_Customer"),
};

// These one-letter aliases keep the field tables in CreateFields to one line per field.
constexpr auto S = TFieldType::ftString;
constexpr auto I = TFieldType::ftInteger;
constexpr auto B = TFieldType::ftBoolean;
constexpr auto D = TFieldType::ftDate;

} // namespace

// ---------------------------------------------------------------------------------------------------
// Construction

TdmlGlobals::TdmlGlobals(QObject* owner) : QObject(owner)
{
    // The module carries the same name as the global, so it can be found among its owner's
    // children by that name.
    setObjectName(QStringLiteral("dmlGlobals"));
    SetMultiLineColumns(MultiLineColumns);
    // The tables and queries must exist before the table-access objects below, which are handed
    // pointers to them.
    CreateComponents();
    cmpZipper = new TAbZipper(this);
    cmpUnzipper = new TAbUnZipper(this);
    // Both archivers report whole-archive progress through the same member handler. The abort flag
    // is passed by reference, so the handler can stop either archiver.
    cmpZipper->OnArchiveProgress =
        cmpUnzipper->OnArchiveProgress = [this](QObject* sender, int progress, bool& abort)
    { cmpZipperArchiveProgress(sender, progress, abort); };
    // Per-item progress is shared in the same way: one handler serves zipping and unzipping alike.
    cmpZipper->OnArchiveItemProgress = cmpUnzipper->OnArchiveItemProgress =
        [this](QObject* sender, const TAbArchiveItem& item, int progress, bool& abort)
    { cmpZipperArchiveItemProgress(sender, item, progress, abort); };
    // Database files are looked for in the database folder under the data path.
    DatabasePath = UFiles::PathStr(UFiles::DataPath() + QStringLiteral("database/"));
    // The module starts closed; SetDatabaseActive(true) opens it.
    DatabaseActive = false;
    NewCallPending = false;
    // Each table-access object pairs an editable table with its list query and the key field that
    // links them.
    m_pCallTableAccess = std::make_unique<TDBTableAccess>(tblCall, sqlCall, QStringLiteral("CallNr"));
    m_pCustomerTableAccess =
        std::make_unique<TDBTableAccess>(tblCustomer, sqlCustomer, QStringLiteral("CustomerID"));
    m_pItemTableAccess = std::make_unique<TDBTableAccess>(tblItem, sqlItem, QStringLiteral("SerialNr"));
    // Service contracts have no single key field. An empty key is given here, and TSCTableAccess
    // matches contracts on serial number and customer ID instead.
    m_pServiceContractTableAccess =
        std::make_unique<TSCTableAccess>(tblServiceContract, sqlServiceContract, QString());
    m_pWorkerTableAccess = std::make_unique<TDBTableAccess>(tblWorker, sqlWorker, QStringLiteral("WorkerNr"));
    // Handlers are bound after the tables exist and before any table can be opened.
    BindTableEvents();
    // The global is set only after the steps above have finished, so code reading it does not see
    // a half-built module.
    dmlGlobals = this;
}

TdmlGlobals::~TdmlGlobals()
{
    // The table-access objects are released first, while the tables and queries they point at,
    // which are children of this object, still exist.
    DataModuleDestroy();
    // The global is cleared only if it still points here, so destroying an older module does not
    // unpublish a newer one.
    if (dmlGlobals == this)
        dmlGlobals = nullptr;
}

// Resetting an empty pointer does nothing, so this may run again from the destructor after an
// earlier call.
void TdmlGlobals::DataModuleDestroy()
{
    m_pCallTableAccess.reset();
    m_pCustomerTableAccess.reset();
    m_pItemTableAccess.reset();
    m_pServiceContractTableAccess.reset();
    m_pWorkerTableAccess.reset();
}

// Creates a table owned by this module together with a data source over it. The source is handed
// back through the reference, so a caller fills both members in one call. The table name given is
// the file the table reads.
TTable* TdmlGlobals::NewTable(const char* name, const char* tableName, const char* sourceName,
                              TDataSource*& source)
{
    auto* table = new TTable(this);
    table->setObjectName(QLatin1String(name));
    table->SetTableName(QLatin1String(tableName));
    source = new TDataSource(this);
    source->setObjectName(QLatin1String(sourceName));
    source->SetDataSet(table);
    return table;
}

// Queries owned by the module are built through NewNamedQuery, so other owners can create the same
// query and data source pairing.
TQuery* TdmlGlobals::NewQuery(const char* name, const QStringList& sql, const char* sourceName,
                              TDataSource*& source)
{
    return NewNamedQuery(this, name, sql, sourceName, source);
}

// The owner takes both the query and its data source, so both are deleted with the owner. The SQL
// is set before the source is attached.
TQuery* NewNamedQuery(QObject* owner, const char* name, const QStringList& sql, const char* sourceName,
                      TDataSource*& source)
{
    auto* query = new TQuery(owner);
    query->setObjectName(QLatin1String(name));
    query->SetSQL(sql);
    source = new TDataSource(owner);
    source->setObjectName(QLatin1String(sourceName));
    source->SetDataSet(query);
    return query;
}

// Each definition names the member to fill by pointer-to-member, so one row both creates the field
// and stores it. For example, {&TdmlGlobals::tblCustomerTel, "Tel", S, 25} sets tblCustomerTel to
// a 25-character string field.
void TdmlGlobals::AddFields(TTable* table, std::initializer_list<FieldDef> fields)
{
    for (const FieldDef& def : fields)
        this->*def.member = table->AddField(QLatin1String(def.name), def.type, def.size);
}

void TdmlGlobals::CreateComponents()
{
    // Seven tables are created in this order. CreateFields needs the tables to exist, so it
    // follows them.
    tblCustomer = NewTable("tblCustomer", "Customer.DB", "dsCustomer", dsCustomer);
    tblWorker = NewTable("tblWorker", "Worker.DB", "dsWorker", dsWorker);
    tblServiceContract =
        NewTable("tblServiceContract", "ServiceContract.DB", "dsServiceContract", dsServiceContract);
    tblCall = NewTable("tblCall", "Call.DB", "dsCall", dsCall);
    tblItem = NewTable("tblItem", "Item.DB", "dsItem", dsItem);
    tblCallComments = NewTable("tblCallComments", "CallComments.DB", "dsCallComments", dsCallComments);
    tblStateTimes = NewTable("tblStateTimes", "StateTimes.DB", "dsStateTimes", dsStateTimes);
    CreateFields();

    sqlCall = NewQuery("sqlCall", CallListSql, "dsQCall", dsQCall);
    // A shop keeps years of calls: the list reads the rows it shows, in call number order.
    sqlCall->SetWindowKey(QStringLiteral("CallNr"));
    sqlItem = NewQuery("sqlItem", ItemListSql, "dsQItem", dsQItem);
    sqlServiceContract =
        NewQuery("sqlServiceContract", ServiceContractListSql, "dsQServiceContract", dsQServiceContract);
    // The worker list starts with its call counts; SetWorkersCallsCounted can swap its SQL later.
    sqlWorker = NewQuery("sqlWorker", WorkerListSql(true), "dsQWorker", dsQWorker);
    sqlCustomer = NewQuery("sqlCustomer", CustomerListSql, "dsQCustomer", dsQCustomer);
    sqlRepresentatives =
        NewQuery("sqlRepresentatives", RepresentativesSql, "dsQRepresentatives", dsQRepresentatives);
    // The representatives query is made live, so its rows can be edited through it, and dsCustomer
    // is set as its data source.
    sqlRepresentatives->SetRequestLive(true);
    sqlRepresentatives->SetDataSource(dsCustomer);
    // The ID parameter is typed as a string to match the text customer IDs.
    sqlRepresentatives->ParamByName(QStringLiteral("ID"))->SetDataType(TFieldType::ftString);
}

void TdmlGlobals::BindTableEvents()
{
    // Only the call table takes post and cancel handlers. Together with AfterInsert they track
    // NewCallPending, so the comment written for an unsaved new call can be removed on cancel.
    tblCall->AfterInsert = [this](TDataSet* dataSet) { tblCallAfterInsert(dataSet); };
    tblCall->AfterPost = [this](TDataSet* dataSet) { tblCallAfterPost(dataSet); };
    tblCall->BeforeCancel = [this](TDataSet* dataSet) { tblCallBeforeCancel(dataSet); };
    tblCustomer->AfterInsert = [this](TDataSet* dataSet) { tblCustomerAfterInsert(dataSet); };
    tblWorker->AfterInsert = [this](TDataSet* dataSet) { tblWorkerAfterInsert(dataSet); };
    tblServiceContract->AfterInsert = [this](TDataSet* dataSet) { tblServiceContractAfterInsert(dataSet); };
}

// String sizes are character lengths; the boolean, integer and date fields take 0.
void TdmlGlobals::CreateFields()
{
    AddFields(tblCustomer, {
                               {&TdmlGlobals::tblCustomerCustomerID, "CustomerID", S, 20},
                               {&TdmlGlobals::tblCustomerLastName, "LastName", S, 20},
                               {&TdmlGlobals::tblCustomerFirstName, "FirstName", S, 20},
                               {&TdmlGlobals::tblCustomerCompanyName, "CompanyName", S, 40},
                               {&TdmlGlobals::tblCustomerTel, "Tel", S, 25},
                               {&TdmlGlobals::tblCustomerFax, "Fax", S, 25},
                               {&TdmlGlobals::tblCustomerCell, "Cell", S, 25},
                               {&TdmlGlobals::tblCustomerEmail, "Email", S, 40},
                               {&TdmlGlobals::tblCustomerPhysicalAddr, "PhysicalAddr", S, 80},
                               {&TdmlGlobals::tblCustomerPhysicalCode, "PhysicalCode", S, 10},
                               {&TdmlGlobals::tblCustomerPostalAddr, "PostalAddr", S, 80},
                               {&TdmlGlobals::tblCustomerPostalCode, "PostalCode", S, 10},
                               {&TdmlGlobals::tblCustomerCountry, "Country", S, 20},
                               {&TdmlGlobals::tblCustomerNotes, "Notes", S, 254},
                           });
    // Email is held in 40 characters but shown 50 wide.
    tblCustomerEmail->SetDisplayWidth(50);

    AddFields(tblWorker, {
                             {&TdmlGlobals::tblWorkerWorkerNR, "WorkerNR", S, 10},
                             {&TdmlGlobals::tblWorkerSurname, "Surname", S, 20},
                             {&TdmlGlobals::tblWorkerName, "Name", S, 20},
                             {&TdmlGlobals::tblWorkerIDNR, "IDNR", S, 13},
                             {&TdmlGlobals::tblWorkerIDTypeIsPassport, "IDTypeIsPassport", B, 0},
                             {&TdmlGlobals::tblWorkerCurrentlyEmployed, "CurrentlyEmployed", B, 0},
                         });

    AddFields(tblServiceContract, {
                                      {&TdmlGlobals::tblServiceContractItemSerialNr, "ItemSerialNr", S, 20},
                                      {&TdmlGlobals::tblServiceContractCustomerID, "CustomerID", S, 20},
                                      {&TdmlGlobals::tblServiceContractServiceType, "ServiceType", S, 20},
                                      {&TdmlGlobals::tblServiceContractComments, "Comments", S, 254},
                                      {&TdmlGlobals::tblServiceContractStillValid, "StillValid", B, 0},
                                  });

    // The member for the Comments column is tblCallComments2, because tblCallComments is the
    // comments table.
    AddFields(tblCall, {
                           {&TdmlGlobals::tblCallCallNr, "CallNr", S, 10},
                           {&TdmlGlobals::tblCallCustomerID, "CustomerID", S, 20},
                           {&TdmlGlobals::tblCallWorkerNr, "WorkerNr", S, 10},
                           {&TdmlGlobals::tblCallEquipmentSerialNr, "EquipmentSerialNr", S, 20},
                           {&TdmlGlobals::tblCallOrderNumber, "OrderNumber", S, 10},
                           {&TdmlGlobals::tblCallJobcardNumber, "JobcardNumber", S, 10},
                           {&TdmlGlobals::tblCallDate_Time, "Date_Time", D, 0},
                           {&TdmlGlobals::tblCallStatus, "Status", S, 20},
                           {&TdmlGlobals::tblCallPriority, "Priority", I, 0},
                           {&TdmlGlobals::tblCallDate_TimeFinished, "Date_TimeFinished", D, 0},
                           {&TdmlGlobals::tblCallProblemDescr, "ProblemDescr", S, 254},
                           {&TdmlGlobals::tblCallComments2, "Comments", S, 254},
                           {&TdmlGlobals::tblCallPartsUsedReplaced, "PartsUsedReplaced", S, 254},
                           {&TdmlGlobals::tblCallBillTime, "BillTime", S, 10},
                           {&TdmlGlobals::tblCallBilled, "Billed", B, 0},
                           {&TdmlGlobals::tblCallCallout, "Callout", B, 0},
                           {&TdmlGlobals::tblCallStorageArea, "StorageArea", S, 80},
                           {&TdmlGlobals::tblCallMeterReading, "MeterReading", I, 0},
                       });

    AddFields(tblItem, {
                           {&TdmlGlobals::tblItemSerialNr, "SerialNr", S, 20},
                           {&TdmlGlobals::tblItemBrand, "Brand", S, 40},
                           {&TdmlGlobals::tblItemModel, "Model", S, 30},
                           {&TdmlGlobals::tblItemDescription, "Description", S, 254},
                           {&TdmlGlobals::tblItemOwner, "Owner", S, 20},
                       });
}

// ---------------------------------------------------------------------------------------------------
// Running SQL

std::unique_ptr<TQuery> TdmlGlobals::CreateQuery(const UStrings::ListStr& sql, bool active,
                                                 const QVariantList& params)
{
    // This query is owned by the returned pointer, not by the module, so it is deleted when the
    // caller drops it.
    auto query = std::make_unique<TQuery>();
    query->SetSQL(sql.Strings());
    query->SetDatabaseName(DatabasePath.Str());
    // Parameters come from the SQL once it has been set, and values bind to them by position, in
    // the order the parameters appear.
    const QList<TParam*>& queryParams = query->Params();
    // An empty value list leaves every parameter unset; any other list must match the count
    // exactly. For example, two placeholders given one value throws "The statement takes 2 values,
    // 1 were given".
    if (!params.isEmpty() && params.size() != queryParams.size())
        throw EDatabaseError(QStringLiteral("The statement takes %1 values, %2 were given")
                                 .arg(queryParams.size())
                                 .arg(params.size()));
    for (qsizetype i = 0; i < params.size(); ++i)
        queryParams[i]->SetValue(params[i]);
    // With active set to false the query is only prepared, which lets ExecuteSQL run a statement
    // that returns no rows.
    query->SetActive(active);
    return query;
}

// Runs the SELECT through the session for the database folder rather than through a TQuery. It
// returns the first row, or nothing when there is no row; the SQL lines are joined with CR LF.
std::optional<QVariantList> TdmlGlobals::FirstRow(const UStrings::ListStr& sql, const QVariantList& params)
{
    return TDatabaseSession::ForFolder(DatabasePath.Str())
        .FirstRow(sql.Strings().join(QStringLiteral("\r\n")), params);
}

// Returns true when the SELECT yields no row. Errors from the session pass to the caller.
bool TdmlGlobals::IsQueryEmpty(const UStrings::ListStr& sql, const QVariantList& params)
{
    return !FirstRow(sql, params);
}

// The query lives only for this call. Its errors, including a parameter count mismatch, pass to
// the caller.
void TdmlGlobals::ExecuteSQL(const QString& sql, const QVariantList& params)
{
    const std::unique_ptr<TQuery> query = CreateQuery(UStrings::ListStr(sql), false, params);
    query->ExecSQL();
}

// ---------------------------------------------------------------------------------------------------
// The database's state

void TdmlGlobals::ActivateDataset(TDataSet* dataSet)
{
    // Every failure, a null dataset included, comes out as one Exception whose message starts with
    // "Error activating dataset". Exceptions of other types become the generic message and lose
    // their own text.
    try
    {
        if (!dataSet)
            throw Exception(QStringLiteral("Null instance passed."));
        // Each dataset is pointed at the current DatabasePath just before it opens, so a path
        // changed while the module was closed takes effect on the next open.
        dataSet->SetDatabaseName(DatabasePath.Str());
        dataSet->Open();
    }
    catch (const Exception& e)
    {
        throw Exception(QStringLiteral("Error activating dataset:\r\n\r\n") + e.Message());
    }
    catch (...)
    {
        throw Exception(QStringLiteral("Unknown error activating dataset."));
    }
}

// Brings one dataset in line with the module: it is opened when the database is active and closed
// when not. A null dataset is ignored when closing, but raises through ActivateDataset when
// opening.
void TdmlGlobals::ApplyDatabaseState(TDataSet* dataSet)
{
    if (DatabaseActive)
    {
        ActivateDataset(dataSet);
        return;
    }
    if (dataSet)
        dataSet->Close();
}

// Keeps one lock for as long as the module holds it; a second call leaves the existing lock in
// place. A failure to take the lock is raised as fatal.
void TdmlGlobals::LockDatabase()
{
    if (m_pDatabaseLock)
        return;
    try
    {
        m_pDatabaseLock = std::make_unique<TDatabaseLock>(DatabasePath.Str());
    }
    catch (const Exception& e)
    {
        throw EFatalError(e.Message());
    }
}

// Returns an empty string when the session gives no reason, so callers can test the result with
// isEmpty. Otherwise the notice is filled with the folder's absolute path, in native separators,
// and the reason.
QString TdmlGlobals::ReadOnlyNotice() const
{
    const QString reason = TDatabaseSession::ForFolder(DatabasePath.Str()).ReadOnlyReason();
    if (reason.isEmpty())
        return QString();
    return QStringLiteral(
               "Brenwick can only read the database in\r\n%1\r\n\r\nIts folder may not be written "
               "(%2), so nothing you add, change or delete can be stored. To work on the database, "
               "give your user account the right to write to that folder, then start Brenwick again.")
        .arg(QDir::toNativeSeparators(QDir(DatabasePath.Str()).absolutePath()), reason);
}

// Does nothing when the state already matches, so asking to open twice neither reopens the
// datasets nor notifies the observers again.
void TdmlGlobals::SetDatabaseActive(bool active)
{
    if (active == DatabaseActive)
        return;
    if (active)
        OpenDatabase();
    else
        CloseDatabase();
}

// Any failure here becomes an EFatalError. By this point OpenDatasets has already reset
// DatabaseActive.
void TdmlGlobals::OpenDatabase()
{
    try
    {
        OpenDatasets();
    }
    catch (const Exception& e)
    {
        throw EFatalError(QStringLiteral("An error occurred while trying to activate the database:\r\n\r\n") +
                          e.Message());
    }
    catch (...)
    {
        throw EFatalError(QStringLiteral("Some of the database tables could not be opened!"));
    }
}

void TdmlGlobals::OpenDatasets()
{
    try
    {
        // The folder is checked first, so a missing folder gives a clear message instead of the
        // first table's open error.
        if (!DirectoryExists(DatabasePath.Str()))
            throw Exception(QStringLiteral("The database path could not be found: \r\n") +
                            DatabasePath.Str());
        // The seven tables open before the five list queries that join them, in the order given.
        const std::array<TDataSet*, 12> openingOrder{
            tblCustomer, tblWorker, tblServiceContract, tblCall,   tblItem,    tblCallComments, tblStateTimes,
            sqlCall,     sqlItem,   sqlServiceContract, sqlWorker, sqlCustomer};
        for (TDataSet* dataSet : openingOrder)
            ActivateDataset(dataSet);
        // DatabaseActive is set, and the observers are told, only after all twelve datasets have
        // opened.
        DatabaseActive = true;
        DatabaseSubject.Notify();
    }
    catch (...)
    {
        // The flag is reset before rethrowing, so after any failure callers see the module as
        // closed.
        DatabaseActive = false;
        throw;
    }
}

void TdmlGlobals::CloseDatabase()
{
    // The module's own twelve datasets are closed first, and only then is DatabaseActive cleared.
    const std::array<TDataSet*, 12> closingOrder{
        tblCustomer, tblWorker,       tblServiceContract, tblCall,
        tblItem,     tblCallComments, tblStateTimes,      sqlCall,
        sqlItem,     sqlWorker,       sqlServiceContract, sqlCustomer};
    for (TDataSet* dataSet : closingOrder)
        dataSet->Close();
    DatabaseActive = false;
    // The observers close their own datasets when told, so the files are let go after them.
    try
    {
        DatabaseSubject.Notify();
    }
    catch (...)
    {
        // The files are released even when an observer throws, and the observer's exception still
        // reaches the caller.
        ReleaseDatabaseFiles();
        throw;
    }
    ReleaseDatabaseFiles();
}

void TdmlGlobals::ReleaseDatabaseFiles()
{
    TDatabaseSession::ForFolder(DatabasePath.Str()).Release();
}

// Swaps the worker list between the counted and the uncounted SQL and, if the list was open,
// reopens it on the same worker. For example, with worker W7 current and counted set to false, the
// SQL changes, the list reopens with empty counts, and Locate returns to W7.
void TdmlGlobals::SetWorkersCallsCounted(bool counted)
{
    if (counted == m_workersCallsCounted)
        return;
    m_workersCallsCounted = counted;
    // The current worker is read before the SQL changes, so its row can be found again after the
    // list reopens.
    const bool active = sqlWorker->Active();
    const QString current = active && !sqlWorker->IsEmpty()
                                ? sqlWorker->FieldByName(QStringLiteral("WorkerNR"))->AsString()
                                : QString();
    sqlWorker->SetSQL(WorkerListSql(counted));
    // A closed list keeps the new SQL and uses it on its next open.
    if (!active)
        return;
    ActivateDataset(sqlWorker);
    // An empty list had no current worker to return to.
    if (!current.isEmpty())
        sqlWorker->Locate(QStringLiteral("WorkerNR"), current);
}

void TdmlGlobals::RefreshQueries()
{
    // All five lists close before any of them reopens. A failure while reopening raises through
    // ActivateDataset and leaves the lists after it closed.
    const std::array<TDataSet*, 5> lists{sqlCustomer, sqlWorker, sqlServiceContract, sqlCall, sqlItem};
    for (TDataSet* list : lists)
        list->Close();
    for (TDataSet* list : lists)
        ActivateDataset(list);
}

// ---------------------------------------------------------------------------------------------------
// Service contracts: paired by serial number and customer ID

TSCTableAccess::TSCTableAccess(TDataSet* table, TDataSet* view, const QString& keyField)
    : TDBTableAccess(table, view, keyField)
{
}

TSCTableAccess::~TSCTableAccess() = default;

// Moves the table to the contract that is current in the list.
bool TSCTableAccess::SyncTableToView()
{
    return Sync(View, Table);
}

// Moves the list to the contract that is current in the table.
bool TSCTableAccess::SyncViewToTable()
{
    return Sync(Table, View);
}

// Returns false without moving when CanSync refuses, or when either key is empty in the source
// row, so a blank row never locates anything. Otherwise it returns the result of Locate on both
// keys.
bool TSCTableAccess::Sync(TDataSet* source, TDataSet* target)
{
    if (!CanSync(source, target))
        return false;
    const QString serialNr = source->FieldByName(QStringLiteral("ItemSerialNr"))->AsString();
    const QString customerID = source->FieldByName(QStringLiteral("CustomerID"))->AsString();
    if (serialNr.isEmpty() || customerID.isEmpty())
        return false;
    return target->Locate(QStringLiteral("ItemSerialNr;CustomerID"), QVariantList{serialNr, customerID});
}

// ---------------------------------------------------------------------------------------------------
// New records

namespace
{

const QString CallNrInUseSql = QStringLiteral("SELECT CallNr FROM Call WHERE CallNr = :CallNr");
// A call number is stored in ten characters; automatic numbers have at least six digits.
constexpr int CallNrSize = 10;
constexpr int CallNrDigits = 6;

// Pads the number with leading zeros to the given width. For example, ZeroPadded(42, 6) gives
// "000042", and a number already wider is left as it is, so ZeroPadded(1234567, 6) gives
// "1234567".
QString ZeroPadded(qint64 number, int digits)
{
    return QString::number(number).rightJustified(digits, QLatin1Char('0'));
}

// The exception is built as a value so that each caller can throw it.
Exception NoCallNumberLeft()
{
    return Exception(QStringLiteral("No call number of at most %1 characters is left.").arg(CallNrSize));
}

} // namespace

QString TdmlGlobals::NewCallNumber()
{
    try
    {
        // Numbering goes on from the highest number in use; call numbers typed by hand that are not
        // numbers (a name, a code) are kept and skipped. SQLite reads a number of up to ten digits
        // exactly, and one too large for 64 bits as the largest there is, which ends the walk below. The
        // call file's index of the numbers made only of digits answers this without reading every call.
        qint64 last = 0;
        {
            // SqlHighestCallNumber returns its result in a column named Highest. An empty result
            // leaves numbering at 0, so the first number is 000001.
            const std::unique_ptr<TQuery> query = CreateQuery(UStrings::ListStr(SqlHighestCallNumber), true);
            if (!query->IsEmpty())
                last = query->FieldByName(QStringLiteral("Highest"))->AsString().toLongLong();
        }
        // A number typed with other leading zeros (0042 beside 000042) is a different key: walk past it.
        for (qint64 number = last;;)
        {
            // This is checked before the increment, so ++number cannot overflow.
            if (number == std::numeric_limits<qint64>::max())
                throw NoCallNumberLeft();
            const QString candidate = ZeroPadded(++number, CallNrDigits);
            // For example, from 9999999999 the next candidate has eleven characters, which no
            // longer fits the ten-character field, so the search ends.
            if (candidate.size() > CallNrSize)
                throw NoCallNumberLeft();
            // Each candidate is checked against the database, so a hand-typed 000043 makes the
            // next free number 000044.
            if (!CallNumberInUse(candidate))
                return candidate;
        }
    }
    catch (const Exception& e)
    {
        // Inner failures, including both limits, come out with this prefix; exceptions of other
        // types pass unchanged.
        throw Exception(QStringLiteral("Error Creating a new Call Number: \r\n\r\n") + e.Message());
    }
}

// Tries CUST followed by a four-digit number, from start upward, and returns the first ID not in
// use. Its number is passed back in used, so the caller can start the next search after it. For
// example, with CUST0001 and CUST0002 taken and start at 1, it returns CUST0003 and sets used to
// 3. Numbers past 9999 get more digits, as in CUST10000.
QString TdmlGlobals::NewCustomerID(int start, int& used)
{
    try
    {
        for (int number = start;; ++number)
        {
            const QString id = QStringLiteral("CUST") + ZeroPadded(number, 4);
            if (IsQueryEmpty(
                    UStrings::ListStr("SELECT CustomerID FROM Customer WHERE CustomerID = :CustomerID"),
                    {id}))
            {
                used = number;
                return id;
            }
            // The limit is checked after the look-up, so the largest int is still tried once and
            // ++number never overflows.
            if (number == std::numeric_limits<int>::max())
                throw Exception(QStringLiteral("No customer number is left."));
        }
    }
    catch (const Exception& e)
    {
        throw Exception(QStringLiteral("Error generating a new Customer ID: \r\n\r\n") + e.Message());
    }
}

// The comparison is on the exact text, so 42 and 000042 count as different numbers here.
bool TdmlGlobals::CallNumberInUse(const QString& callNr)
{
    return !IsQueryEmpty(UStrings::ListStr(CallNrInUseSql), {callNr});
}

// Manual numbering needs the Ctrl key held while the record is inserted, and is off whenever
// m_manualNumberingSuppressed is not zero.
bool TdmlGlobals::ManualNumberingRequested() const
{
    return m_manualNumberingSuppressed == 0 && IsCtrlKeyDown();
}

// Returns the trimmed number when it can be used. For an empty, too long or taken number it shows
// the reason and returns empty, so the caller asks again. Cancelling the prompt throws instead,
// which ends the asking loop in tblCallAfterInsert.
QString TdmlGlobals::AskCallNumber()
{
    QString callNr;
    if (!InputQuery(QStringLiteral("Provide Call #"),
                    QStringLiteral("Please type a unique number for the call."), callNr))
        throw Exception(QStringLiteral("No Call record created: Cancelled by user!"));
    // Blanks around the number are no part of it: the checks, the call and its first comment all take it
    // without them.
    callNr = KeyText(callNr);
    QString refusal;
    if (callNr.isEmpty())
        refusal = QStringLiteral("Call Number cannot be null.\nPlease try again.");
    else if (callNr.size() > CallNrSize)
        refusal = QStringLiteral("A call number cannot be longer than %1 characters.\nPlease try again.")
                      .arg(CallNrSize);
    else if (CallNumberInUse(callNr))
        refusal = QStringLiteral("The specified call number is not unique.\nPlease try again.");
    if (refusal.isEmpty())
        return callNr;
    MessageDlg(refusal, mtError, mbOK);
    return {};
}

void TdmlGlobals::tblCallAfterInsert(TDataSet* dataSet)
{
    // A failure leaves this handler as it is: the dataset then drops the new record without its cancel
    // events, so the table is back in browse, NewCallPending keeps its value, and no comment is left
    // (writing the comment is the last step that can fail, and it takes its own row back).
    dataSet->FieldByName(QStringLiteral("Billed"))->SetAsBoolean(false);
    dataSet->FieldByName(QStringLiteral("Callout"))->SetAsBoolean(false);
    // Date_Time is stamped with the moment of insertion, not the moment of saving.
    dataSet->FieldByName(QStringLiteral("Date_Time"))->SetAsDateTime(Now());
    dataSet->FieldByName(QStringLiteral("Priority"))->SetAsInteger(1);
    dataSet->FieldByName(QStringLiteral("Status"))->SetAsString(QStringLiteral("New"));
    dataSet->FieldByName(QStringLiteral("MeterReading"))->SetAsInteger(0);

    // Automatic numbering is tried first. Only when Ctrl is held at insert is the user asked, and
    // the prompt repeats until a usable number is given or it is cancelled.
    QString callNr;
    if (!ManualNumberingRequested())
        callNr = NewCallNumber();
    // An automatic number is never empty, so this loop runs only in manual mode.
    while (callNr.isEmpty())
        callNr = AskCallNumber();
    TField* number = dataSet->FieldByName(QStringLiteral("CallNr"));
    number->SetAsString(callNr);
    // What is filed under the number goes under it exactly as the call holds it.
    callNr = number->AsString();

    // No call has this number, so comments filed under it belong to a new call that was never stored
    // (the program ended while its editor was open): they must not show on this one.
    ExecuteSQL(QStringLiteral("DELETE FROM CallComments WHERE CallNr = :CallNr AND NOT EXISTS "
                              "(SELECT 1 FROM Call WHERE Call.CallNr = CallComments.CallNr)"),
               {callNr});
    AddCallComment(callNr, QStringLiteral("Call Created."));
    // The flag is set last, so only a call whose first comment has been written counts as pending
    // for the cancel handler.
    NewCallPending = true;
}

// Once the call is stored, its comments belong to it, so a later cancel must not delete them.
void TdmlGlobals::tblCallAfterPost(TDataSet*)
{
    NewCallPending = false;
}

// Cancelling a new call that was never posted removes every comment filed under its number,
// starting with "Call Created.". Cancelling an edit of a stored call leaves its comments alone.
void TdmlGlobals::tblCallBeforeCancel(TDataSet* dataSet)
{
    if (!NewCallPending)
        return;
    // The flag is cleared before the delete, so a failure cannot make a later cancel delete again.
    NewCallPending = false;
    try
    {
        ExecSQLOrFail(QStringLiteral("DELETE FROM CallComments WHERE CallNr = :CallNr"),
                      QStringLiteral("Unable to delete relating call comments: \r\n"),
                      {dataSet->FieldByName(QStringLiteral("CallNr"))->AsString()});
    }
    catch (const std::exception&)
    {
        // The cancel goes on whatever happens to the comments.
    }
}

void TdmlGlobals::tblServiceContractAfterInsert(TDataSet* dataSet)
{
    // New contracts start out valid.
    dataSet->FieldByName(QStringLiteral("StillValid"))->SetAsBoolean(true);
}

void TdmlGlobals::tblWorkerAfterInsert(TDataSet* dataSet)
{
    // A new worker is taken as employed and identified by ID number rather than passport.
    dataSet->FieldByName(QStringLiteral("IDTypeIsPassport"))->SetAsBoolean(false);
    dataSet->FieldByName(QStringLiteral("CurrentlyEmployed"))->SetAsBoolean(true);
}

void TdmlGlobals::tblCustomerAfterInsert(TDataSet*)
{
    // A new customer has no defaults.
}

// ---------------------------------------------------------------------------------------------------
// Look-ups, comments and representatives

namespace
{

// Whether the SELECT yields a row; a look-up that cannot run finds nothing.
bool AnyRow(TdmlGlobals& dataModule, const QString& sql, const QVariantList& params)
{
    try
    {
        return !dataModule.IsQueryEmpty(UStrings::ListStr(sql), params);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

} // namespace

// Existence checks never throw: a look-up that fails reports the record as absent.
bool TdmlGlobals::WorkerExists(const QString& workerNr)
{
    return AnyRow(*this, QStringLiteral("Select * FROM Worker Where WorkerNr = :WorkerNr"), {workerNr});
}

bool TdmlGlobals::ItemExists(const QString& serialNr)
{
    return AnyRow(*this, QStringLiteral("Select * FROM Item Where SerialNr = :SerialNr"), {serialNr});
}

bool TdmlGlobals::CustomerExists(const QString& customerID)
{
    return AnyRow(*this, QStringLiteral("Select * FROM Customer Where CustomerID = :CustomerID"),
                  {customerID});
}

// A contract exists only for the exact pair; the same item under another customer does not count.
bool TdmlGlobals::ServiceContractExists(const QString& serialNr, const QString& customerID)
{
    return AnyRow(*this,
                  QStringLiteral("Select * FROM ServiceContract Where (ItemSerialNr = :ItemSerialNr) AND "
                                 "(CustomerID = :CustomerID)"),
                  {serialNr, customerID});
}

// Moves the matching list to the record with the given key, ignoring case, and switches the data
// view to show it. kind is an index into the table below: 0 call, 1 customer, 2 item, 3 service
// contract, 4 worker. Returns false for an unknown kind or a key that is not found, leaving the
// view as it was.
bool TdmlGlobals::GotoRecord(char kind, const QString& key1, const QString& key2)
{
    struct Target
    {
        TQuery* TdmlGlobals::*list;
        const char* fields;
        char view;
    };
    // view is the number handed to ActivateDataView, and it differs from kind. For example, kind 1
    // (customers) shows view 2.
    static const std::array<Target, 5> targets{
        {{&TdmlGlobals::sqlCall, "CallNr", 0},
         {&TdmlGlobals::sqlCustomer, "CustomerID", 2},
         {&TdmlGlobals::sqlItem, "SerialNr", 1},
         {&TdmlGlobals::sqlServiceContract, "ItemSerialNr;CustomerID", 3},
         {&TdmlGlobals::sqlWorker, "WorkerNr", 4}}};
    // The char is converted to int first, so a negative value is rejected rather than read as a
    // large index.
    const int index = kind;
    if (index < 0 || index >= int(targets.size()))
        return false;
    const Target& target = targets[index];
    // Only service contracts use key2; every other list locates on key1 alone.
    const QVariant values =
        target.list == &TdmlGlobals::sqlServiceContract ? QVariant(QVariantList{key1, key2}) : QVariant(key1);
    if (!(this->*target.list)->Locate(QLatin1String(target.fields), values, loCaseInsensitive))
        return false;
    // When no data view exists, the record is still found and true is returned; the trace only
    // notes the missing view.
    if (g_pDataView)
        g_pDataView->ActivateDataView(target.view);
    else
        DebugTrace(QStringLiteral("DMGlobals"), QStringLiteral("TdmlGlobals::GotoRecord"),
                   QStringLiteral("g_pDataView is NULL"));
    return true;
}

// Appends one row to the comments table and returns the new GUID stored as that row's ID. A
// failure cancels the appended row before rethrowing, so the comments table is not left in insert
// state.
QString TdmlGlobals::AddCallComment(const QString& callNr, const QString& comment)
{
    const QString id = NewGuidString();
    try
    {
        tblCallComments->Append();
        tblCallComments->FieldByName(QStringLiteral("DateTime"))->SetAsDateTime(Now());
        tblCallComments->FieldByName(QStringLiteral("ID"))->SetAsString(id);
        tblCallComments->FieldByName(QStringLiteral("CallNr"))->SetAsString(callNr);
        tblCallComments->FieldByName(QStringLiteral("CommentLine"))->SetAsString(comment);
        tblCallComments->Post();
    }
    catch (...)
    {
        tblCallComments->Cancel();
        throw;
    }
    return id;
}

QString TdmlGlobals::AddRepresentative(const QString& customerID, const QString& name, const QString& surname,
                                       const QString& mobile, const QString& email)
{
    const QString recID = NewGuidString();
    // Inserts the row directly with SQL and returns the new GUID it is stored under.
    ExecuteSQL(QStringLiteral("INSERT INTO Representative (RecID, FK_Customer, Name, Surname, Mobile, Email) "
                              "VALUES (:RecID, :FK_Customer, :Name, :Surname, :Mobile, :Email)"),
               {recID, customerID, name, surname, mobile, email});
    return recID;
}

// ---------------------------------------------------------------------------------------------------
// Deletes

namespace
{

// These prefixes go before a failed step's message and name what could not be deleted.
const QString CallTableFailed = QStringLiteral("Unable to delete record from the Call table: \r\n");
const QString CommentsFailed = QStringLiteral("Unable to delete relating call comments: \r\n");
const QString ItemFailed = QStringLiteral("Unable to delete Item record: \r\n");
const QString CallsFailed = QStringLiteral("Unable to delete relating Calls: \r\n");
const QString ContractsFailed = QStringLiteral("Unable to delete relating Service Contracts: \r\n");

// Runs the delete; a failure's message comes after the prefix.
void WithPrefix(const QString& prefix, const std::function<void()>& remove)
{
    try
    {
        remove();
    }
    catch (const Exception& e)
    {
        // Only Exception is wrapped; exceptions of other types pass through unchanged.
        throw Exception(prefix + e.Message());
    }
}

} // namespace

// Does the same wrapping as WithPrefix, but for one statement with its parameters.
void TdmlGlobals::ExecSQLOrFail(const QString& sql, const QString& failText, const QVariantList& params)
{
    try
    {
        ExecuteSQL(sql, params);
    }
    catch (const Exception& e)
    {
        throw Exception(failText + e.Message());
    }
}

// Runs every step in order against the same key inside one transaction, commits, then refreshes
// the named tables. steps must not be empty, because the first step's fail text labels a
// transaction that cannot start or commit. A failing step throws out of the loop before Commit, so
// the later steps and the refresh are skipped.
void TdmlGlobals::RunDelete(std::initializer_list<DeleteStep> steps, const QVariantList& key,
                            std::initializer_list<TDataSet*> refreshed)
{
    const QString& firstFailText = steps.begin()->failText;
    // The hourglass cursor shows for the whole delete and goes away on any exit.
    TCursorGuard hourglass;
    // optional lets the transaction start inside the try, so a failure to start gets the prefix,
    // while the transaction stays alive for the steps and the commit.
    std::optional<TTransaction> transaction;
    try
    {
        transaction.emplace(TDatabaseSession::ForFolder(DatabasePath.Str()));
    }
    catch (const Exception& e)
    {
        throw Exception(firstFailText + e.Message());
    }
    // Every step is given the whole key list, so each statement must take exactly those
    // parameters. For example, DeleteServiceContract passes two values, so its one statement has
    // two placeholders.
    for (const DeleteStep& step : steps)
        ExecSQLOrFail(step.sql, step.failText, key);
    try
    {
        transaction->Commit();
    }
    catch (const Exception& e)
    {
        throw Exception(firstFailText + e.Message());
    }
    // The tables are refreshed only after a successful commit.
    for (TDataSet* table : refreshed)
        table->Refresh();
}

void TdmlGlobals::DeleteCall(const QString& callNr)
{
    WithPrefix(QStringLiteral("Error Deleting Call: \r\n\r\n"),
               [&]
               {
                   // The call row is deleted before its comments. Both deletes run in one
                   // transaction, and only tblCall is refreshed.
                   RunDelete(
                       {{QStringLiteral("DELETE FROM Call WHERE CallNr = :CallNr"), CallTableFailed},
                        {QStringLiteral("DELETE FROM CallComments WHERE CallNr = :CallNr"), CommentsFailed}},
                       {callNr}, {tblCall});
               });
}

void TdmlGlobals::DeleteWorker(const QString& workerNr)
{
    // Only the worker row is deleted; calls that name this worker keep their WorkerNr.
    RunDelete({{QStringLiteral("DELETE FROM Worker WHERE WorkerNr = :WorkerNr"),
                QStringLiteral("Unable to delete Worker: \r\n")}},
              {workerNr}, {tblWorker});
}

void TdmlGlobals::DeleteItem(const QString& serialNr)
{
    WithPrefix(QStringLiteral("Error Deleting Item: \r\n\r\n"),
               [&]
               {
                   // Comments are deleted while their calls still exist, because the comments'
                   // subquery finds them through the Call table. Swapping these two steps would
                   // leave the comments behind.
                   RunDelete(
                       {{QStringLiteral("DELETE FROM Item WHERE SerialNr = :SerialNr"), ItemFailed},
                        {QStringLiteral("DELETE FROM CallComments WHERE CallNr IN "
                                        "(SELECT CallNr FROM Call WHERE EquipmentSerialNr = :SerialNr)"),
                         CommentsFailed},
                        {QStringLiteral("DELETE FROM Call WHERE EquipmentSerialNr = :SerialNr"), CallsFailed},
                        {QStringLiteral("DELETE FROM ServiceContract WHERE ItemSerialNr = :SerialNr"),
                         ContractsFailed}},
                       {serialNr}, {tblItem, tblCall, tblServiceContract});
               });
}

void TdmlGlobals::DeleteCustomer(const QString& customerID)
{
    WithPrefix(QStringLiteral("Error Deleting Customer: \r\n\r\n"),
               [&]
               {
                   // Follows the same order as DeleteItem: comments go before calls, since their
                   // subquery reads Call. Items owned by the customer are deleted by Owner, and
                   // representatives go last.
                   RunDelete(
                       {{QStringLiteral("DELETE FROM Customer WHERE CustomerID = :CustomerID"),
                         QStringLiteral("Unable to delete Customer record: \r\n")},
                        {QStringLiteral("DELETE FROM Item WHERE Owner = :CustomerID"), ItemFailed},
                        {QStringLiteral("DELETE FROM CallComments WHERE CallNr IN "
                                        "(SELECT CallNr FROM Call WHERE CustomerID = :CustomerID)"),
                         CommentsFailed},
                        {QStringLiteral("DELETE FROM Call WHERE CustomerID = :CustomerID"), CallsFailed},
                        {QStringLiteral("DELETE FROM ServiceContract WHERE CustomerID = :CustomerID"),
                         ContractsFailed},
                        {QStringLiteral("DELETE FROM Representative WHERE FK_Customer = :CustomerID"),
                         QStringLiteral("Unable to delete relating Representatives: \r\n")}},
                       {customerID}, {tblCustomer, tblItem, tblCall, tblServiceContract});
               });
}

void TdmlGlobals::DeleteServiceContract(const QString& serialNr, const QString& customerID)
{
    // Matches on both keys, so other contracts for the same item or the same customer remain.
    RunDelete({{QStringLiteral("DELETE FROM ServiceContract WHERE ItemSerialNr = :ItemSerialNr AND "
                               "CustomerID = :CustomerID"),
                QStringLiteral("Unable to delete Service Contract: \r\n")}},
              {serialNr, customerID}, {tblServiceContract});
}

void TdmlGlobals::DeleteRepresentative(const QString& recID)
{
    // The refresh list is empty, so no dataset is refreshed here.
    RunDelete({{QStringLiteral("DELETE FROM Representative WHERE RecID = :RecID"),
                QStringLiteral("Unable to delete Representative: \r\n")}},
              {recID}, {});
}
