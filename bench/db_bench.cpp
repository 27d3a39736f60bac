// Times the data engine on a database of the size users keep: 100,000 calls with 5 comments each,
// 20,000 customers, 30,000 items. Asserts nothing about time.
//
//   brenwick_bench_db create FOLDER [DIVISOR]   makes the data in FOLDER/database/ (sizes divided by
//                                               DIVISOR for a quick run) and, in FOLDER/sqlite3/, scripts
//                                               that run the same SQL with the sqlite3 command
//   brenwick_bench_db report FOLDER             times the engine's operations in one process, a line each
//   brenwick_bench_db OPERATION FOLDER          runs one operation, for a timing tool to time the whole
//                                               process; exits 1 when its result is not the one expected
//
// Operations: open (the calls list and a grid's first rows), miss (a search that finds nothing), far (a
// search whose match lies far down), all (read every row, then close).
#include "bench/BenchData.h"
#include "data/Queries.h"
#include "platform/db/DB.h"
#include "platform/ui/DBGrid.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <functional>
#include <map>

namespace
{

// Builds a synthetic service database and times the calls list over it, in three modes picked by
// main. Create fills every table in one transaction through Fill, then writes sqlite3 scripts
// whose row limits come from running the same searches through the engine. Each single operation
// opens its own CallsList, checks its result against COUNT(*) queries from CountOf, and becomes
// the process exit code through the Operations map. Report runs one TQuery through a fixed
// sequence in which each step relies on what earlier steps fetched, so reordering its Time calls
// changes what is measured.
const int kWorkers = 50;
const int kCommentsPerCall = 5;
const TLocateOptions kSearch = loCaseInsensitive | loPartialKey;
const QString kNobody = QStringLiteral("NOBODY");

// Zero-pads to `width` digits, so Padded(42) is "000042" and Padded(7, 3) is "007"; a wider number
// is kept whole, not cut.
QString Padded(int number, int width = 6)
{
    return QString::number(number).rightJustified(width, '0');
}

// Spreads call i over `count` customers or items; 64-bit, as i * step exceeds an int.
int Spread(int i, int step, int count)
{
    // With 99,999 calls and step 104729 the product is about 1.05e10, past the int range.
    // Spread(3, 7919, 20000) is 23757 % 20000 = 3757.
    return int(qint64(i) * step % count);
}

// The customer whose first call comes last among the first calls of all customers: the first `customers`
// calls meet every customer once, so a search for it reads that many rows.
QString LateCompany(int customers)
{
    // For 20,000 customers: 19999 * 7919 mod 20000 is -7919 mod 20000 = 12081, so the name is
    // "Company 012081".
    return "Company " + Padded(Spread(customers - 1, 7919, customers));
}

void Time(const char* what, const std::function<QString()>& action)
{
    QElapsedTimer timer;
    timer.start();
    // Only the action, including the building of its result text, lies inside the timed span;
    // printing does not.
    const QString result = action();
    std::printf("%-52s %8.1f ms  %s\n", what, timer.nsecsElapsed() / 1e6, qPrintable(result));
}

void Fill(TDatabaseSession& session, int calls, int customers, int items)
{
    // Every row goes in under the one transaction below; nothing is kept unless Commit is reached.
    CreateMissingTables(session);
    TTransaction transaction(session);
    for (int i = 0; i < customers; ++i)
        session.Exec("INSERT INTO Customer (CustomerID, CompanyName, LastName) VALUES (?, ?, ?)",
                     {"C" + Padded(i), "Company " + Padded(i), "Name" + QString::number(i % 977)});
    for (int i = 0; i < items; ++i)
        session.Exec("INSERT INTO Item (SerialNr, Brand, Model, Description, Owner) VALUES (?, ?, ?, ?, ?)",
                     {"S" + Padded(i), "Brand" + QString::number(i % 40), "M" + QString::number(i % 300),
                      "Description of item " + QString::number(i), "C" + Padded(i % customers)});
    for (int i = 0; i < kWorkers; ++i)
        session.Exec("INSERT INTO Worker (WorkerNR, Name, Surname) VALUES (?, ?, ?)",
                     {"W" + Padded(i, 3), "Name" + QString::number(i), "Surname" + QString::number(i)});
    static const char* const statuses[] = {"New", "Busy", "Pending", "Awaiting Parts", "Complete"};
    // Call i is stamped i * 2700 seconds (45 minutes) after this start; the comment SQL below uses
    // the same start so comments follow their calls.
    const QDateTime start(QDate(2015, 1, 1), QTime(8, 0));
    // Status cycles through the five entries by i % 5, priority runs 1 to 3, and Billed is true
    // only when i % 10 is 4, so one call in ten is billed and each of those is "Complete".
    for (int i = 0; i < calls; ++i)
        session.Exec("INSERT INTO Call (CallNr, CustomerID, WorkerNr, EquipmentSerialNr, Date_Time, Status, "
                     "Priority, Billed) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     {Padded(i + 1), "C" + Padded(Spread(i, 7919, customers)), "W" + Padded(i % kWorkers, 3),
                      "S" + Padded(Spread(i, 104729, items)), start.addSecs(qint64(i) * 2700),
                      statuses[i % 5], 1 + i % 3, i % 5 == 4 && i % 2 == 0});
    // Five comments a call, an hour apart from the call's own time, made by SQLite itself: binding 500,000
    // rows one by one would take longer than everything else together.
    session.Exec("INSERT INTO CallComments (CallNr, ID, DateTime, CommentLine) "
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
                 "SELECT printf('%06d', i / ?2 + 1), "
                 "printf('{%08X-%04X-4%03X-8000-%012X}', i / ?2, i % ?2, i % 4096, i), "
                 "strftime('%Y-%m-%d %H:%M:%f', '2015-01-01 08:00', "
                 "printf('+%d seconds', (i / ?2) * 2700 + (i % ?2 + 1) * 3600)), "
                 "printf('Comment %d of call %d: checked the unit and spoke to the customer', i % ?2 + 1, "
                 "i / ?2 + 1) FROM n",
                 {qint64(calls) * kCommentsPerCall - 1, kCommentsPerCall});
    // Without this commit the transaction's destructor runs with nothing committed.
    transaction.Commit();
}

int CountOf(const QString& folder, const QString& table)
{
    // A fresh query on every call, so each count reads the table as it is at that moment.
    TQuery count;
    count.SetDatabaseName(DatabaseFolder(folder));
    count.SetSQL("SELECT COUNT(*) AS N FROM " + table);
    count.Open();
    return count.FieldByName("N")->AsInteger();
}

// The calls list, open.
struct CallsList
{
    // Opened in the constructor and closed by its own destruction when the CallsList goes out of
    // scope.
    TQuery calls;

    explicit CallsList(const QString& folder)
    {
        calls.SetDatabaseName(DatabaseFolder(folder));
        calls.SetSQL(SqlCallsList);
        calls.Open();
    }
};

// ---------------------------------------------------------------------------------------------------
// One operation a process

bool OpenList(const QString& folder)
{
    CallsList list(folder);
    // Passes when exactly one grid batch is fetched, or every call when the table holds fewer.
    list.calls.FetchMore(TDBGridModel::kFetchBatch - 1);
    return list.calls.FetchedRecordCount() == qMin(TDBGridModel::kFetchBatch, CountOf(folder, "Call"));
}

bool SearchMiss(const QString& folder)
{
    CallsList list(folder);
    // No company name starts with "NOBODY", so the search reads to the last row and must fail.
    return !list.calls.Locate("CompanyName", kNobody, kSearch);
}

bool SearchFar(const QString& folder)
{
    const int customers = CountOf(folder, "Customer");
    CallsList list(folder);
    // The name is upper-cased so the match works only through loCaseInsensitive; the row check
    // treats RecNo as counting from zero, as WriteScripts does.
    return list.calls.Locate("CompanyName", LateCompany(customers).toUpper(), kSearch) &&
           list.calls.RecNo() == customers - 1;
}

bool ReadAll(const QString& folder)
{
    CallsList list(folder);
    // RecordCount must reach every row for this to equal the COUNT(*) result; the Close after it
    // falls inside the timed process.
    const bool all = list.calls.RecordCount() == CountOf(folder, "Call");
    list.calls.Close();
    return all;
}

const std::map<QString, std::function<bool(const QString&)>>& Operations()
{
    // main looks commands up here, so a new operation needs only an entry mapping its name to a
    // function that returns whether its result was as expected.
    static const std::map<QString, std::function<bool(const QString&)>> operations{
        {"open", OpenList}, {"miss", SearchMiss}, {"far", SearchFar}, {"all", ReadAll}};
    return operations;
}

// ---------------------------------------------------------------------------------------------------
// The same SQL for the sqlite3 command

void WriteScripts(const QString& folder)
{
    int farRows = 0;
    {
        // Inside its own block so the query is gone before the scripts are written.
        CallsList list(folder);
        list.calls.Locate("CompanyName", LateCompany(CountOf(folder, "Customer")).toUpper(), kSearch);
        // One more than the zero-based RecNo, so the LIMIT also reads the matching row: for 20,000
        // customers, 20,000 rows.
        farRows = list.calls.RecNo() + 1;
    }
    WriteScript(folder, "open", SqlCallsList + QString(" LIMIT %1").arg(TDBGridModel::kFetchBatch));
    // SQLite's LIKE ignores ASCII case by default, matching the case-insensitive partial Locate;
    // Quoted doubles any quote inside the pattern.
    WriteScript(folder, "miss",
                "SELECT 1 FROM (\n" + SqlCallsList + "\n) WHERE CompanyName LIKE " + Quoted(kNobody + "%") +
                    " LIMIT 1");
    WriteScript(folder, "far", SqlCallsList + QString(" LIMIT %1").arg(farRows));
    WriteScript(folder, "all", SqlCallsList);
}

void Create(const QString& folder, int divisor)
{
    const QString database = DatabaseFolder(folder);
    QDir().mkpath(database);
    TDatabaseSession& session = TDatabaseSession::ForFolder(database);
    // A divisor of 10 gives 10,000 calls, 2,000 customers and 3,000 items.
    const int calls = 100000 / divisor;
    Time(qPrintable(QString("fill (%1 calls, one transaction)").arg(calls)),
         [&] { return (Fill(session, calls, 20000 / divisor, 30000 / divisor), QString()); });
    // The session is let go before WriteScripts, whose queries open their own, and ReleaseAll
    // after closes whatever remains.
    session.Release();
    WriteScripts(folder);
    TDatabaseSession::ReleaseAll();
}

// ---------------------------------------------------------------------------------------------------
// Every operation in one process

void Report(const QString& folder)
{
    const QString late = LateCompany(CountOf(folder, "Customer"));
    // The key seven eighths of the way down: for 100,000 calls, 100000 / 8 * 7 = 87500, so
    // "087500".
    const QString keyFarDown = Padded(CountOf(folder, "Call") / 8 * 7);
    // Releasing every session here puts the connection's opening inside the first timed step.
    TDatabaseSession::ReleaseAll();
    TQuery calls;
    calls.SetDatabaseName(DatabaseFolder(folder));
    calls.SetSQL(SqlCallsList);
    Time("connect and open the calls list",
         [&] { return (calls.Open(), QString("%1 fetched").arg(calls.FetchedRecordCount())); });
    Time("partial Locate on CompanyName (late row)",
         [&]
         {
             // The first Locate fetches rows up to the match; the next step repeats it over rows
             // already held.
             const bool found = calls.Locate("CompanyName", late.toUpper(), kSearch);
             return QString("found %1 at row %2, %3 fetched")
                 .arg(found)
                 .arg(calls.RecNo())
                 .arg(calls.FetchedRecordCount());
         });
    Time("the same Locate again (rows already read)",
         [&]
         {
             const bool found = calls.Locate("CompanyName", late.toUpper(), kSearch);
             return QString("found %1 at row %2").arg(found).arg(calls.RecNo());
         });
    Time("partial Locate without a match",
         [&]
         {
             const bool found = calls.Locate("CompanyName", kNobody, kSearch);
             return QString("found %1, %2 fetched").arg(found).arg(calls.FetchedRecordCount());
         });
    Time("the same miss, one letter more",
         [&] { return QString("found %1").arg(calls.Locate("CompanyName", kNobody + "X", kSearch)); });
    // Reads every remaining row, so the next miss runs with nothing left to fetch.
    Time("RecordCount (reads every row)", [&] { return QString::number(calls.RecordCount()); });
    Time("partial Locate without a match, every row read",
         [&] { return QString("found %1").arg(calls.Locate("CompanyName", "ZZZ", kSearch)); });
    Time("close (frees every row)", [&] { return (calls.Close(), QString()); });
    // Reopening after Close gives the filter and sort steps a list holding only its first fetch.
    Time("open again", [&] { return (calls.Open(), QString()); });
    Time("navigation filter Status='Complete'and Billed='False'",
         [&]
         {
             calls.SetFilter("Status='Complete'and Billed='False'");
             calls.SetFiltered(true);
             return QString("%1 fetched").arg(calls.FetchedRecordCount());
         });
    Time("  its RecordCount", [&] { return QString::number(calls.RecordCount()); });
    // Turned off so the sort step works on the unfiltered list.
    calls.SetFiltered(false);
    Time("sort by CompanyName (keeps the record)",
         [&]
         {
             calls.SetSortField("CompanyName");
             return QString("%1 fetched").arg(calls.FetchedRecordCount());
         });
    calls.Close();

    TQuery monthly;
    monthly.SetDatabaseName(DatabaseFolder(folder));
    // The two parameters below bound one month of call times.
    monthly.SetSQL(SqlCallsList + "WHERE C.Date_Time >= :First AND C.Date_Time < :Next");
    monthly.ParamByName("First")->SetAsDateTime(QDateTime(QDate(2020, 6, 1), QTime(0, 0)));
    monthly.ParamByName("Next")->SetAsDateTime(QDateTime(QDate(2020, 7, 1), QTime(0, 0)));
    Time("calls of one month, open and count",
         [&] { return (monthly.Open(), QString::number(monthly.RecordCount())); });

    TTable table;
    table.SetDatabaseName(DatabaseFolder(folder));
    table.SetTableName("Call.DB");
    Time("open the Call table", [&] { return (table.Open(), table.FieldByName("CallNr")->AsString()); });
    Time("Locate by key", [&] { return QString::number(table.Locate("CallNr", keyFarDown)); });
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
             // Goes back to the first record before the search, after the Next steps moved away
             // from it.
             table.First();
             return QString::number(table.Locate("Status", "complete", loCaseInsensitive));
         });
    Time("RecordCount", [&] { return QString::number(table.RecordCount()); });
}

int Usage()
{
    std::fprintf(stderr, "usage: brenwick_bench_db create FOLDER [DIVISOR]\n"
                         "       brenwick_bench_db report FOLDER\n"
                         "       brenwick_bench_db open|miss|far|all FOLDER\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return Usage();
    const QString command = args[1];
    const QString folder = QDir(args[2]).absolutePath();
    try
    {
        if (command == "create")
            Create(folder, qMax(1, args.value(3).toInt()));
        else if (command == "report")
            Report(folder);
        else if (Operations().count(command))
            return Operations().at(command)(folder) ? 0 : 1;
        else
            return Usage();
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s\n", error.what());
        // Any exception ends the process with 1, the same code as an unexpected result.
        return 1;
    }
    return 0;
}
