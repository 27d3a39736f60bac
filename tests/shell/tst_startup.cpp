/*
 * Starts the whole program in a fresh temporary program folder through ProgramRun and checks what
 * start-up leaves behind: the folders and table files, the MDI list windows and navigation tree,
 * the splash gone, the window icons, indexes made on older table files with their progress shown,
 * the call status list read from a resource bundle, the lock that keeps a second copy off, and the
 * error messages that end start-up. SeedDatabase and direct sqlite access prepare or inspect the
 * table files around a run, and each seed lets go of its sessions with ReleaseAll so the program
 * opens the files itself. Scripted dialogs catch the message boxes, which the tests compare as
 * texts. Other tests drive the running program through its globals: later exceptions, the idle
 * step, switching data views, export data sets and shutdown.
 */
#include "core/ErrorHandling.h"
#include "data/DMGlobals.h"
#include "data/Queries.h"
#include "platform/db/DB.h"
#include "platform/ui/Application.h"
#include "platform/ui/HTMLabel.h"
#include "platform/ui/StatusBar.h"
#include "records/FCallsList.h"
#include "records/FCustomerList.h"
#include "records/FItemList.h"
#include "records/FServiceContractList.h"
#include "records/FWorkerList.h"
#include "shell/FAbout.h"
#include "shell/FMain.h"
#include "support/ProgramRun.h"
#include "support/ResourceBundle.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <QtTest>
#include <sqlite3.h>

namespace
{

// Kept in sorted order so it compares directly with FolderEntries, which also sorts.
const QStringList kTableFiles = {"Call.db",           "CallComments.db",    "Customer.db",   "Item.db",
                                 "Representative.db", "ServiceContract.db", "StateTimes.db", "Worker.db"};

const QString kTerminate = "\r\n\r\nThe Application will now terminate!";

// Folders are listed too, so a stray subfolder in the database folder would fail the comparison.
QStringList FolderEntries(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

// Makes every table file with one row in Customer and Worker, as an earlier run of the program would have.
void SeedDatabase(const QString& databaseFolder)
{
    // ForFolder gives the session for that folder; ReleaseAll at the end lets go of it before the
    // program opens the same files.
    TDatabaseSession& session = TDatabaseSession::ForFolder(databaseFolder);
    // One create statement per table file, eight in all, matching kTableFiles.
    for (const QString* sql :
         {&SqlCreateCall, &SqlCreateCallComments, &SqlCreateCustomer, &SqlCreateItem,
          &SqlCreateRepresentative, &SqlCreateServiceContract, &SqlCreateStateTimes, &SqlCreateWorker})
        session.Exec(*sql);
    session.Exec("INSERT INTO Customer (CustomerID, CompanyName) VALUES (?, ?)", {"C1", "Acme"});
    session.Exec("INSERT INTO Worker (WorkerNR, Surname) VALUES (?, ?)", {"W1", "Smith"});
    TDatabaseSession::ReleaseAll();
}

// The names of the indexes a table file holds.
QStringList IndexesIn(const QString& file)
{
    QStringList names;
    sqlite3* raw = nullptr;
    // Opened read-only so the check cannot change the file; if preparing fails, stmt stays null
    // and the loop returns no names.
    sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // Indexes with a NULL sql column are the ones SQLite makes itself for keys, so only indexes
    // made by CREATE INDEX are listed.
    sqlite3_prepare_v2(raw, "SELECT name FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL", -1,
                       &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    names.sort();
    return names;
}

// Returns the widget inside the active MDI sub-window, or null when no sub-window is active.
QWidget* ActiveList()
{
    QMdiSubWindow* active = frmMain->mdiClient->activeSubWindow();
    return active ? active->widget() : nullptr;
}

// A list window that counts its idle steps.
class IdleSpy : public TfrmDataList
{
public:
    IdleSpy() : TfrmDataList(nullptr, true) {}
    // Runs on each idle step; onIdle lets a test stop its event loop as soon as a step arrives.
    void ProcessIdle() override
    {
        ++idleSteps;
        if (onIdle)
            onIdle();
    }
    int idleSteps = 0;
    std::function<void()> onIdle;
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void firstStartInAnEmptyProgramFolder()
    {
        ProgramRun program;
        const QString home = program.folder.path();
        const bool ran = program.Run(
            [&]
            {
                QCOMPARE(Application->Title(), QString("MG Brenwick"));
                QCOMPARE(Application->MainForm(), frmMain);
                QCOMPARE(frmMain->Caption(), QString("MG Brenwick"));
                QVERIFY(QDir(home + "backups").exists());
                // A first start in an empty folder makes every table file and nothing else in the
                // database folder.
                QCOMPARE(FolderEntries(home + "database"), kTableFiles);
                QVERIFY(dmlGlobals->DatabaseActive);
                QVERIFY(dmlGlobals->sqlCall->Active());
                QVERIFY(dmlGlobals->sqlCall->IsEmpty());

                // The list windows, in the order they were made, children of the frame; the calls list in
                // front.
                QList<QWidget*> children;
                // CreationOrder, not stacking order, so the list follows the order in which the
                // windows were made.
                for (QMdiSubWindow* sub : frmMain->mdiClient->subWindowList(QMdiArea::CreationOrder))
                    children << sub->widget();
                QCOMPARE(children, QList<QWidget*>({frmCallsList, frmCustomerList, frmWorkerList, frmItemList,
                                                    frmServiceContractList}));
                QCOMPARE(ActiveList(), frmCallsList);
                QCOMPARE(frmCallsList->WindowState(), wsMaximized);
                // What the user sees: the frame with its MDI area, the navigation panel and the calls list.
                QVERIFY(frmMain->isVisible());
                QVERIFY(frmMain->mdiClient->isVisible());
                QVERIFY(frmMain->tvNavigation->isVisible());
                QVERIFY(frmCallsList->isVisible());
                QCOMPARE(frmCallsList->pnlMain->Caption(),
                         QString("<B><P align=\"center\">All Calls</P></B>"));
                QCOMPARE(frmCustomerList->pnlMain->Caption(),
                         QString("<B><P align=\"center\">Customers</P></B>"));

                QTreeWidgetItem* calls = frmMain->tvNavigation->topLevelItem(0);
                QCOMPARE(frmMain->tvNavigation->currentItem(), calls);
                QVERIFY(calls->isExpanded());

                // The splash is gone.
                QCOMPARE(frmAbout, nullptr);
                for (QWidget* window : QApplication::topLevelWidgets())
                    QVERIFY(!qobject_cast<TfrmAbout*>(window));
                // The main window itself serves as the program-settings and data-view interfaces
                // that other code reaches through these globals.
                QCOMPARE(g_pProgramSettings, static_cast<Interfaces::IProgramSettings*>(frmMain));
                QCOMPARE(g_pDataView, static_cast<Interfaces::IDataView*>(frmMain));
            });
        QVERIFY(ran);
        // A clean run ends with exit code 0 and shows no message box.
        QCOMPARE(program.exitCode, 0);
        QCOMPARE(program.dialogs.texts(), QStringList());
    }

    // A database left beside the program by an earlier version is named once and never moved.
    void anOldDatabaseBesideTheProgramIsToldOfOnce()
    {
        TempProgramFolder folder;
        ScriptedDialogs dialogs;
        const QString oldFolder = folder.path() + "program/database";
        const QString newFolder = folder.path() + "data/database";
        QDir().mkpath(oldFolder);
        QDir().mkpath(newFolder);

        // With no table file in the old folder there is nothing to tell.
        TfrmMain::TellOfDatabaseBesideProgram(oldFolder, newFolder); // no table files there
        QCOMPARE(dialogs.shown.size(), 0);

        QFile table(oldFolder + "/Call.db");
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write("old data");
        table.close();
        // The old folder with a trailing slash is the folder in use, so nothing is shown even
        // though a table file is there.
        TfrmMain::TellOfDatabaseBesideProgram(oldFolder, oldFolder + "/"); // the same folder in use
        QCOMPARE(dialogs.shown.size(), 0);

        TfrmMain::TellOfDatabaseBesideProgram(oldFolder, newFolder);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].type, mtInformation);
        QVERIFY(dialogs.shown[0].text.contains(oldFolder));
        QVERIFY(dialogs.shown[0].text.contains(newFolder));
        // A second call with the same folders adds nothing: the message appears once.
        TfrmMain::TellOfDatabaseBesideProgram(oldFolder, newFolder);
        QCOMPARE(dialogs.shown.size(), 1);
        // The file stays where it was, and no copy appears in the new folder.
        QVERIFY(QFile::exists(oldFolder + "/Call.db"));
        QVERIFY(!QFile::exists(newFolder + "/Call.db"));
    }

    // No window of the program shows the toolkit's own logo where the program's icon belongs: the frame,
    // the title bars of the list windows, the About box.
    void everyWindowCarriesTheProgramsIcon()
    {
        ProgramRun program;
        QList<QPair<QString, QIcon>> icons;
        const bool ran = program.Run(
            [&]
            {
                // The About box is made here only to read its icon and is freed when the lambda
                // ends.
                TfrmAbout about(frmMain);
                const QList<QPair<QString, QWidget*>> windows = {
                    {"main window", frmMain},
                    {"calls list", frmCallsList->WindowWidget()},
                    {"customers list", frmCustomerList->WindowWidget()},
                    {"workers list", frmWorkerList->WindowWidget()},
                    {"items list", frmItemList->WindowWidget()},
                    {"service contracts list", frmServiceContractList->WindowWidget()},
                    {"About box", &about}};
                // The icons are copied out during the run and checked afterwards, so each failure
                // names its window.
                for (const auto& [name, window] : windows)
                    icons.append({name, window->windowIcon()});
            });
        QVERIFY(ran);
        for (const auto& [name, icon] : std::as_const(icons))
            QVERIFY2(!icon.isNull(), qPrintable(name));
    }

    void onlyMissingTablesAreMade_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("renamedTo");
        QTest::addColumn<int>("customers");
        QTest::addColumn<int>("workers");
        // A removed table comes back empty, so its count is 0 while the other table keeps its
        // seeded row.
        QTest::newRow("calls missing") << "Call.db"
                                       << "" << 1 << 1;
        QTest::newRow("customers missing") << "Customer.db"
                                           << "" << 0 << 1;
        QTest::newRow("workers missing") << "Worker.db"
                                         << "" << 1 << 0;
        // Customer.db renamed to CUSTOMER.DB still serves as the customer table: its row is read
        // and no new Customer.db is made.
        QTest::newRow("a file in other letters is there") << "Customer.db"
                                                          << "CUSTOMER.DB" << 1 << 1;
    }
    void onlyMissingTablesAreMade()
    {
        QFETCH(QString, removed);
        QFETCH(QString, renamedTo);
        QFETCH(int, customers);
        QFETCH(int, workers);
        ProgramRun program;
        const QString db = program.folder.databasePath();
        SeedDatabase(db);
        if (renamedTo.isEmpty())
            QVERIFY(QFile::remove(db + removed));
        else
            QVERIFY(QFile::rename(db + removed, db + renamedTo));
        QStringList expectedFiles = kTableFiles;
        if (!renamedTo.isEmpty())
            expectedFiles.replace(expectedFiles.indexOf(removed), renamedTo);
        expectedFiles.sort();

        const bool ran = program.Run(
            [&]
            {
                QVERIFY(dmlGlobals->DatabaseActive);
                QCOMPARE(dmlGlobals->tblCustomer->RecordCount(), customers);
                QCOMPARE(dmlGlobals->tblWorker->RecordCount(), workers);
            });
        QVERIFY(ran);
        QCOMPARE(FolderEntries(db), expectedFiles);
    }

    // Making the indexes of an earlier copy's files takes seconds on a large database: the splash counts
    // them off as they are made, the main window is painted first, and the status bar says once what was
    // done. A new database, or one that has them all, shows neither.
    void indexingAnEarlierDatabaseShowsProgress_data()
    {
        QTest::addColumn<QString>("database"); // "earlier", "new" or "current"
        QTest::newRow("earlier copy's files") << "earlier";
        QTest::newRow("new database") << "new";
        QTest::newRow("indexes present") << "current";
    }
    void indexingAnEarlierDatabaseShowsProgress()
    {
        QFETCH(QString, database);
        ProgramRun program;
        const QString db = program.folder.databasePath();
        // "new" starts from an empty folder, where the program makes the tables itself and shows
        // no progress lines.
        if (database != "new")
            SeedDatabase(db);
        // "current" adds every index beforehand, so there is nothing left to make.
        if (database == "current")
        {
            TDatabaseSession& session = TDatabaseSession::ForFolder(db);
            for (const auto& [table, sql] : SqlCreateIndexes)
                session.Exec(sql);
            TDatabaseSession::ReleaseAll();
        }

        // What the splash's progress line read each time it was painted, and whether the main window
        // had painted by then.
        struct Watch : QObject
        {
            QStringList progress;
            bool mainPainted = false;
            QList<bool> mainPaintedBefore;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                // Only paints are looked at; returning false lets every event go on to its widget,
                // and a paint of any widget inside the main window marks it as painted.
                if (event->type() != QEvent::Paint)
                    return false;
                if (watched->objectName() == "lblProgress")
                {
                    const QString text = static_cast<QLabel*>(watched)->text();
                    // value(-1) on an empty list gives an empty string, and a text is recorded
                    // only when it differs from the last one, so repeated paints of the same text
                    // count once.
                    if (progress.value(progress.size() - 1) != text)
                    {
                        progress << text;
                        mainPaintedBefore << mainPainted;
                    }
                }
                else if (watched->isWidgetType() &&
                         static_cast<QWidget*>(watched)->window()->inherits("TfrmMain"))
                    mainPainted = true;
                return false;
            }
        } watch;
        // The filter is installed on the whole application so it sees the paints of both the
        // splash and the main window.
        qApp->installEventFilter(&watch);
        QString status;
        // Panel 4 of the status bar holds the indexing summary.
        const bool ran = program.Run([&] { status = frmMain->sbMain->PanelText(4); });
        qApp->removeEventFilter(&watch);
        QVERIFY(ran);

        const int count = int(SqlCreateIndexes.size());
        QStringList expected;
        if (database != "current")
        {
            // One expected line per index, numbered 1 to count; its name is taken from the eighth
            // space-separated word of the create statement onward, cut before any WHERE.
            for (int i = 0; i < count; ++i)
                expected << QString("Making index %1 of %2: %3")
                                .arg(i + 1)
                                .arg(count)
                                .arg(SqlCreateIndexes[i].second.section(' ', 7).section(" WHERE ", 0, 0));
        }
        QCOMPARE(watch.progress, expected);
        // Every progress line was painted after the main window had painted at least once.
        QCOMPARE(watch.mainPaintedBefore, QList<bool>(expected.size(), true));
        // Only an earlier database gets the summary, for example "...: N indexes made in 2.3 s.",
        // with one decimal for the seconds.
        if (database == "earlier")
            QVERIFY2(
                QRegularExpression(QString("^The database was prepared for this version: %1 indexes made in "
                                           "\\d+\\.\\d s\\.$")
                                       .arg(count))
                    .match(status)
                    .hasMatch(),
                qPrintable(status));
        else
            QCOMPARE(status, QString());
    }

    // Files of an earlier copy get the lists' indexes at start-up, and lose the ones these replace.
    void anEarlierDatabaseGetsTheListsIndexes()
    {
        ProgramRun program;
        const QString db = program.folder.databasePath();
        SeedDatabase(db);
        {
            TDatabaseSession& session = TDatabaseSession::ForFolder(db);
            // These two indexes stand for ones an earlier copy made; the call row checks that the
            // data survives the change.
            session.Exec("CREATE INDEX Call_Date_Time ON Call (Date_Time)");
            session.Exec("CREATE INDEX CallComments_CallNr ON CallComments (CallNr)");
            session.Exec("INSERT INTO Call (CallNr, CustomerID) VALUES (?, ?)", {"000007", "C1"});
            TDatabaseSession::ReleaseAll();
        }
        QVERIFY(IndexesIn(db + "Call.db").contains("Call_Date_Time"));

        // The one seeded call is still readable after start-up.
        const bool ran = program.Run([] { QCOMPARE(dmlGlobals->sqlCall->RecordCount(), 1); });
        QVERIFY(ran);
        QStringList expected;
        // The expected Call indexes are exactly those the program declares for Call, each named by
        // the sixth space-separated word of its statement, so Call_Date_Time remains only if it is
        // declared.
        for (const auto& [table, createSql] : SqlCreateIndexes)
        {
            if (table == "Call")
                expected << createSql.section(' ', 5, 5);
        }
        expected.sort();
        QCOMPARE(IndexesIn(db + "Call.db"), expected);
        // CallComments keeps only CallComments_CallNr_DateTime, and the older CallComments_CallNr
        // is gone.
        QCOMPARE(IndexesIn(db + "CallComments.db"), QStringList{"CallComments_CallNr_DateTime"});
    }

    void theCallStatusList_data()
    {
        QTest::addColumn<QString>("bundle"); // none, garbage, shipped, or the string 1000 to build
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("statuses");
        const QStringList builtIn = {"xNew", "xBusy", "xIncomplete", "xAwaiting Parts", "xComplete"};
        // With no bundle, or with a file that is not one, an error box reports the load failure
        // and the built-in list, with its x prefixes, is used.
        QTest::newRow("no library") << "none" << QStringList{"Error Loading Ostrel.dll: Code = 126"}
                                    << builtIn;
        QTest::newRow("not a library")
            << "garbage" << QStringList{"Error Loading Ostrel.dll: Code = 193"} << builtIn;
        QTest::newRow("shipped library")
            << "shipped" << QStringList()
            << QStringList{"New", "Busy", "Pending", "Awaiting Parts", "Complete"};
        // A bundle string of CRLF-separated lines replaces the whole list, here with three
        // statuses.
        QTest::newRow("library's own list")
            << "New\r\nBusy\r\nPending" << QStringList() << QStringList{"New", "Busy", "Pending"};
        // An empty string in the bundle falls back to the built-in list without an error.
        QTest::newRow("empty string") << "" << QStringList() << builtIn;
    }
    void theCallStatusList()
    {
        QFETCH(QString, bundle);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, statuses);
        ProgramRun program(false);
        const QString file = program.folder.path() + "Ostrel.rcc";
        if (bundle == "shipped")
            QVERIFY(program.folder.installBuiltFile("Ostrel.rcc"));
        else if (bundle == "garbage")
        {
            QFile garbage(file);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write("no bundle");
        }
        else if (bundle != "none")
            QVERIFY(WriteResourceBundle(file, {{{1000, bundle.toUtf8()}}, {}}));

        QStringList got;
        const bool ran = program.Run([&] { got = g_pProgramSettings->GetCallStatuses().Strings(); });
        QVERIFY(ran);
        QCOMPARE(program.dialogs.texts(), boxes);
        // Every box that was shown is an error box.
        for (const ShownMessage& box : std::as_const(program.dialogs.shown))
            QCOMPARE(box.type, mtError);
        QCOMPARE(got, statuses);
    }

    // Two copies on one database would lock each other out of the tables: the second one ends before it
    // makes or opens a table, and the first one goes on working.
    void aSecondCopyOnTheSameDatabaseEnds()
    {
        ProgramRun program;
        const QString db = program.folder.databasePath();
        SeedDatabase(db);
        // Worker.db is removed so that its absence afterwards shows the second copy ended before
        // making tables.
        QVERIFY(QFile::remove(db + "Worker.db"));
        // The lock stands for a first copy and is held until the test ends.
        const TDatabaseLock firstCopy(db);
        bool mainWindowShown = true;
        // Records at each message whether the main window was already visible; it must not have
        // been.
        program.dialogs.onMessage = [&] { mainWindowShown = frmMain && frmMain->isVisible(); };

        QVERIFY(!program.Run());
        QVERIFY(!mainWindowShown);

        // The exit code is 0 even though start-up ended.
        QCOMPARE(program.exitCode, 0);
        QCOMPARE(program.dialogs.texts(),
                 QStringList{"Another copy of Brenwick is already using the database in\r\n" +
                             QDir::toNativeSeparators(QDir(db).absolutePath()) +
                             "\r\n\r\nOnly one copy at a time can work on a database: use the copy that is "
                             "already running." +
                             kTerminate});
        QCOMPARE(program.dialogs.shown.first().type, mtError);
        QCOMPARE(frmAbout, nullptr);
        QVERIFY(!QFile::exists(db + "Worker.db"));
        // The database still accepts a write after the refused start, so the first copy can go on
        // working.
        TDatabaseSession& session = TDatabaseSession::ForFolder(db);
        QCOMPARE(session.Exec("INSERT INTO Customer (CustomerID, CompanyName) VALUES (?, ?)", {"C2", "Bolt"}),
                 1);
        TDatabaseSession::ReleaseAll();
    }

    // A damaged table file does not keep a missing one from being made; the opening then names the file.
    void aDamagedTableFileIsReportedWhenTheDatabaseOpens()
    {
        ProgramRun program;
        const QString db = program.folder.databasePath();
        SeedDatabase(db);
        QVERIFY(QFile::remove(db + "Call.db"));
        QFile damaged(db + "Worker.db");
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Call.db is gone and Worker.db now holds 4096 bytes of 'x', which SQLite does not accept
        // as a database.
        damaged.write(QByteArray(4096, 'x'));
        damaged.close();

        QVERIFY(!program.Run());

        QCOMPARE(
            program.dialogs.texts(),
            QStringList{"An error occurred while trying to activate the database:\r\n\r\nError activating "
                        "dataset:\r\n\r\nThe table file '" +
                        db + "Worker.db' is damaged (file is not a database)." + kTerminate});
        // Call.db was made before the opening failed on Worker.db.
        QVERIFY(QFile::exists(db + "Call.db"));
        // No splash is left behind.
        QCOMPARE(frmAbout, nullptr);
    }

    void aFailedStartUpEndsTheProgram_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("start");
        QTest::newRow("damaged table file") << 0
                                            << "An error occurred while trying to activate the "
                                               "database:\r\n\r\nError activating dataset:\r\n\r\n";
        QTest::newRow("database folder cannot be made")
            << 1 << "The database folder could not be created:\r\n";
    }
    void aFailedStartUpEndsTheProgram()
    {
        QFETCH(int, fault);
        QFETCH(QString, start);
        ProgramRun program;
        // fault 0 damages a table file and fault 1 blocks the database folder; each must end
        // start-up with exactly one error box.
        if (fault == 0)
        {
            const QString db = program.folder.databasePath();
            SeedDatabase(db);
            QFile damaged(db + "Worker.db");
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            damaged.write(QByteArray(4096, 'x'));
        }
        else
        {
            // A plain file where the folder belongs.
            QFile blocker(program.folder.path() + "database");
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const bool ran = program.Run();
        QVERIFY(!ran);
        // The exit code is still 0.
        QCOMPARE(program.exitCode, 0);
        QCOMPARE(program.dialogs.shown.size(), 1);
        const ShownMessage box = program.dialogs.shown.first();
        QCOMPARE(box.type, mtError);
        QCOMPARE(box.buttons, TMsgDlgButtons(mbOK));
        QVERIFY2(box.text.startsWith(start), qPrintable(box.text));
        QVERIFY2(box.text.endsWith(kTerminate), qPrintable(box.text));
        // The engine's message is there, not just the sentences around it.
        QVERIFY(box.text.size() > start.size() + kTerminate.size());
        QCOMPARE(frmAbout, nullptr);
    }

    void laterExceptionsReachTheMainWindow_data()
    {
        QTest::addColumn<bool>("fatal");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("terminated");
        QTest::newRow("ordinary: program goes on") << false << "no such column: Nonsense" << false;
        QTest::newRow("fatal: program ends") << true << QString("Tables lost" + kTerminate) << true;
    }
    void laterExceptionsReachTheMainWindow()
    {
        QFETCH(bool, fatal);
        QFETCH(QString, shown);
        QFETCH(bool, terminated);
        ProgramRun program;
        bool endedByIt = false;
        program.Run(
            [&]
            {
                // The timer fires from the event loop after start-up, so the exception goes
                // through the running program's handling rather than start-up's.
                QTimer later;
                Connect(&later, &QTimer::timeout, &later,
                        [&]
                        {
                            // EFatalError ends the program and its message gets kTerminate added;
                            // an ordinary error, here a bad column in an UPDATE, is shown on its
                            // own and the program goes on.
                            if (fatal)
                                throw EFatalError("Tables lost");
                            dmlGlobals->ExecuteSQL("UPDATE Call SET Nonsense = 1");
                        });
                later.setSingleShot(true);
                later.start(0);
                // QTRY_COMPARE keeps processing events until the box has appeared.
                QTRY_COMPARE(program.dialogs.shown.size(), 1);
                endedByIt = Application->Terminated();
            });
        QCOMPARE(program.dialogs.texts(), QStringList{shown});
        QCOMPARE(endedByIt, terminated);
    }

    void theIdleStepReachesTheCurrentList()
    {
        ProgramRun program;
        program.Run(
            [&]
            {
                // The spy becomes the current data list so that the application's idle step calls
                // its ProcessIdle.
                IdleSpy spy;
                QEventLoop loop;
                spy.onIdle = [&] { loop.quit(); };
                g_pActiveDataList = &spy;
                // A zero-delay timer queues an event for the loop to handle once it starts.
                QTimer::singleShot(0, &loop, [] {});
                Application->RunLoop(loop);
                QVERIFY(spy.idleSteps > 0);

                // Without a current list the idle step does nothing.
                g_pActiveDataList = nullptr;
                const int steps = spy.idleSteps;
                QEventLoop second;
                // The second loop quits on ActionsUpdate, so an idle pass has run with no current
                // list, and the spy's count must not change.
                QObject::connect(Application, &TApplication::ActionsUpdate, &second, &QEventLoop::quit);
                QTimer::singleShot(0, &second, [] {});
                Application->RunLoop(second);
                QCOMPARE(spy.idleSteps, steps);
            });
    }

    void activateDataViewBringsAListToTheFront_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("list"); // empty: the calls list stays in front
        // View numbers: 0 calls, 1 items, 2 customers, 3 service contracts, 4 workers; 5 and -1
        // change nothing, so the calls list stays in front.
        QTest::newRow("0 calls") << 0 << "TfrmCallsList";
        QTest::newRow("1 items") << 1 << "TfrmItemList";
        QTest::newRow("2 customers") << 2 << "TfrmCustomerList";
        QTest::newRow("3 service contracts") << 3 << "TfrmServiceContractList";
        QTest::newRow("4 workers") << 4 << "TfrmWorkerList";
        QTest::newRow("5 is no view") << 5 << "TfrmCallsList";
        QTest::newRow("-1 is no view") << -1 << "TfrmCallsList";
    }
    void activateDataViewBringsAListToTheFront()
    {
        QFETCH(int, view);
        QFETCH(QString, list);
        ProgramRun program;
        QString front;
        const bool ran = program.Run(
            [&]
            {
                g_pDataView->ActivateDataView(char(view));
                // The class name of the front widget identifies which list it is.
                front = ActiveList() ? ActiveList()->metaObject()->className() : QString();
            });
        QVERIFY(ran);
        QCOMPARE(front, list);
    }

    void theExportTables()
    {
        ProgramRun program;
        program.Run(
            [&]
            {
                // Indexes 0 to 5 map to these data sets in this order, with workers before service
                // contracts.
                const QList<TDataSet*> expected = {dmlGlobals->tblCall,     dmlGlobals->tblCallComments,
                                                   dmlGlobals->tblCustomer, dmlGlobals->tblItem,
                                                   dmlGlobals->tblWorker,   dmlGlobals->tblServiceContract};
                for (int i = 0; i < expected.size(); ++i)
                {
                    QCOMPARE(frmMain->GetDataSet(char(i)), expected[i]);
                    // Asking twice shows that a repeated call returns the same data set.
                    QCOMPARE(frmMain->GetDataSet(char(i)), expected[i]);
                }
                // 6 and -1 lie outside the range and give null.
                QCOMPARE(frmMain->GetDataSet(6), nullptr);
                QCOMPARE(frmMain->GetDataSet(char(-1)), nullptr);
            });
    }

    void shutdownFreesEveryForm()
    {
        ProgramRun program;
        // A QPointer turns null when its object is deleted, so the check after Run shows that each
        // form was freed.
        QList<QPointer<QObject>> forms;
        program.Run(
            [&]
            {
                forms = {frmMain,       dmlGlobals,  frmCallsList,          frmCustomerList,
                         frmWorkerList, frmItemList, frmServiceContractList};
                // Closing the main window ends the program.
                frmMain->Close();
                // Closing the main window marks the application as terminated.
                QVERIFY(Application->Terminated());
            });
        for (const QPointer<QObject>& form : forms)
            QVERIFY(form.isNull());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
