#include "data/Queries.h"

// Running a CREATE TABLE makes the table's file in the database folder (Call.db for table Call).
// Text literals are single-quoted. A joined row that is missing leaves its columns empty, while a joined
// row with an empty part (a brand without a model) still shows the rest. The calls list's text ends with a
// line break so that conditions can be appended to it.
namespace Queries
{

const QString SqlCallsList = QStringLiteral(
    "Select C.CallNr, C.WorkerNr, C.CustomerID, Z.CompanyName, C.EquipmentSerialNr,   "
    "(CASE WHEN I.SerialNr IS NOT NULL THEN COALESCE(I.Brand, '') || ' ' || COALESCE(I.Model, '') || ' ' || "
    "COALESCE(I.Description, '') END) AS Item,\t"
    "(CASE WHEN W.WorkerNR IS NOT NULL THEN COALESCE(W.Name, '') || ' ' || COALESCE(W.Surname, '') END) AS "
    "Worker,\t"
    "C.JobcardNumber, C.OrderNumber, C.Date_Time, C.Status, C.Priority, C.Billed\r\n"
    "FROM Call C\r\n"
    "LEFT OUTER JOIN Customer Z ON (C.CustomerID = Z.CustomerID)\r\n"
    "LEFT OUTER JOIN Item I ON (C.EquipmentSerialNr = I.SerialNr)\r\n"
    "LEFT OUTER JOIN Worker W ON (C.WorkerNr = W.WorkerNR)\r\n");

const QString SqlCreateCall = QStringLiteral(
    "CREATE TABLE Call (  CallNr CHAR(10),  CustomerID CHAR(20),  WorkerNr CHAR(10),  EquipmentSerialNr "
    "CHAR(20),  "
    "OrderNumber CHAR(10),  JobcardNumber CHAR(10),  Date_Time DATE,  Status CHAR(20),  Priority INTEGER,  "
    "Date_TimeFinished DATE,  ProblemDescr CHAR(254),  Comments CHAR(254),  PartsUsedReplaced CHAR(254),  "
    "BillTime CHAR(10),  Billed BOOLEAN,  Callout BOOLEAN,  StorageArea CHAR(80),  MeterReading INTEGER,"
    "PRIMARY KEY (CallNr));");

const QString SqlCreateCallComments = QStringLiteral(
    "CREATE TABLE CallComments (  CallNr CHAR(10),  ID CHAR(40),  DateTime TIMESTAMP,  CommentLine CHAR(255),"
    "PRIMARY KEY (ID));");

const QString SqlCreateCustomer = QStringLiteral("CREATE TABLE Customer (  CustomerID CHAR(20),  LastName "
                                                 "CHAR(20),  FirstName CHAR(20),  CompanyName CHAR(40),  "
                                                 "Tel CHAR(25),  Fax CHAR(25),  Cell CHAR(25),  Email "
                                                 "CHAR(50),  PhysicalAddr CHAR(80),  PhysicalCode CHAR(10),  "
                                                 "PostalAddr CHAR(80),  PostalCode CHAR(10),  Country "
                                                 "CHAR(20),  Notes CHAR(255),PRIMARY KEY (CustomerID));");

const QString SqlCreateItem = QStringLiteral(
    "CREATE TABLE Item (  SerialNr CHAR(20),  Brand CHAR(40),  Model CHAR(30),  Description CHAR(254),  "
    "Owner CHAR(20),PRIMARY KEY (SerialNr));");

const QString SqlCreateRepresentative =
    QStringLiteral("CREATE TABLE Representative (   RecID CHAR(40),   FK_Customer CHAR(20),   Name CHAR(25), "
                   "  Surname CHAR(25),   "
                   "Mobile CHAR(20),   Email CHAR(60),PRIMARY KEY (RecID));");

const QString SqlCreateServiceContract =
    QStringLiteral("CREATE TABLE ServiceContract (   ItemSerialNr CHAR(20),   CustomerID CHAR(20),   "
                   "ServiceType CHAR(20),   "
                   "Comments CHAR(254),   StillValid BOOLEAN, PRIMARY KEY (ItemSerialNr));");

const QString SqlCreateStateTimes =
    QStringLiteral("CREATE TABLE StateTimes (   CallNR CHAR(10),   State CHAR(20),   DT DATE,   GUID "
                   "CHAR(40),PRIMARY KEY (CallNR));");

const QString SqlCreateWorker =
    QStringLiteral("CREATE TABLE Worker (   WorkerNR CHAR(10),   Surname CHAR(20),   Name CHAR(20),   "
                   "IDTypeIsPassport BOOLEAN,   "
                   "CurrentlyEmployed BOOLEAN,   IDNr CHAR(13),PRIMARY KEY (WorkerNR));");

const QList<QPair<QString, QString>> SqlTables{
    {QStringLiteral("Call"), SqlCreateCall},
    {QStringLiteral("CallComments"), SqlCreateCallComments},
    {QStringLiteral("Customer"), SqlCreateCustomer},
    {QStringLiteral("Item"), SqlCreateItem},
    {QStringLiteral("Representative"), SqlCreateRepresentative},
    {QStringLiteral("ServiceContract"), SqlCreateServiceContract},
    {QStringLiteral("StateTimes"), SqlCreateStateTimes},
    {QStringLiteral("Worker"), SqlCreateWorker},
};

// A name stands for its column in every table: a call's Comments, which no editor shows, is a memo like a
// contract's.
const QStringList MultiLineColumns{QStringLiteral("ProblemDescr"),      QStringLiteral("Comments"),
                                   QStringLiteral("PartsUsedReplaced"), QStringLiteral("PhysicalAddr"),
                                   QStringLiteral("PostalAddr"),        QStringLiteral("Notes"),
                                   QStringLiteral("Description")};

namespace
{
// The call numbers made only of digits, and the number each stands for.
const QString CallNumberDigitsOnly = QStringLiteral("CallNr NOT GLOB '*[^0-9]*'");
const QString CallNumberValue = QStringLiteral("CAST(CallNr AS INTEGER)");
} // namespace

// The engine serves it from the index Call_Number below because it repeats that index's expression and
// condition word for word.
const QString SqlHighestCallNumber = QStringLiteral("SELECT MAX(") + CallNumberValue +
                                     QStringLiteral(") AS Highest FROM Call WHERE ") + CallNumberDigitsOnly;

// The columns the lists join on, sort by and search in. The calls list holds its rows' call numbers in
// its order, so each column it sorts by is indexed together with the call number: the engine then reads
// that order from the index alone. A list's search ignores letter case, so the columns searched also have
// an index that ignores it.
const QList<QPair<QString, QString>> SqlCreateIndexes{
    // Also holds every column the list joins on, so a sort by a joined table's column reads the calls from
    // this index instead of from the table.
    {QStringLiteral("Call"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS Call_CustomerID_Joins ON Call (CustomerID, "
                    "CallNr, EquipmentSerialNr, WorkerNr)")},
    {QStringLiteral("Call"),
     QStringLiteral(
         "CREATE INDEX IF NOT EXISTS Call_EquipmentSerialNr_CallNr ON Call (EquipmentSerialNr, CallNr)")},
    {QStringLiteral("Call"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS Call_WorkerNr_CallNr ON Call (WorkerNr, CallNr)")},
    {QStringLiteral("Call"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS Call_Status_CallNr ON Call (Status, CallNr)")},
    {QStringLiteral("Call"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS Call_Priority_CallNr ON Call (Priority, CallNr)")},
    {QStringLiteral("Call"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS Call_Date_Time_CallNr ON Call (Date_Time, CallNr)")},
    {QStringLiteral("Call"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS Call_OrderNumber_CallNr ON Call (OrderNumber, CallNr)")},
    {QStringLiteral("Call"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS Call_JobcardNumber_CallNr ON Call (JobcardNumber, CallNr)")},
    {QStringLiteral("Call"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS Call_CallNr_NoCase ON Call (CallNr COLLATE NOCASE)")},
    {QStringLiteral("Call"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS Call_CustomerID_NoCase ON Call (CustomerID COLLATE NOCASE)")},
    {QStringLiteral("Call"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS Call_EquipmentSerialNr_NoCase ON Call "
                    "(EquipmentSerialNr COLLATE NOCASE)")},
    {QStringLiteral("Call"),
     QStringLiteral(
         "CREATE INDEX IF NOT EXISTS Call_JobcardNumber_NoCase ON Call (JobcardNumber COLLATE NOCASE)")},
    // The highest call number made only of digits, for the next automatic number.
    {QStringLiteral("Call"), QStringLiteral("CREATE INDEX IF NOT EXISTS Call_Number ON Call (") +
                                 CallNumberValue + QStringLiteral(") WHERE ") + CallNumberDigitsOnly},
    // A call's comments in date order come straight from this index, however many the call has.
    {QStringLiteral("CallComments"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS CallComments_CallNr_DateTime ON "
                    "CallComments (CallNr, DateTime)")},
    {QStringLiteral("Customer"),
     QStringLiteral(
         "CREATE INDEX IF NOT EXISTS Customer_CompanyName_NoCase ON Customer (CompanyName COLLATE NOCASE)")},
    {QStringLiteral("Item"), QStringLiteral("CREATE INDEX IF NOT EXISTS Item_Owner ON Item (Owner)")},
    {QStringLiteral("Representative"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS Representative_FK_Customer ON Representative (FK_Customer)")},
    {QStringLiteral("ServiceContract"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS ServiceContract_CustomerID ON ServiceContract (CustomerID)")},
};

// Indexes of earlier copies of the program that the ones above replace, by table name.
const QList<QPair<QString, QString>> SqlRetiredIndexes{
    {QStringLiteral("Call"), QStringLiteral("Call_CustomerID")},
    {QStringLiteral("Call"), QStringLiteral("Call_EquipmentSerialNr")},
    {QStringLiteral("Call"), QStringLiteral("Call_WorkerNr")},
    {QStringLiteral("Call"), QStringLiteral("Call_Status")},
    {QStringLiteral("Call"), QStringLiteral("Call_Priority")},
    {QStringLiteral("Call"), QStringLiteral("Call_Date_Time")},
    {QStringLiteral("Call"), QStringLiteral("Call_OrderNumber")},
    {QStringLiteral("Call"), QStringLiteral("Call_JobcardNumber")},
    {QStringLiteral("CallComments"), QStringLiteral("CallComments_CallNr")},
};

} // namespace Queries
