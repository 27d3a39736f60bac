// What the start-up makes in the database folder before it opens the tables: each table whose file is
// missing, and the indexes the lists need in files that an earlier copy of the program made.
#include "core/ErrorHandling.h"
#include "data/Queries.h"
#include "support/DataModuleFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

const QStringList kTables = {"Call",           "CallComments",    "Customer",   "Item",
                             "Representative", "ServiceContract", "StateTimes", "Worker"};

QStringList TableFiles(const QString& folder)
{
    QStringList files = QDir(folder).entryList({QStringLiteral("*.db")}, QDir::Files);
    files.sort();
    return files;
}

// The indexes the program made in a table's file (not the one SQLite keeps for the key), by name.
QStringList IndexesOf(const DataModuleFixture& f, const QString& table)
{
    QStringList names = f.column("SELECT name FROM pragma_index_list(:Table) WHERE origin = 'c'", {table});
    names.sort();
    return names;
}

QStringList WantedIndexesOf(const QString& table)
{
    QStringList names;
    for (const auto& [owner, createSql] : SqlCreateIndexes)
        if (owner == table)
            names << createSql.section(QLatin1Char(' '), 5, 5);
    names.sort();
    return names;
}

int IndexCountOf(const QStringList& tables)
{
    int count = 0;
    for (const auto& [owner, createSql] : SqlCreateIndexes)
        count += tables.contains(owner) ? 1 : 0;
    return count;
}

} // namespace

class TestStartupSchema : public QObject
{
    Q_OBJECT

private slots:
    // Missing tables are made and the others kept; the indexes of files an earlier copy made are added
    // (those they replace dropped) and counted for the status bar, while a table made now needs no word.
    void missingTablesAndIndexesAreMade_data()
    {
        QTest::addColumn<QStringList>("present"); // the table files there before
        QTest::addColumn<bool>("indexed");        // they hold this version's indexes already
        QTest::addColumn<int>("told");            // the indexes the status bar counts
        QTest::newRow("new database") << QStringList() << false << 0;
        QTest::newRow("an earlier copy's files") << kTables << false << int(SqlCreateIndexes.size());
        QStringList withoutItem = kTables;
        withoutItem.removeOne("Item");
        QTest::newRow("an earlier copy's files, Item missing")
            << withoutItem << false << int(SqlCreateIndexes.size()) - IndexCountOf({"Item"});
        QTest::newRow("this version's files") << kTables << true << 0;
    }
    void missingTablesAndIndexesAreMade()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, indexed);
        QFETCH(int, told);
        DataModuleFixture f(DataModuleFixture::EmptyFolder);
        for (const auto& [table, createSql] : SqlTables)
        {
            if (!present.contains(table))
                continue;
            f.exec(createSql);
            if (table == "Customer")
                f.exec("INSERT INTO Customer (CustomerID) VALUES (:ID)", {"C1"});
        }
        if (indexed)
            for (const auto& [table, createSql] : SqlCreateIndexes)
                f.exec(createSql);
        else if (present.contains("CallComments"))
            f.exec("CREATE INDEX CallComments_CallNr ON CallComments (CallNr)"); // one an earlier copy made
        QList<TIndexProgress> progress;

        const QString prepared =
            f.dm->CreateMissingTables([&](const TIndexProgress& step) { progress << step; });

        QStringList files;
        for (const QString& table : kTables)
            files << table + ".db";
        files.sort();
        QCOMPARE(TableFiles(f.dm->DatabasePath.Str()), files);
        for (const QString& table : kTables)
            QCOMPARE(IndexesOf(f, table), WantedIndexesOf(table));
        QCOMPARE(f.column("SELECT CustomerID FROM Customer"),
                 present.contains("Customer") ? QStringList{"C1"} : QStringList());
        if (told == 0)
            QCOMPARE(prepared, QString());
        else
            QVERIFY2(
                QRegularExpression(QString("^The database was prepared for this version: %1 indexes made in "
                                           "\\d+\\.\\d s\\.$")
                                       .arg(told))
                    .match(prepared)
                    .hasMatch(),
                qPrintable(prepared));
        // Each index is told as it begins, in order.
        const int made = indexed ? 0 : int(SqlCreateIndexes.size());
        QStringList begun;
        for (const TIndexProgress& step : std::as_const(progress))
            if (step.Percent == 0)
                begun << step.Text();
        QStringList expected;
        for (int i = 0; i < made; ++i)
            expected << QString("Making index %1 of %2: %3")
                            .arg(i + 1)
                            .arg(made)
                            .arg(SqlCreateIndexes[i].second.section(' ', 7).section(" WHERE ", 0, 0));
        QCOMPARE(begun, expected);
    }

    // Without its tables the program cannot work: a table that cannot be made ends it with the reason.
    void aTableThatCannotBeMadeIsFatal()
    {
        DataModuleFixture f(DataModuleFixture::NoDatabaseFolder);
        QString message;
        bool fatal = false;
        try
        {
            f.dm->CreateMissingTables();
        }
        catch (const EFatalError& e)
        {
            fatal = true;
            message = e.Message();
        }
        QVERIFY(fatal);
        QCOMPARE(message, QString("Database folder '%1' does not exist.").arg(f.dm->DatabasePath.Str()));
    }

    // A table file left empty by a program killed while it made it gets its table; one that holds anything
    // else than its table is left as it is, and the tables stay as they were.
    void anEmptyTableFileGetsItsTable_data()
    {
        QTest::addColumn<QString>("left"); // what Worker.db holds
        QTest::addColumn<bool>("made");
        QTest::newRow("nothing (no byte)") << "empty" << true;
        QTest::newRow("another table") << "other" << false;
    }
    void anEmptyTableFileGetsItsTable()
    {
        QFETCH(QString, left);
        QFETCH(bool, made);
        DataModuleFixture f;
        f.exec("INSERT INTO Customer (CustomerID) VALUES (:ID)", {"C1"});
        const QString worker = f.dm->DatabasePath.Str() + "Worker.db";
        TDatabaseSession::ForFolder(f.dm->DatabasePath.Str()).Release();
        QVERIFY(QFile::remove(worker));
        if (left == "empty")
        {
            QFile file(worker);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        else
        {
            QTemporaryDir elsewhere;
            TDatabaseSession& foreign = TDatabaseSession::ForFolder(elsewhere.path() + "/");
            foreign.Exec("CREATE TABLE Worker2 (X CHAR(10))");
            foreign.Release();
            QVERIFY(QFile::copy(elsewhere.filePath("Worker2.db"), worker));
        }
        const QByteArray before = [&]
        {
            QFile file(worker);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        }();

        f.dm->CreateMissingTables();

        TDatabaseSession& session = TDatabaseSession::ForFolder(f.dm->DatabasePath.Str());
        if (made)
        {
            QVERIFY(session.TableExists("Worker"));
            QCOMPARE(f.column("SELECT COUNT(*) FROM Worker"), QStringList{"0"});
        }
        else
        {
            // The opening of the tables says why, as before.
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, session.TableExists("Worker"));
            QFile file(worker);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
        }
        QCOMPARE(f.column("SELECT CustomerID FROM Customer"), QStringList{"C1"});
    }

    // An index on a large table takes seconds: between its start and its end the progress moves on, per
    // cent by per cent, without reaching the end before the index stands.
    void oneLongIndexTellsHowFarItHasCome()
    {
        DataModuleFixture f;
        f.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
               "INSERT INTO CallComments (ID, CallNr, DateTime, CommentLine) SELECT printf('ID%07d', i), "
               "printf('%06d', i % 500), '2024-01-01 10:00:00.000', 'Seen' FROM n");
        const QString columns = "CallComments (CallNr, DateTime)";
        QList<int> percents;
        f.dm->CreateMissingTables(
            [&](const TIndexProgress& step)
            {
                if (step.Columns == columns)
                    percents << step.Percent;
            });

        QCOMPARE(IndexesOf(f, "CallComments"), WantedIndexesOf("CallComments"));
        QVERIFY2(percents.size() >= 10, qPrintable(QString::number(percents.size())));
        QCOMPARE(percents.first(), 0);
        QVERIFY(std::adjacent_find(percents.cbegin(), percents.cend(), std::greater_equal<int>()) ==
                percents.cend());
        QVERIFY(percents.last() < 100);
        const TIndexProgress underWay{14, 18, columns, 37};
        QCOMPARE(underWay.Text(), "Making index 14 of 18: " + columns + " (37%)");
    }
};

QTEST_MAIN(TestStartupSchema)
#include "tst_startupschema.moc"
