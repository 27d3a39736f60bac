// Times the data engine on a database of the size users keep: 100,000 calls, 20,000 customers, 30,000
// items. Prints one line a measurement; asserts nothing.
#include "data/Queries.h"
#include "platform/db/DB.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace
{

// The sizes, divided by the program's first argument (default 1) for a quick run.
int kCalls = 100000;
int kCustomers = 20000;
int kItems = 30000;
const int kWorkers = 50;

QString Padded(int number, int width = 6)
{
    return QString::number(number).rightJustified(width, '0');
}

// Spreads call i over `count` customers or items; 64-bit, as i * step exceeds an int.
int Spread(int i, int step, int count)
{
    return int(qint64(i) * step % count);
}

void Time(const char* what, const std::function<QString()>& action)
{
    QElapsedTimer timer;
    timer.start();
    const QString result = action();
    std::printf("%-48s %8.1f ms  %s\n", what, timer.nsecsElapsed() / 1e6, qPrintable(result));
}

void Fill(TDatabaseSession& session)
{
    for (const QString& create : {SqlCreateCall, SqlCreateCustomer, SqlCreateItem, SqlCreateWorker})
        session.Exec(create);
    TTransaction transaction(session);
    for (int i = 0; i < kCustomers; ++i)
        session.Exec("INSERT INTO Customer (CustomerID, CompanyName, LastName) VALUES (?, ?, ?)",
                     {"C" + Padded(i), "Company " + Padded(i), "Name" + QString::number(i % 977)});
    for (int i = 0; i < kItems; ++i)
        session.Exec("INSERT INTO Item (SerialNr, Brand, Model, Description, Owner) VALUES (?, ?, ?, ?, ?)",
                     {"S" + Padded(i), "Brand" + QString::number(i % 40), "M" + QString::number(i % 300),
                      "Description of item " + QString::number(i), "C" + Padded(i % kCustomers)});
    for (int i = 0; i < kWorkers; ++i)
        session.Exec("INSERT INTO Worker (WorkerNR, Name, Surname) VALUES (?, ?, ?)",
                     {"W" + Padded(i, 3), "Name" + QString::number(i), "Surname" + QString::number(i)});
    static const char* const statuses[] = {"New", "Busy", "Pending", "Awaiting Parts", "Complete"};
    const QDateTime start(QDate(2015, 1, 1), QTime(8, 0));
    for (int i = 0; i < kCalls; ++i)
        session.Exec("INSERT INTO Call (CallNr, CustomerID, WorkerNr, EquipmentSerialNr, Date_Time, Status, "
                     "Priority, Billed) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     {Padded(i + 1), "C" + Padded(Spread(i, 7919, kCustomers)), "W" + Padded(i % kWorkers, 3),
                      "S" + Padded(Spread(i, 104729, kItems)), start.addSecs(qint64(i) * 2700),
                      statuses[i % 5], 1 + i % 3, i % 5 == 4 && i % 2 == 0});
    transaction.Commit();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int divisor = qMax(1, app.arguments().value(1).toInt());
    kCalls /= divisor;
    kCustomers /= divisor;
    kItems /= divisor;
    QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("BENCH_KEEP"));
    std::printf("database in %s\n", qPrintable(dir.path()));
    const QString folder = dir.path() + "/database/";
    QDir().mkpath(folder);
    TDatabaseSession& session = TDatabaseSession::ForFolder(folder);
    Time("fill (100,000 calls, one transaction)", [&] { return (Fill(session), QString()); });
    session.Release();

    TQuery calls;
    calls.SetDatabaseName(folder);
    calls.SetSQL(SqlCallsList);
    Time("connect and open the calls list",
         [&] { return (calls.Open(), QString("%1 fetched").arg(calls.FetchedRecordCount())); });
    // The customer whose first call comes last among the first calls of all customers.
    const QString late = "Company " + Padded(Spread(kCustomers - 1, 7919, kCustomers));
    Time("partial Locate on CompanyName (late row)",
         [&]
         {
             const bool found = calls.Locate("CompanyName", late.toUpper(), loPartialKey | loCaseInsensitive);
             return QString("found %1 at row %2").arg(found).arg(calls.RecNo());
         });
    Time("the same Locate again (rows already read)",
         [&]
         {
             const bool found = calls.Locate("CompanyName", late.toUpper(), loPartialKey | loCaseInsensitive);
             return QString("found %1 at row %2").arg(found).arg(calls.RecNo());
         });
    Time("partial Locate without a match (reads every row)",
         [&] {
             return QString("found %1")
                 .arg(calls.Locate("CompanyName", "Nobody", loPartialKey | loCaseInsensitive));
         });
    Time("the same miss again",
         [&] {
             return QString("found %1")
                 .arg(calls.Locate("CompanyName", "Nobody", loPartialKey | loCaseInsensitive));
         });
    Time("RecordCount (reads every row)", [&] { return QString::number(calls.RecordCount()); });
    Time("close and open again", [&] { return (calls.Close(), calls.Open(), QString()); });
    Time("navigation filter Status='Complete'and Billed='False'",
         [&]
         {
             calls.SetFilter("Status='Complete'and Billed='False'");
             calls.SetFiltered(true);
             return QString("%1 fetched").arg(calls.FetchedRecordCount());
         });
    Time("  its RecordCount", [&] { return QString::number(calls.RecordCount()); });
    calls.SetFiltered(false);
    Time("sort by CompanyName (keeps the record)",
         [&]
         {
             calls.SetSortField("CompanyName");
             return QString("%1 fetched").arg(calls.FetchedRecordCount());
         });
    calls.Close();

    TQuery monthly;
    monthly.SetDatabaseName(folder);
    monthly.SetSQL(SqlCallsList + "WHERE C.Date_Time >= :First AND C.Date_Time < :Next");
    monthly.ParamByName("First")->SetAsDateTime(QDateTime(QDate(2020, 6, 1), QTime(0, 0)));
    monthly.ParamByName("Next")->SetAsDateTime(QDateTime(QDate(2020, 7, 1), QTime(0, 0)));
    Time("calls of one month, open and count",
         [&] { return (monthly.Open(), QString::number(monthly.RecordCount())); });

    TTable table;
    table.SetDatabaseName(folder);
    table.SetTableName("Call.DB");
    Time("open the Call table", [&] { return (table.Open(), table.FieldByName("CallNr")->AsString()); });
    Time("Locate by key", [&] { return QString::number(table.Locate("CallNr", Padded(87654))); });
    Time("1,000 x Next",
         [&]
         {
             for (int i = 0; i < 1000; ++i)
                 table.Next();
             return table.FieldByName("CallNr")->AsString();
         });
    Time("RecNo", [&] { return QString::number(table.RecNo()); });
    Time("Locate on Status, case-insensitive",
         [&]
         {
             table.First();
             return QString::number(table.Locate("Status", "complete", loCaseInsensitive));
         });
    Time("RecordCount", [&] { return QString::number(table.RecordCount()); });
    return 0;
}
