// Times the lists a user works in at 10,000, 100,000 and 1,000,000 calls. Asserts nothing about time.
//
//   brenwick_bench_lists create FOLDER CALLS   makes FOLDER/database/ with CALLS calls, five comments a call
//                                              and 500,000 more on the first call, 20,000 customers,
//                                              30,000 items and 50 workers, indexed as the program
//                                              indexes them
//   brenwick_bench_lists run FOLDER            times each operation on that data, a line each:
//                                              "name <TAB> milliseconds <TAB> what it found", and writes
//                                              FOLDER/sqlite3/<name>.sql, the same answer asked of sqlite3
//   brenwick_bench_lists strip FOLDER          takes the program's indexes off the tables, as an older copy
//                                              of the program left them (the next start makes them again)
//   brenwick_bench_lists sqlite SCRIPT         runs a written script's statements with SQLite itself on a
//                                              connection of its own and prints the best of three times in
//                                              milliseconds (the ATTACHes not counted)
//   brenwick_bench_lists program FOLDER        runs the whole program on that data, as a user starts it:
//                                              the time until the main window and the calls list are
//                                              painted and until the list has read the rest of its keys,
//                                              opening the last call's editor and the first call's
//                                              on its comments, the peak memory once the list was scrolled
//                                              end to end, the memory held after header clicks and
//                                              navigation views; then it ends
//   brenwick_bench_lists keys FOLDER           runs the whole program on that data and types into the calls
//                                              list's Search box (by Call #), each keystroke timed until the
//                                              grid has painted: the first far jump after the start, the
//                                              keystrokes after it, and far jumps typed later
//
// The data is made by the engine itself with recursive common table expressions, so a million calls and
// five million comments take well under a minute.
#include "bench/BenchData.h"
#include "data/DMGlobals.h"
#include "data/Queries.h"
#include "platform/db/DB.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "records/FCallEdtr.h"
#include "records/FCallsList.h"
#include "shell/Brenwick.h"
#include "shell/FMain.h"
#include "platform/ui/StatusBar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QMouseEvent>
#include <QAbstractEventDispatcher>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

const int kCustomers = 20000;
const int kItems = 30000;
const int kWorkers = 50;
const int kPage = 40;             // rows a grid shows at once
const int kManyComments = 500000; // the first call's comments besides its five
const TLocateOptions kSearch = loCaseInsensitive | loPartialKey;

void Create(const QString& folder, int calls)
{
    const QString database = DatabaseFolder(folder);
    QDir().mkpath(database);
    TDatabaseSession& session = TDatabaseSession::ForFolder(database);
    CreateMissingTables(session);
    for (const char* schema : {"t_call", "t_callcomments", "t_customer", "t_item"})
        session.Exec(QStringLiteral("PRAGMA ") + schema + ".synchronous = OFF");
    const QString numbers = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) ";
    QElapsedTimer timer;
    timer.start();
    {
        TTransaction transaction(session);
        session.Exec(numbers.arg(kCustomers) +
                     "INSERT INTO Customer (CustomerID, LastName, FirstName, CompanyName, Tel, Email) "
                     "SELECT printf('C%06d', x), 'Name' || (x % 977), 'First' || (x % 101), "
                     "printf('Company %06d', (x * 7919) % " +
                     QString::number(kCustomers) +
                     "), printf('555-%06d', x), printf('c%d@example.test', x) FROM n");
        session.Exec(
            numbers.arg(kItems) +
            "INSERT INTO Item (SerialNr, Brand, Model, Description, Owner) "
            "SELECT printf('S%06d', x), 'Brand' || (x % 40), 'M' || (x % 300), 'Description of item ' || x, "
            "printf('C%06d', 1 + x % " +
            QString::number(kCustomers) + ") FROM n");
        session.Exec(numbers.arg(kWorkers) + "INSERT INTO Worker (WorkerNR, Name, Surname) "
                                             "SELECT printf('W%03d', x), 'Name' || x, 'Surname' || x FROM n");
        session.Exec(
            numbers.arg(calls) +
            QString(
                "INSERT INTO Call (CallNr, CustomerID, WorkerNr, EquipmentSerialNr, OrderNumber, "
                "JobcardNumber, "
                "Date_Time, Status, Priority, ProblemDescr, Billed, Callout, MeterReading) "
                "SELECT printf('%07d', x), printf('C%06d', 1 + (x * 7919) % CUSTOMERS), "
                "printf('W%03d', 1 + x % WORKERS), "
                "printf('S%06d', 1 + (x * 104729) % ITEMS), 'O' || (x % 9973), 'J' || x, "
                "strftime('%Y-%m-%d %H:%M:%S.000', 1420099200 + x * 600, 'unixepoch'), "
                "CASE x % 5 WHEN 0 THEN 'New' WHEN 1 THEN 'Busy' WHEN 2 THEN 'Pending' WHEN 3 THEN "
                "'Awaiting Parts' ELSE 'Complete' END, 1 + x % 3, 'Problem ' || x, x % 2, 0, x % 1000 FROM n")
                // Named, not QString::arg: that would also take printf's "%03" for one of its markers.
                .replace("CUSTOMERS", QString::number(kCustomers))
                .replace("ITEMS", QString::number(kItems))
                .replace("WORKERS", QString::number(kWorkers)));
        session.Exec(
            numbers.arg(qint64(calls) * 5) +
            "INSERT INTO CallComments (CallNr, ID, DateTime, CommentLine) "
            "SELECT printf('%07d', 1 + (x - 1) / 5), printf('%040d', x), "
            "strftime('%Y-%m-%d %H:%M:%S.000', 1420099200 + x * 120, 'unixepoch'), 'Comment line ' || x "
            "FROM n");
        // The first call also has a long history of its own, written in no order of time.
        session.Exec(numbers.arg(kManyComments) +
                     "INSERT INTO CallComments (CallNr, ID, DateTime, CommentLine) "
                     "SELECT '0000001', printf('M%039d', x), "
                     "strftime('%Y-%m-%d %H:%M:%S.000', 1420099200 + (x * 7919) % " +
                     QString::number(kManyComments) + " * 60, 'unixepoch'), 'Note ' || x FROM n");
        transaction.Commit();
    }
    std::printf("rows made in %.1f s\n", timer.nsecsElapsed() / 1e9);
    timer.restart();
    for (const auto& index : SqlCreateIndexes)
        session.Exec(index.second);
    std::printf("indexes made in %.1f s\n", timer.nsecsElapsed() / 1e9);
    TDatabaseSession::ReleaseAll();
}

// Takes the program's indexes off the tables, as the files of an older copy of the program have them.
void Strip(const QString& folder)
{
    TDatabaseSession& session = TDatabaseSession::ForFolder(DatabaseFolder(folder));
    for (const auto& index : SqlCreateIndexes)
        session.Exec("DROP INDEX IF EXISTS " + index.second.section(' ', 5, 5));
    TDatabaseSession::ReleaseAll();
}

// ---------------------------------------------------------------------------------------------------
// Timing

void Report(const char* name, double ms, const QString& found)
{
    std::printf("%s\t%.1f\t%s\n", name, ms, qPrintable(found));
    std::fflush(stdout);
}

double Time(const std::function<void()>& action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    return timer.nsecsElapsed() / 1e6;
}

// The text of every cell of `rows` rows from `first` on, as a painted grid asks for them.
int Paint(TDBGridModel& model, int first, int rows = kPage)
{
    int cells = 0;
    for (int row = first; row < first + rows && row < model.rowCount(); ++row)
    {
        for (int column = 0; column < model.columnCount(); ++column)
            cells += model.data(model.index(row, column)).isValid() ? 1 : 0;
    }
    return cells;
}

// The statements of a script written above, run by SQLite on a connection of its own, every row stepped:
// the best of three runs in milliseconds, the ATTACH statements not counted.
double SqliteMs(const QString& scriptFile)
{
    QFile file(scriptFile);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError("Cannot read " + scriptFile);
    QStringList attaches;
    QString timed;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
    {
        if (line.startsWith("ATTACH "))
            attaches << line;
        else if (!line.startsWith('.'))
            timed += line + '\n';
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        throw EDatabaseError("Cannot open SQLite");
    auto exec = [&](const QByteArray& sql, bool stepRows)
    {
        const char* tail = sql.constData();
        while (tail && *tail)
        {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, tail, -1, &stmt, &tail) != SQLITE_OK)
                throw EDatabaseError(QString("SQLite: ") + sqlite3_errmsg(db));
            if (!stmt)
                continue;
            while (sqlite3_step(stmt) == SQLITE_ROW)
            {
                if (!stepRows)
                    break;
            }
            sqlite3_finalize(stmt);
        }
    };
    exec(attaches.join('\n').toUtf8(), false);
    double best = -1;
    for (int run = 0; run < 3; ++run)
    {
        const double ms = Time([&] { exec(timed.toUtf8(), true); });
        best = best < 0 ? ms : qMin(best, ms);
    }
    sqlite3_close(db);
    return best;
}

long PeakMemoryKB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What the process holds in memory now.
long ResidentKB()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// The keys a list left to read once its page was painted, read as the grid reads them then, timed against
// SQLite stepping the same order of call numbers from the call file; nothing when the list read them all.
void ReportRestOfKeys(const QString& folder, TQuery* calls, const QString& action, const QString& order)
{
    if (!calls->HasDeferredRows())
        return;
    const double ms = Time([&] { calls->ReadDeferredRows(); });
    const QString name = action + ": the rest of the keys, read after the page";
    Report(qPrintable(name), ms, QString("%1 keys").arg(calls->RecordCount()));
    WriteScript(folder, name, "SELECT CallNr FROM Call ORDER BY " + order);
}

void Run(const QString& folder)
{
    const QString list = SqlCallsList;
    const QString listSql = QString(list).replace("\r\n", "\n");
    QElapsedTimer startup;
    startup.start();
    qputenv("BRENWICK_HOME", QFile::encodeName(folder));
    TdmlGlobals* dm = new TdmlGlobals;
    dmlGlobals = dm;
    dm->SetDatabaseActive(true);
    TDBGridModel model;
    model.SetDataSource(dm->dsQCall);
    Paint(model, 0);
    TQuery* calls = dm->sqlCall;
    Report("open the calls list and paint its first page", startup.nsecsElapsed() / 1e6,
           QString("%1 calls").arg(calls->RecordCount()));
    WriteScript(folder, "open the calls list and paint its first page",
                listSql + "ORDER BY C.CallNr LIMIT 40");
    ReportRestOfKeys(folder, calls, "open the calls list", "CallNr");

    const int count = calls->RecordCount();
    const QString lastCall = QString::number(count).rightJustified(7, '0');
    // Each field the calls list searches by: the last call's value typed a keystroke at a time (the
    // slowest keystroke counts), then, after a write, a text nothing matches.
    const QStringList searchFields{"CallNr", "CustomerID", "CompanyName", "EquipmentSerialNr",
                                   "JobcardNumber"};
    for (const QString& field : searchFields)
    {
        calls->Last();
        const QString value = calls->FieldByName(field)->AsString();
        calls->First();
        double slowest = 0;
        for (int typed = 1; typed <= value.size(); ++typed)
            slowest =
                qMax(slowest, Time([&] { calls->Locate(field, value.left(typed).toLower(), kSearch); }));
        const QString name = "search " + field + ", the last call's (slowest keystroke)";
        Report(qPrintable(name), slowest, QString("row %1").arg(calls->RecNo()));
        WriteScript(folder, name,
                    "SELECT CallNr FROM (\n" + listSql + ") WHERE " + field + " LIKE " + Quoted(value + "%") +
                        " ORDER BY CallNr LIMIT 1");

        calls->First();
        dm->ExecuteSQL("UPDATE Call SET Status = Status WHERE CallNr = :CallNr", {lastCall});
        const QString nobody = "NOBODY";
        slowest = 0;
        bool found = false;
        for (int typed = 1; typed <= nobody.size(); ++typed)
            slowest = qMax(slowest, Time([&] { found = calls->Locate(field, nobody.left(typed), kSearch); }));
        const QString missName = "search " + field + ", a miss after a write";
        Report(qPrintable(missName), slowest, found ? "found" : "none");
        WriteScript(folder, missName,
                    "SELECT CallNr FROM (\n" + listSql + ") WHERE " + field + " LIKE 'NOBODY%' LIMIT 1");
    }

    // Header clicks: the list in a column's order, the grid's page around the record it stood on; then a
    // second click on the same header, the reverse order. SQLite answers the same question: the first
    // page in that order and the place of the record in it, counted from the call file alone for a column
    // of the call (the list's joins go to unique keys and cannot change its rows). Where the list paints
    // its page before it has read the whole order, the rest is timed on its own, as the grid reads it once
    // the page is on the screen, against SQLite stepping that order from the call file.
    const QStringList callColumns{"CallNr",      "CustomerID", "EquipmentSerialNr", "JobcardNumber",
                                  "OrderNumber", "Status",     "Priority",          "Date_Time"};
    for (const char* field : {"CallNr", "CustomerID", "CompanyName", "EquipmentSerialNr", "Item",
                              "JobcardNumber", "Worker", "OrderNumber", "Status", "Priority", "Date_Time"})
    {
        calls->SetRecNo(count / 3);
        const QString kept = calls->FieldByName("CallNr")->AsString();
        const TField* sorted = calls->FieldByName(field);
        const QString literal =
            sorted->DataType() == TFieldType::ftInteger ? sorted->AsString() : Quoted(sorted->AsString());
        for (const bool ascending : {true, false})
        {
            const double sort = Time(
                [&]
                {
                    calls->SetSortField(field, ascending);
                    Paint(model, qMax(0, calls->RecNo() - kPage / 2));
                });
            const QString name = QString("header sort by ") + field + (ascending ? "" : ", descending");
            Report(
                qPrintable(name), sort,
                QString("kept %1 at row %2")
                    .arg(calls->FieldByName("CallNr")->AsString() == kept ? "the record" : "ANOTHER RECORD")
                    .arg(calls->RecNo()));
            const QString direction = ascending ? "" : " DESC";
            const QString before = ascending ? " < " : " > ";
            const bool byKey = QString(field) == "CallNr";
            const QString order =
                byKey ? "CallNr" + direction : QString(field) + direction + ", CallNr" + direction;
            // As a row value, which SQLite answers from the column's index.
            const QString place =
                byKey ? "CallNr" + before + Quoted(kept)
                      : QString("(%1, CallNr)%2(%3, %4)").arg(field, before, literal, Quoted(kept));
            const QString counted = callColumns.contains(field) ? "Call" : "(\n" + listSql + ")";
            WriteScript(folder, name,
                        "SELECT * FROM (\n" + listSql + ") ORDER BY " + order +
                            " LIMIT 40;\nSELECT COUNT(*) FROM " + counted + " WHERE " + place);
            ReportRestOfKeys(folder, calls, name, order);
        }
        calls->SetSortField(QString());
        calls->ReadDeferredRows();
    }

    const double end = Time(
        [&]
        {
            calls->Last();
            Paint(model, count - kPage);
        });
    Report("Ctrl+End", end, calls->FieldByName("CallNr")->AsString());
    WriteScript(folder, "Ctrl+End", listSql + "ORDER BY C.CallNr DESC LIMIT 40");
    const double jump = Time([&] { Paint(model, count / 2); });
    Report("scroll-bar jump to the middle", jump, QString::number(count / 2));
    WriteScript(folder, "scroll-bar jump to the middle",
                listSql + QString("ORDER BY C.CallNr LIMIT 40 OFFSET %1").arg(count / 2));

    // The navigation tree's views of the calls: a status filter, the calls of a worker, of a month.
    struct View
    {
        const char* name;
        QString filter;
        QString sql;
        QVariantList params;
        QString sqlite;
    };
    const QString firstMonth = "2015-01-01 00:00:00.000";
    const QString nextMonth = "2015-02-01 00:00:00.000";
    const QList<View> views{
        {"navigation: New Calls", "Status='New'", SqlCallsList, {}, listSql + "WHERE C.Status = 'New'"},
        {"navigation: Complete but not billed Calls",
         "Status='Complete'and Billed='False'",
         SqlCallsList,
         {},
         listSql + "WHERE C.Status = 'Complete' AND C.Billed = 'False'"},
        {"navigation: Calls by worker",
         QString(),
         SqlCallsList + "WHERE C.WorkerNr = :WorkerNr",
         {"W007"},
         listSql + "WHERE C.WorkerNr = 'W007'"},
        {"navigation: calls of a month",
         QString(),
         SqlCallsList + "WHERE (C.Date_Time >= :MonthStart AND C.Date_Time < :NextMonthStart)",
         {firstMonth, nextMonth},
         listSql + "WHERE (C.Date_Time >= '" + firstMonth + "' AND C.Date_Time < '" + nextMonth + "')"},
    };
    const QStringList allCalls = calls->SQL();
    for (const View& view : views)
    {
        const double ms = Time(
            [&]
            {
                calls->Close();
                calls->SetFiltered(false);
                calls->SetFilter(view.filter);
                calls->SetFiltered(!view.filter.isEmpty());
                calls->SetSQL(view.sql);
                for (int i = 0; i < view.params.size(); ++i)
                    calls->Params().value(i)->SetAsString(view.params[i].toString());
                calls->Open();
                Paint(model, 0);
            });
        Report(view.name, ms, QString("%1 calls").arg(calls->RecordCount()));
        WriteScript(folder, view.name, view.sqlite + " ORDER BY C.CallNr LIMIT 40");
    }
    calls->Close();
    calls->SetFiltered(false);
    calls->SetFilter(QString());
    calls->SetSQL(allCalls);
    calls->Open();

    QString number;
    const double numbering = Time([&] { number = dm->NewCallNumber(); });
    Report("number for a new call", numbering, number);
    WriteScript(folder, "number for a new call",
                "SELECT MAX(CAST(CallNr AS INTEGER)) FROM Call WHERE CallNr NOT GLOB '*[^0-9]*'");

    dm->SetDatabaseActive(false);
    delete dm;
    dmlGlobals = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// The whole program

// Notes when the calls list's grid first paints rows.
class PaintWatch : public QObject
{
public:
    QElapsedTimer* clock = nullptr;
    double paintedMs = -1;
    double mainPaintedMs = -1; // the main window's first paint

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (mainPaintedMs < 0 && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->inherits("TfrmMain"))
            mainPaintedMs = clock->nsecsElapsed() / 1e6;
        if (paintedMs < 0 && event->type() == QEvent::Paint && dmlGlobals)
        {
            auto* grid = qobject_cast<TDBGrid*>(watched->parent());
            if (grid && grid->DataSource() == dmlGlobals->dsQCall && grid->model()->rowCount() > 0)
                paintedMs = clock->nsecsElapsed() / 1e6;
        }
        return false;
    }
};

void TimeSearchKeys(TDBGrid* grid);

int RunProgram(const QString& folder, QElapsedTimer& clock, bool keysOnly)
{
    // The program's files beside the data, as an installed program has them.
    for (const char* name : {"Ostrel.rcc", "Countries.dat"})
    {
        const QString built = QCoreApplication::applicationDirPath() + '/' + name;
        if (!QFile::exists(folder + '/' + name))
            QFile::copy(built, folder + '/' + name);
    }
    PaintWatch watch;
    watch.clock = &clock;
    qApp->installEventFilter(&watch);
    TApplication application;
    QTimer probe;
    probe.setSingleShot(true);
    int step = 0;
    QObject::connect(
        &probe, &QTimer::timeout, &probe,
        [&]
        {
            // Waits for the message loop, then for the calls list's first painted rows, then for the rest
            // of its keys, which the list reads once its page is painted.
            if (QThread::currentThread()->loopLevel() == 0 || watch.paintedMs < 0 ||
                dmlGlobals->sqlCall->HasDeferredRows())
            {
                probe.start(1);
                return;
            }
            if (step++ > 0)
                return;
            const double keysReadMs = clock.nsecsElapsed() / 1e6;
            TQuery* calls = dmlGlobals->sqlCall;
            if (keysOnly)
            {
                TimeSearchKeys(frmCallsList->dbcGrid);
                Application->Terminate();
                return;
            }
            Report("start-up until the calls list is painted", watch.paintedMs,
                   QString("%1 calls").arg(calls->RecordCount()));
            Report("start-up until the main window is painted", watch.mainPaintedMs,
                   frmMain->sbMain->PanelText(4));
            Report("start-up until the calls list has read every key", keysReadMs, QString());
            WriteScript(folder, "start-up until the calls list is painted",
                        QString(SqlCallsList).replace("\r\n", "\n") + "ORDER BY C.CallNr LIMIT 40");

            calls->Last();
            const QString last = calls->FieldByName("CallNr")->AsString();
            QElapsedTimer opening;
            double openMs = -1;
            QTimer::singleShot(0, frmCallEdtr,
                               [&]
                               {
                                   openMs = opening.nsecsElapsed() / 1e6;
                                   frmCallEdtr->btnCancel->click();
                               });
            opening.start();
            frmCallsList->EditCurrentRecord();
            Report("open the last call's editor", openMs, last);

            // The first call has half a million comments: its editor until the comments' page is painted.
            calls->First();
            QString firstShown;
            QTimer::singleShot(0, frmCallEdtr,
                               [&]
                               {
                                   frmCallEdtr->pgcMain->setCurrentWidget(frmCallEdtr->AdvTabSheet4);
                                   frmCallEdtr->grdComments->viewport()->repaint();
                                   openMs = opening.nsecsElapsed() / 1e6;
                                   firstShown =
                                       frmCallEdtr->grdComments->model()->index(0, 1).data().toString();
                                   frmCallEdtr->pgcMain->setCurrentIndex(0);
                                   frmCallEdtr->btnCancel->click();
                               });
            opening.restart();
            frmCallsList->EditCurrentRecord();
            Report("open the first call's editor on its comments (500,005 comments)", openMs, firstShown);
            WriteScript(
                folder, "open the first call's editor on its comments (500,005 comments)",
                "SELECT C.ID, C.DateTime, C.DateTime AS TAG, C.CommentLine AS LINE FROM CallComments C "
                "WHERE C.CallNr = '0000001' ORDER BY C.DateTime LIMIT 40");

            // Scrolled end to end with the grid's own scroll bar, painting each place.
            TDBGrid* grid = nullptr;
            for (TDBGrid* candidate : frmCallsList->findChildren<TDBGrid*>())
            {
                if (candidate->DataSource() == dmlGlobals->dsQCall)
                    grid = candidate;
            }
            double slowest = 0;
            if (grid)
            {
                QScrollBar* bar = grid->verticalScrollBar();
                for (int i = 0; i <= 100; ++i)
                {
                    QElapsedTimer jump;
                    jump.start();
                    bar->setValue(int(qint64(bar->maximum()) * i / 100));
                    grid->viewport()->repaint();
                    QCoreApplication::processEvents();
                    slowest = qMax(slowest, jump.nsecsElapsed() / 1e6);
                }
            }
            Report("scroll-bar jump, slowest of 100 across the list", slowest, grid ? "grid" : "no grid");
            Report("peak memory, program with the list scrolled end to end (MB)", PeakMemoryKB() / 1024.0,
                   QString());

            // List actions: a click on every header, twice, then the calls views of the navigation tree
            // that ask nothing.
            if (grid)
            {
                for (int column = 0; column < grid->model()->columnCount(); ++column)
                {
                    grid->SortByColumn(column);
                    grid->viewport()->repaint();
                    grid->SortByColumn(column);
                    grid->viewport()->repaint();
                }
            }
            QTreeWidgetItem* allCalls = frmMain->tvNavigation->topLevelItem(0);
            for (int child = 0; child <= allCalls->childCount() && child < 4; ++child)
            {
                frmMain->tvNavigation->setCurrentItem(
                    child < allCalls->childCount() && child < 3 ? allCalls->child(child) : allCalls);
                QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(frmMain->tvNavigation->viewport(), &release);
                QCoreApplication::processEvents();
            }
            Report("memory after every header sort and navigation clicks (MB, now)", ResidentKB() / 1024.0,
                   QString("peak %1 MB").arg(PeakMemoryKB() / 1024.0, 0, 'f', 1));

            // Idle for a moment, then an outside sqlite3 takes each table file for itself.
            QEventLoop idle;
            QTimer::singleShot(300, &idle, &QEventLoop::quit);
            idle.exec();
            const QDir database(DatabaseFolder(folder));
            QStringList locked;
            const QStringList files = database.entryList({"*.db"}, QDir::Files);
            for (const QString& file : files)
            {
                QProcess sqlite;
                sqlite.start("sqlite3", {database.absoluteFilePath(file), "BEGIN EXCLUSIVE; COMMIT;"});
                if (!sqlite.waitForFinished(5000) || sqlite.exitStatus() != QProcess::NormalExit ||
                    sqlite.exitCode() != 0)
                    locked << file;
            }
            Report("idle: table files an outside sqlite3 could not lock", locked.size(),
                   locked.isEmpty() ? QString("none of %1").arg(files.size()) : locked.join(' '));
            Application->Terminate();
        });
    probe.start(0);
    return RunBrenwick();
}

// Ends its event loop once the grid's rows have been painted after a keystroke, noting when that paint
// began and ended. The paint is run here, inside the window's own painting, so its end can be timed.
class GridPaintWatch : public QObject
{
public:
    QWidget* viewport = nullptr;
    QEventLoop* loop = nullptr;
    QElapsedTimer* clock = nullptr;
    double paintStart = -1;
    double paintEnd = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != viewport || event->type() != QEvent::Paint || !loop || m_inPaint)
            return false;
        paintStart = clock->nsecsElapsed() / 1e6;
        m_inPaint = true;
        QCoreApplication::sendEvent(viewport, event);
        m_inPaint = false;
        paintEnd = clock->nsecsElapsed() / 1e6;
        loop->quit();
        return true;
    }

private:
    bool m_inPaint = false;
};

// Types `text` into the calls list's Search box a key at a time. Each key is timed from the key press
// until the grid's rows have been painted, through the program's own event loop, so the idle step that
// runs before the paint (the detail panels, the commands' states) counts as the user waits for it.
struct KeyTimes
{
    QList<double> total;       // key press until the grid painted
    QList<double> key;         // the key press alone (the search)
    QList<double> beforePaint; // after the key press until the paint began
    QList<double> paint;       // the grid's paint
    QList<int> rows;           // the row the list stood on after the key
};

KeyTimes TypeKeys(TDBGrid* grid, QLineEdit* edit, const QString& text)
{
    KeyTimes times;
    for (const QChar c : text)
    {
        QEventLoop loop;
        QElapsedTimer clock;
        GridPaintWatch watch;
        watch.viewport = grid->viewport();
        watch.loop = &loop;
        watch.clock = &clock;
        grid->viewport()->installEventFilter(&watch);
        // Safety net: a key that changes nothing on the grid paints nothing.
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        clock.start();
        QTest::keyClick(edit, c.toLatin1());
        const double keyed = clock.nsecsElapsed() / 1e6;
        loop.exec();
        grid->viewport()->removeEventFilter(&watch);
        times.key << keyed;
        times.total << (watch.paintEnd < 0 ? -1 : watch.paintEnd);
        times.beforePaint << (watch.paintStart < 0 ? -1 : watch.paintStart - keyed);
        times.paint << (watch.paintEnd < 0 ? -1 : watch.paintEnd - watch.paintStart);
        times.rows << dmlGlobals->sqlCall->RecNo();
    }
    return times;
}

// The shortest start of a call number that only that call's number begins with, in a list numbered
// 0000001 on: its digits up to the first that is not zero.
QString FarPrefix(const QString& number)
{
    for (int i = 0; i < number.size(); ++i)
    {
        if (number[i] != '0')
            return number.left(i + 1);
    }
    return number;
}

void ReportKey(const QString& name, const KeyTimes& times, int at)
{
    Report(qPrintable(name), times.total.value(at),
           QString("row %1; search %2 ms, until the paint %3 ms, paint %4 ms")
               .arg(times.rows.value(at))
               .arg(times.key.value(at), 0, 'f', 1)
               .arg(times.beforePaint.value(at), 0, 'f', 1)
               .arg(times.paint.value(at), 0, 'f', 1));
}

void ReportSlowest(const QString& name, const KeyTimes& times, int from)
{
    int slowest = -1;
    for (int i = from; i < times.total.size(); ++i)
    {
        if (slowest < 0 || times.total[i] > times.total[slowest])
            slowest = i;
    }
    if (slowest >= 0)
        ReportKey(name, times, slowest);
}

void ClearSearch(QLineEdit* edit)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
}

void TimeSearchKeys(TDBGrid* grid)
{
    TQuery* calls = dmlGlobals->sqlCall;
    // A moment idle first, as a user looks at the list before typing: the statements are given up.
    {
        QEventLoop idle;
        QTimer::singleShot(300, &idle, &QEventLoop::quit);
        idle.exec();
    }
    // The numbers as the benchmark's data has them (0000001 on), so no row far down is read before the
    // keys are typed.
    const int count = calls->RecordCount();
    const QString last = QString::number(count).rightJustified(7, '0');
    const QString middle = QString::number(count / 2 + 1).rightJustified(7, '0');
    // The size of a main window on the screens the program is used on.
    frmMain->window()->resize(1280, 900);
    QCoreApplication::processEvents();
    grid->viewport()->repaint();
    QLineEdit* edit = frmCallsList->edtSearch->edit();
    frmCallsList->window()->activateWindow();
    edit->setFocus();
    QCoreApplication::processEvents();

    const QString far = FarPrefix(last);
    const KeyTimes first = TypeKeys(grid, edit, last);
    ReportKey("search box: first far keystroke after the start (" + far + ")", first, int(far.size()) - 1);
    ReportSlowest("search box: slowest keystroke after it, same call", first, int(far.size()));

    // Later: back to the top, the box emptied, the same far jump again; then a jump to the middle.
    ClearSearch(edit);
    calls->First();
    QCoreApplication::processEvents();
    const KeyTimes again = TypeKeys(grid, edit, far);
    ReportKey("search box: the same far keystroke again (" + far + ")", again, int(far.size()) - 1);
    ClearSearch(edit);
    calls->First();
    QCoreApplication::processEvents();
    const QString half = FarPrefix(middle);
    const KeyTimes toMiddle = TypeKeys(grid, edit, half);
    ReportKey("search box: a far keystroke to the middle (" + half + ")", toMiddle, int(half.size()) - 1);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QElapsedTimer clock;
    clock.start();
    const bool keys = argc > 2 && QByteArray(argv[1]) == "keys";
    const bool program = argc > 2 && (QByteArray(argv[1]) == "program" || keys);
    if (program)
    {
        const QByteArray folder = QDir(QFile::decodeName(argv[2])).absolutePath().toLocal8Bit();
        qputenv("BRENWICK_HOME", folder);
        qputenv("XDG_CONFIG_HOME", folder + "/config");
    }
    TQtApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
    {
        std::fprintf(stderr, "usage: brenwick_bench_lists create FOLDER CALLS | run FOLDER | program FOLDER "
                             "| keys FOLDER | strip FOLDER | sqlite SCRIPT\n");
        return 2;
    }
    const QString folder = QDir(args[2]).absolutePath();
    try
    {
        if (args[1] == "create")
            Create(folder, qMax(1, args.value(3).toInt()));
        else if (args[1] == "strip")
            Strip(folder);
        else if (args[1] == "run")
            Run(folder);
        else if (program)
            return RunProgram(folder, clock, keys);
        else if (args[1] == "sqlite")
            std::printf("%.2f\n", SqliteMs(args[2]));
        else
            return 2;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
