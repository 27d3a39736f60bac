// Opening and closing the database, the observers it tells, and the services that run SQL.
#include "core/ErrorHandling.h"
#include "data/Queries.h"
#include "support/DataModuleFixture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <stdexcept>

using UStrings::ListStr;

namespace
{

// Prefix of the fatal error raised when SetDatabaseActive(true) fails.
const QString OpenFailed = QStringLiteral("An error occurred while trying to activate the database:\r\n\r\n");
// Prefix that ActivateDataset puts in front of a program error's text; in a failed open it follows
// OpenFailed, e.g. OpenFailed + ActivateFailed + the engine's message.
const QString ActivateFailed = QStringLiteral("Error activating dataset:\r\n\r\n");

// The twelve datasets that follow the database state: seven tables, then five list queries.
// sqlRepresentatives is left out because it follows the customer editor instead. The order here is
// the order ActiveNames reports, and the expected lists are written against it.
QList<TDataSet*> DatabaseDatasets(const TdmlGlobals& dm)
{
    return {dm.tblCustomer, dm.tblWorker,          dm.tblServiceContract, dm.tblCall,
            dm.tblItem,     dm.tblCallComments,    dm.tblStateTimes,      dm.sqlCall,
            dm.sqlItem,     dm.sqlServiceContract, dm.sqlWorker,          dm.sqlCustomer};
}

// Keeps the input order, so comparisons with expected lists are order-sensitive.
QStringList ActiveNames(const QList<TDataSet*>& dataSets)
{
    QStringList names;
    for (const TDataSet* dataSet : dataSets)
        if (dataSet->Active())
            names << dataSet->objectName();
    return names;
}

// Writes what it is told, and whether every table and list query was then in the state told.
class RecordingObserver : public UAbstract::IObserver
{
public:
    // How Update fails after logging: None does not fail; ProgramError throws the program's
    // Exception; OtherError throws a standard exception. Tests use these to see how
    // SetDatabaseActive wraps each kind.
    enum Failure
    {
        None,
        ProgramError,
        OtherError
    };

    // Holds `log` and `dm` by reference, so both must outlive the observer.
    RecordingObserver(const QString& name, QStringList& log, TdmlGlobals& dm, Failure failure = None)
        : m_name(name), m_log(log), m_dm(dm), m_failure(failure)
    {
    }

    // Logs entries such as "editor:open"; ":inconsistent" is added when the datasets do not match
    // DatabaseActive, which shows whether they were switched before observers were told.
    void Update(UAbstract::IObservableSubject* subject) override
    {
        const bool open = m_dm.DatabaseActive;
        // Open means all twelve datasets are active; closed means none are.
        const bool consistent = ActiveNames(DatabaseDatasets(m_dm)).size() == (open ? 12 : 0);
        m_log << m_name + (open ? ":open" : ":closed") + (consistent ? "" : ":inconsistent") +
                     (subject == &m_dm.DatabaseSubject ? "" : ":wrong subject");
        // The entry is logged before throwing, so failing observers still show up in the log.
        if (m_failure == ProgramError)
            throw Exception("Observer failed");
        if (m_failure == OtherError)
            throw std::runtime_error("observer failed");
    }

private:
    QString m_name;
    QStringList& m_log;
    TdmlGlobals& m_dm;
    Failure m_failure;
};

// What the engine says when it opens the table on its own.
QString EngineOpenMessage(const QString& folder, const QString& tableName)
{
    // Opens the table outside the data module, so the result is the engine's own text, which the
    // module is expected to pass on inside its wrapping.
    TDatabaseSession::ForFolder(folder).Release();
    TTable table;
    table.SetDatabaseName(folder);
    table.SetTableName(tableName);
    // Returned when the open succeeds, so an unexpected success shows in the compared message.
    QString message = QStringLiteral("(the table opened)");
    try
    {
        table.Open();
    }
    catch (const Exception& e)
    {
        message = e.Message();
    }
    table.Close();
    TDatabaseSession::ForFolder(folder).Release();
    return message;
}

// What the engine says when a query of its own runs the statement.
QString EngineQueryMessage(const QString& folder, const QString& sql, bool select)
{
    // A standalone query on the same folder, giving the engine's text for the statement so the
    // data module's error can be compared with it.
    TQuery query;
    query.SetDatabaseName(folder);
    query.SetSQL(sql);
    try
    {
        // The void cast gives both branches of the conditional the same type.
        select ? query.Open() : void(query.ExecSQL());
    }
    catch (const EDatabaseError& e)
    {
        return e.Message();
    }
    return QStringLiteral("(the statement ran)");
}

// Builds an SQLite file through a connection of its own and puts it in place of `target`.
void ReplaceFile(const QString& target, const QStringList& statements)
{
    // The new file is built next to the target and swapped in only once it is complete.
    const QString staging = target + ".new";
    {
        // A named connection keeps this work apart from the default connection the tests use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "replacement");
        db.setDatabaseName(staging);
        QVERIFY(db.open());
        QSqlQuery query(db);
        for (const QString& statement : statements)
            QVERIFY2(query.exec(statement), qPrintable(statement));
        query.finish();
        db.close();
    }
    // The database object is scoped above, so no handle to the connection is left when it is
    // removed.
    QSqlDatabase::removeDatabase("replacement");
    // QFile::rename does not overwrite an existing file, so the target is removed first.
    QVERIFY(QFile::remove(target));
    QVERIFY(QFile::rename(staging, target));
}

void WriteGarbage(const QString& target)
{
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Truncate drops the old content, leaving 4096 'x' bytes and no SQLite header.
    file.write(QByteArray(4096, 'x'));
}

// Files of this process that are open inside `folder`.
QStringList OpenFilesIn(const QString& folder)
{
    // The trailing slash keeps a sibling folder that shares the name as a prefix from matching.
    const QString canonical = QDir(folder).canonicalPath() + '/';
    QStringList open;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // Each /proc/self/fd entry is a link to what that descriptor refers to; targets outside the
    // folder, such as sockets or pipes, fail the prefix test below.
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
    {
        const QString target = fd.symLinkTarget();
        if (target.startsWith(canonical))
            open << target;
    }
    return open;
}

} // namespace

// Each test slot builds its own DataModuleFixture; the mode passed picks how its database folder
// is set up.
class TestDataModule : public QObject
{
    Q_OBJECT

private slots:
    void constructionLeavesTheDatabaseClosed()
    {
        DataModuleFixture f(DataModuleFixture::EmptyFolder);
        // Constructing the module registers it as dmlGlobals, and resetting it clears that again.
        QCOMPARE(dmlGlobals, f.dm.get());
        // The path ends in a slash and is the same folder the fixture prepared.
        QCOMPARE(f.dm->DatabasePath.Str(), UFiles::AppPath() + "database/");
        QCOMPARE(f.dm->DatabasePath.Str(), f.folder.databasePath());
        QVERIFY(!f.dm->DatabaseActive);
        QVERIFY(!f.dm->NewCallPending);
        QCOMPARE(f.dm->OverallProgress, nullptr);
        QCOMPARE(f.dm->CurrentProgress, nullptr);
        // sqlRepresentatives is closed at construction too.
        QCOMPARE(ActiveNames(DatabaseDatasets(*f.dm) << f.dm->sqlRepresentatives), QStringList());
        QVERIFY(dynamic_cast<TSCTableAccess*>(f.dm->GetServiceContractTableAccess()));
        f.dm.reset();
        QCOMPARE(dmlGlobals, nullptr);
    }

    void destructionWritesNothing()
    {
        DataModuleFixture f;
        f.dm->SetDatabaseActive(true);
        // The appended record is never posted.
        f.dm->tblWorker->Append();
        f.dm->tblWorkerWorkerNR->SetAsString("W1");
        f.dm.reset();
        // A second module reads the files afresh; finding no worker shows that destroying the
        // first one did not post the pending record.
        f.dm = std::make_unique<TdmlGlobals>();
        QVERIFY(f.dm->IsQueryEmpty(ListStr("SELECT * FROM Worker")));
    }

    void observersAreToldOfEachChange_data()
    {
        QTest::addColumn<QList<bool>>("changes");
        QTest::addColumn<QStringList>("log");
        // Four entries per change, in attach order, with the editor twice because it is attached
        // twice.
        const QStringList opened{"editor:open", "calls:open", "customers:open", "editor:open"};
        const QStringList closed{"editor:closed", "calls:closed", "customers:closed", "editor:closed"};
        QTest::newRow("open") << QList<bool>{true} << opened;
        // A second open tells no one, and a close while closed tells no one; observers hear only
        // of actual changes.
        QTest::newRow("open twice") << QList<bool>{true, true} << opened;
        QTest::newRow("close while closed") << QList<bool>{false} << QStringList();
        QTest::newRow("open and close") << QList<bool>{true, false} << opened + closed;
        QTest::newRow("open, close twice") << QList<bool>{true, false, false} << opened + closed;
        QTest::newRow("open, close, open") << QList<bool>{true, false, true} << opened + closed + opened;
    }
    void observersAreToldOfEachChange()
    {
        QFETCH(QList<bool>, changes);
        QFETCH(QStringList, log);
        DataModuleFixture f;
        QStringList seen;
        RecordingObserver editor("editor", seen, *f.dm);
        RecordingObserver calls("calls", seen, *f.dm);
        RecordingObserver customers("customers", seen, *f.dm);
        f.dm->DatabaseSubject.Attach(&editor);
        f.dm->DatabaseSubject.Attach(&calls);
        f.dm->DatabaseSubject.Attach(&customers);
        f.dm->DatabaseSubject.Attach(&editor); // attached twice, told twice
        for (const bool active : changes)
        {
            f.dm->SetDatabaseActive(active);
            // The flag follows each call, including the ones that change nothing.
            QCOMPARE(f.dm->DatabaseActive, active);
        }
        QCOMPARE(seen, log);
        // The representatives follow the customer editor, not the database.
        QVERIFY(!f.dm->sqlRepresentatives->Active());
    }

    void openingPointsEveryDatasetAtTheDatabaseFolder()
    {
        DataModuleFixture f;
        // Opening points every one of the twelve datasets at DatabasePath, not only the ones that
        // were open before.
        f.dm->SetDatabaseActive(true);
        for (const TDataSet* dataSet : DatabaseDatasets(*f.dm))
            QCOMPARE(dataSet->DatabaseName(), f.dm->DatabasePath.Str());
    }

    void failedOpeningIsFatal_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message"); // %PATH%: the database folder, %ENGINE%: the engine's message
        QTest::addColumn<QStringList>("openAfter"); // "?": not looked at; "all": the twelve
        QTest::addColumn<QStringList>("log");
        // A missing folder fails before any dataset opens, and no observer is told.
        QTest::newRow("missing folder")
            << "missing folder" << OpenFailed + "The database path could not be found: \r\n%PATH%"
            << QStringList() << QStringList();
        // Item comes after the first four in the dataset order; the expected list shows opening
        // stops at the failing table and leaves the tables before it open.
        QTest::newRow("table file missing")
            << "missing file" << OpenFailed + ActivateFailed + "%ENGINE%"
            << QStringList{"tblCustomer", "tblWorker", "tblServiceContract", "tblCall"} << QStringList();
        QTest::newRow("table file without its table")
            << "no table" << OpenFailed + ActivateFailed + "%ENGINE%" << QStringList{"?"} << QStringList();
        QTest::newRow("damaged table file")
            << "damaged" << OpenFailed + ActivateFailed + "%ENGINE%" << QStringList{"?"} << QStringList();
        // A standard exception from a dataset loses its text: only the fixed "Unknown error"
        // sentence follows the prefix.
        QTest::newRow("dataset fails with an error of another kind")
            << "dataset other error" << OpenFailed + "Unknown error activating dataset." << QStringList{"?"}
            << QStringList();
        // Every dataset opened and the observer saw a consistent open state, yet the open is still
        // fatal and DatabaseActive stays false.
        QTest::newRow("observer fails") << "observer error" << OpenFailed + "Observer failed"
                                        << QStringList{"all"} << QStringList{"observer:open"};
        QTest::newRow("observer fails with an error of another kind")
            << "observer other error"
            << "Some of the database tables could not be opened!" << QStringList{"all"}
            << QStringList{"observer:open"};
    }
    void failedOpeningIsFatal()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(QStringList, openAfter);
        QFETCH(QStringList, log);
        DataModuleFixture f(fault == "missing folder" ? DataModuleFixture::NoDatabaseFolder
                                                      : DataModuleFixture::AllTables);
        const QString path = f.dm->DatabasePath.Str();
        const QString itemFile = path + "Item.db";
        QString engine;
        if (fault == "missing file" || fault == "no table" || fault == "damaged")
        {
            // The item file is changed only after this release, so the fault is in place before
            // anything opens it again.
            TDatabaseSession::ForFolder(path).Release();
            if (fault == "missing file")
                QVERIFY(QFile::remove(itemFile));
            else if (fault == "no table")
                ReplaceFile(itemFile, {"CREATE TABLE Other (x CHAR(10))"});
            else
                WriteGarbage(itemFile);
            // The engine's text is taken from the faulty file itself, so the expected message
            // matches whatever that fault produces.
            engine = EngineOpenMessage(path, "Item.DB");
            QVERIFY(!engine.isEmpty());
        }
        if (fault == "dataset other error")
            f.dm->tblStateTimes->AfterOpen = [](TDataSet*) { throw std::runtime_error("not ours"); };
        QStringList seen;
        RecordingObserver observer("observer", seen, *f.dm,
                                   fault == "observer error"
                                       ? RecordingObserver::ProgramError
                                       : (fault == "observer other error" ? RecordingObserver::OtherError
                                                                          : RecordingObserver::None));
        f.dm->DatabaseSubject.Attach(&observer);

        try
        {
            f.dm->SetDatabaseActive(true);
            QFAIL("the database opened");
        }
        catch (const EFatalError& e)
        {
            // Only EFatalError is caught here, so a non-fatal error fails the test.
            QCOMPARE(e.Message(), QString(message).replace("%PATH%", path).replace("%ENGINE%", engine));
        }
        QVERIFY(!f.dm->DatabaseActive);
        QCOMPARE(seen, log);
        // "all" expects all twelve open, "?" skips the check, and any other list must match the
        // active names exactly and in order.
        if (openAfter == QStringList{"all"})
            QCOMPARE(ActiveNames(DatabaseDatasets(*f.dm)).size(), 12);
        else if (openAfter != QStringList{"?"})
            QCOMPARE(ActiveNames(DatabaseDatasets(*f.dm)), openAfter);
    }

    void activateDatasetReportsWhatWentWrong_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("null dataset") << "null" << ActivateFailed + "Null instance passed.";
        QTest::newRow("program error") << "program error" << ActivateFailed + "boom";
        QTest::newRow("missing table") << "missing table" << ActivateFailed + "%ENGINE%";
        QTest::newRow("other error") << "other error" << QString("Unknown error activating dataset.");
    }
    void activateDatasetReportsWhatWentWrong()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        DataModuleFixture f;
        TTable table;
        // Worker.DB is one of the fixture's tables; Nowhere.DB is not.
        table.SetTableName(fault == "missing table" ? "Nowhere.DB" : "Worker.DB");
        if (fault == "program error")
            table.AfterOpen = [](TDataSet*) { throw Exception("boom"); };
        if (fault == "other error")
            table.AfterOpen = [](TDataSet*) { throw std::runtime_error("boom"); };
        const QString engine =
            fault == "missing table" ? EngineOpenMessage(f.dm->DatabasePath.Str(), "Nowhere.DB") : QString();
        try
        {
            f.dm->ActivateDataset(fault == "null" ? nullptr : &table);
            QFAIL("nothing was raised");
        }
        catch (const Exception& e)
        {
            QCOMPARE(e.Message(), QString(message).replace("%ENGINE%", engine));
            // ActivateDataset's errors are ordinary Exceptions, never EFatalError, unlike those
            // from SetDatabaseActive.
            QVERIFY(!dynamic_cast<const EFatalError*>(&e));
        }
    }

    void applyDatabaseState_data()
    {
        QTest::addColumn<bool>("databaseOpen");
        QTest::addColumn<bool>("nullDataset");
        QTest::addColumn<bool>("datasetOpenBefore");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("datasetOpenAfter");
        // With the database closed, the dataset ends closed and a null dataset is ignored; with it
        // open, a null raises, and a real dataset ends open on DatabasePath.
        QTest::newRow("closed, null") << false << true << false << "" << false;
        QTest::newRow("open, null") << true << true << false << ActivateFailed + "Null instance passed."
                                    << false;
        QTest::newRow("closed, dataset open") << false << false << true << "" << false;
        QTest::newRow("closed, dataset closed") << false << false << false << "" << false;
        QTest::newRow("open, dataset closed") << true << false << false << "" << true;
        QTest::newRow("open, dataset open") << true << false << true << "" << true;
    }
    void applyDatabaseState()
    {
        QFETCH(bool, databaseOpen);
        QFETCH(bool, nullDataset);
        QFETCH(bool, datasetOpenBefore);
        QFETCH(QString, error);
        QFETCH(bool, datasetOpenAfter);
        DataModuleFixture f;
        f.dm->SetDatabaseActive(databaseOpen);
        // The second argument asks for the query to be opened at once when the row starts with it
        // open.
        auto query = f.dm->CreateQuery(ListStr("SELECT * FROM Call"), datasetOpenBefore);
        if (!datasetOpenBefore)
            query->SetDatabaseName(QString());
        try
        {
            f.dm->ApplyDatabaseState(nullDataset ? nullptr : query.get());
            QVERIFY2(error.isEmpty(), "nothing was raised");
        }
        catch (const Exception& e)
        {
            QCOMPARE(e.Message(), error);
        }
        QCOMPARE(query->Active(), datasetOpenAfter);
        if (datasetOpenAfter)
            QCOMPARE(query->DatabaseName(), f.dm->DatabasePath.Str());
    }

    void isQueryEmpty_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<bool>("empty");
        QTest::newRow("no row") << "SELECT * FROM Worker WHERE WorkerNR = 'W9'" << QVariantList() << true;
        QTest::newRow("a row") << "SELECT * FROM Worker WHERE WorkerNR = 'W1'" << QVariantList() << false;
        // The quote in "O'Brien" is bound, not pasted into the SQL, so it neither breaks the
        // statement nor needs escaping.
        QTest::newRow("bound value with a quote")
            << "SELECT * FROM Worker WHERE Surname = :Surname" << QVariantList{"O'Brien"} << false;
        QTest::newRow("bound value, no row")
            << "SELECT * FROM Worker WHERE Surname = :Surname" << QVariantList{"O'Brie"} << true;
        QTest::newRow("two bound values")
            << "SELECT * FROM Worker WHERE WorkerNR = :Nr AND Surname = :Surname"
            << QVariantList{"W1", "O'Brien"} << false;
        // "w1" does not find "W1", so bound values are matched with letter case.
        QTest::newRow("bound value matched with letter case")
            << "SELECT * FROM Worker WHERE WorkerNR = :Nr" << QVariantList{"w1"} << true;
    }
    void isQueryEmpty()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(bool, empty);
        DataModuleFixture f;
        f.exec("INSERT INTO Worker (WorkerNR, Surname) VALUES (:Nr, :Surname)", {"W1", "O'Brien"});
        QCOMPARE(f.dm->IsQueryEmpty(ListStr(sql), params), empty);
    }

    void sqlErrorsReachTheCallerUnchanged_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("select");
        QTest::newRow("select with a syntax error") << "SELEC * FROM Worker" << true;
        QTest::newRow("select from a missing table") << "SELECT * FROM Nowhere" << true;
        QTest::newRow("statement with a syntax error") << "INSERT INTO Worker VALUE ('W2')" << false;
        // Fails only because W1 is inserted first, below.
        QTest::newRow("duplicate key") << "INSERT INTO Worker (WorkerNR) VALUES ('W1')" << false;
        QTest::newRow("missing table") << "DELETE FROM Nowhere" << false;
    }
    void sqlErrorsReachTheCallerUnchanged()
    {
        QFETCH(QString, sql);
        QFETCH(bool, select);
        DataModuleFixture f;
        f.exec("INSERT INTO Worker (WorkerNR) VALUES ('W1')");
        // Computed before the module runs the statement; the standalone run fails the same way, so
        // the table does not change in between.
        const QString engine = EngineQueryMessage(f.dm->DatabasePath.Str(), sql, select);
        try
        {
            if (select)
                f.dm->IsQueryEmpty(ListStr(sql));
            else
                f.dm->ExecuteSQL(sql);
            QFAIL("nothing was raised");
        }
        catch (const EDatabaseError& e)
        {
            QCOMPARE(e.Message(), engine);
        }
        // W1 being the only row shows that none of the failing statements changed the Worker
        // table.
        const auto workers = f.dm->CreateQuery(ListStr("SELECT WorkerNR FROM Worker"), true);
        QCOMPARE(RowValues(workers.get(), {"WorkerNR"}), QStringList{"W1"});
        QCOMPARE(workers->RecordCount(), 1);
    }

    void executeSqlBindsValues()
    {
        DataModuleFixture f;
        // A quote, double quotes and SQL-looking text; bound as a value, it must be stored exactly
        // and must not touch the table.
        const QString text = QStringLiteral("It's \"quoted\"; DROP TABLE Worker; --");
        f.dm->ExecuteSQL(
            "INSERT INTO Worker (WorkerNR, Surname, CurrentlyEmployed) VALUES (:Nr, :Surname, :Employed)",
            {"W1", text, true});
        // The database was never activated here, so tblWorker is opened on its own.
        f.dm->ActivateDataset(f.dm->tblWorker);
        QVERIFY(f.dm->tblWorker->Locate("WorkerNR", "W1"));
        QCOMPARE(f.dm->tblWorkerSurname->AsString(), text);
        QCOMPARE(f.dm->tblWorkerCurrentlyEmployed->AsBoolean(), true);
    }

    void refreshQueriesWhileClosedOpensTheListsOnly()
    {
        DataModuleFixture f;
        QStringList seen;
        RecordingObserver observer("observer", seen, *f.dm);
        f.dm->DatabaseSubject.Attach(&observer);
        f.dm->RefreshQueries();
        // Only the five list queries open, in dataset order; the tables stay closed.
        QCOMPARE(ActiveNames(DatabaseDatasets(*f.dm)),
                 (QStringList{"sqlCall", "sqlItem", "sqlServiceContract", "sqlWorker", "sqlCustomer"}));
        QVERIFY(!f.dm->DatabaseActive);
        // DatabaseActive stays false, so no observer is told.
        QCOMPARE(seen, QStringList());
    }

    void refreshQueriesKeepsSqlAndFilter()
    {
        DataModuleFixture f;
        const QString call =
            QStringLiteral("INSERT INTO Call (CallNr, Status, Billed) VALUES (:Nr, :Status, :Billed)");
        f.exec(call, {"000001", "New", false});
        f.exec(call, {"000002", "New", true});
        f.exec(call, {"000003", "Busy", false});
        f.dm->SetDatabaseActive(true);
        TQuery* calls = f.dm->sqlCall;
        // Of the five rows, the WHERE keeps status New (1, 2, 4, 5) and the filter drops the
        // billed ones (2, 5), leaving 000001 and 000004. Rows 4 and 5 are inserted after
        // activation, so they show only if the refresh read the table again.
        const QStringList sql = ListStr(SqlCallsList + "WHERE C.Status = 'New'").Strings();
        calls->SetSQL(sql);
        calls->SetFilter("Billed='False'");
        calls->SetFiltered(true);
        f.dm->ActivateDataset(calls);
        f.exec(call, {"000004", "New", false});
        f.exec(call, {"000005", "New", true});

        f.dm->RefreshQueries();
        QCOMPARE(calls->SQL(), sql);
        QCOMPARE(calls->Filter(), QString("Billed='False'"));
        QVERIFY(calls->Filtered());
        QCOMPARE(SortedColumn(calls, "CallNr"), (QStringList{"000001", "000004"}));
    }

    void refreshQueriesStopsAtTheFirstFailure()
    {
        DataModuleFixture f;
        f.dm->SetDatabaseActive(true);
        // Only the service contract list query is pointed at a table that does not exist.
        f.dm->sqlServiceContract->SetSQL(QStringLiteral("SELECT * FROM Nowhere"));
        const QString engine = EngineQueryMessage(f.dm->DatabasePath.Str(), "SELECT * FROM Nowhere", true);
        try
        {
            f.dm->RefreshQueries();
            QFAIL("nothing was raised");
        }
        catch (const Exception& e)
        {
            // The refresh error is ActivateDataset's wrapping, not a fatal one.
            QCOMPARE(e.Message(), ActivateFailed + engine);
        }
        // sqlCall and sqlItem were open before the refresh and are expected closed after it, while
        // sqlCustomer and sqlWorker are open again.
        QCOMPARE(ActiveNames({f.dm->sqlCustomer, f.dm->sqlWorker, f.dm->sqlServiceContract, f.dm->sqlCall,
                              f.dm->sqlItem}),
                 (QStringList{"sqlCustomer", "sqlWorker"}));
    }

    void closingLetsGoOfTheTableFiles()
    {
        DataModuleFixture f;
        f.exec("INSERT INTO Item (SerialNr) VALUES ('OLD1')");
        f.dm->SetDatabaseActive(true);
        const QString path = f.dm->DatabasePath.Str();
        // An open database holds file handles inside its folder.
        QVERIFY(!OpenFilesIn(path).isEmpty());
        f.dm->SetDatabaseActive(false);
        // After closing, no file in the folder may still be held, so the files can be replaced.
        QCOMPARE(OpenFilesIn(path), QStringList());

        // A restore puts other files in place; opening again reads them.
        ReplaceFile(path + "Item.db", {QString(SqlCreateItem).remove(';'),
                                       "INSERT INTO Item (SerialNr, Brand) VALUES ('NEW1', 'Restored')"});
        f.dm->SetDatabaseActive(true);
        // The old row is gone and the new one is found, so reopening read the replaced file rather
        // than anything kept from before.
        QVERIFY(!f.dm->tblItem->Locate("SerialNr", "OLD1"));
        QVERIFY(f.dm->tblItem->Locate("SerialNr", "NEW1"));
        QCOMPARE(f.dm->tblItemBrand->AsString(), QString("Restored"));
    }
};

QTEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
