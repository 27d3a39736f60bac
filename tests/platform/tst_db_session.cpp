/*
 * Tests a database session that keeps each table in its own SQLite file inside a folder, named
 * after the table. The tests drive it through TestDatabase, TTable, TQuery and TTransaction, then
 * check the folder from outside: which files exist, which ones this process holds open, and what a
 * separate SQLite connection reads. The cases cover where files are made and found, error messages
 * that name the faulty file, release and reconnect, statement reuse, transactions across files,
 * progress reports while an index is built, and read-only folders. Many tests call Release before
 * editing files on disk, so that no connection still holds the old file while it is replaced or
 * damaged.
 */
#include "data/Queries.h"
#include "platform/db/DB.h"
#include "support/Caught.h"
#include "support/OrdinaryUser.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

namespace
{

// Files under `folder` that this process holds open.
QStringList OpenFilesUnder(const QString& folder)
{
    // Canonical form, so the prefix test below compares against the resolved paths that the
    // descriptor links point to.
    const QString root = QFileInfo(folder).canonicalFilePath();
    QStringList open;
    // Linux only: each entry here is a symlink named by a descriptor number and pointing at
    // whatever that descriptor has open.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // System is included because descriptors for sockets or pipes are links to no real file; their
    // targets never start with the folder's path, so they drop out below.
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
    {
        const QString target = fd.symLinkTarget();
        // The trailing slash keeps a sibling such as "/tmp/db2/x" from matching the folder
        // "/tmp/db".
        if (target.startsWith(root + QLatin1Char('/')))
            open << target;
    }
    return open;
}

QStringList DbFiles(const QString& folder)
{
    // Only plain files are listed, sorted by name, so tests can compare against a fixed list;
    // hidden files are not listed because QDir::Hidden is not passed.
    return QDir(folder).entryList({QStringLiteral("*.db"), QStringLiteral("*.DB")}, QDir::Files, QDir::Name);
}

int RowCount(TestDatabase& db, const QString& table)
{
    // The table name is spliced into the text, so callers pass only fixed names from the tests.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// A two-column index on CallComments, large enough to take a while; the progress tests build it.
const QString kMakeCommentIndex =
    QStringLiteral("CREATE INDEX CallComments_CallNr_DateTime ON CallComments (CallNr, DateTime)");

// CallComments with `rows` comments spread over 500 calls.
void FillComments(TestDatabase& db, int rows)
{
    // The recursive CTE counts i from 1 to rows. The ID is unique and padded to seven digits, and
    // CallNr cycles through i % 500. With 20000 rows, each of the 500 calls gets 40 comments.
    db.createTables({"CallComments"});
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :Rows) "
            "INSERT INTO CallComments (ID, CallNr, DateTime, CommentLine) SELECT printf('ID%07d', i), "
            "printf('%06d', i % 500), printf('2024-01-01 10:%02d:00.000', i % 60), 'Seen' FROM n",
            {rows});
}

bool CommentIndexStands(TestDatabase& db)
{
    return db.scalar("SELECT COUNT(*) FROM pragma_index_list('CallComments') WHERE name = :Name",
                     {"CallComments_CallNr_DateTime"})
               .toInt() == 1;
}

// Item.db with 3000 items, one of its pages overwritten, and one customer beside it; the item file's
// path, empty when it could not be damaged.
QString DamagedItemFile(TestDatabase& db)
{
    // The customer row is added first so that every item's Owner 'C1' matches a row.
    db.createTables({"Customer", "Item"});
    db.exec("INSERT INTO Customer (CustomerID) VALUES ('C1')");
    // 3000 rows, each with a 200-character description, make the file far larger than the 40 pages
    // the check below needs.
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO Item (SerialNr, Owner, Description) SELECT printf('SN%05d', i), 'C1', "
            "printf('%0200d', i) FROM n");
    // Closes the session's files so that the bytes written below are what the next connection
    // reads.
    db.session().Release();
    const QString file = db.folder() + "Item.db";
    QFile damaged(file);
    // An empty result tells the caller that damage was not possible: the file could not be opened,
    // or it was too small to have an offset 30 * 4096 = 122880 well inside it.
    if (!damaged.open(QIODevice::ReadWrite) || damaged.size() <= 40 * 4096)
        return QString();
    // Overwrites one whole 4096-byte span with 0xff bytes, so the header at offset 0 stays intact
    // and the file still opens.
    damaged.seek(30 * 4096);
    damaged.write(QByteArray(4096, '\xff'));
    // The QFile closes when it goes out of scope, which writes the damaged bytes out before the
    // caller uses the path.
    return file;
}

} // namespace

// Each slot builds its own TestDatabase, so a failure in one case leaves no state for the next.
class TestDbSession : public QObject
{
    Q_OBJECT

private slots:
    void createTableMakesTheTablesFile_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("file");
        // Each row pairs a CREATE statement with the one file it must leave in an empty folder.
        QTest::newRow("Call") << SqlCreateCall << "Call.db";
        QTest::newRow("CallComments") << SqlCreateCallComments << "CallComments.db";
        QTest::newRow("Customer") << SqlCreateCustomer << "Customer.db";
        QTest::newRow("Item") << SqlCreateItem << "Item.db";
        QTest::newRow("Representative") << SqlCreateRepresentative << "Representative.db";
        QTest::newRow("ServiceContract") << SqlCreateServiceContract << "ServiceContract.db";
        QTest::newRow("StateTimes") << SqlCreateStateTimes << "StateTimes.db";
        QTest::newRow("Worker") << SqlCreateWorker << "Worker.db";
        // The quoted name already ends in ".db", and the expected file shows that the extension is
        // not doubled.
        QTest::newRow("quoted name with extension")
            << "CREATE TABLE 'Notes.db' (ID CHAR(4), PRIMARY KEY (ID))"
            << "Notes.db";
    }
    void createTableMakesTheTablesFile()
    {
        QFETCH(QString, sql);
        QFETCH(QString, file);
        TestDatabase db;
        db.exec(sql);
        // Exactly one file: the table file and nothing else, such as a journal.
        QCOMPARE(DbFiles(db.folder()), QStringList{file});
        QVERIFY(db.session().TableExists(file));
        // The file holds the table itself, readable by any SQLite client.
        sqlite3* raw = nullptr;
        // Opened directly with SQLite, read-only and bypassing the session, to show the file
        // stands on its own.
        QCOMPARE(
            sqlite3_open_v2((db.folder() + file).toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        // sqlite_schema lists the file's objects; a count of one means the file holds only this
        // table and no extra tables.
        sqlite3_prepare_v2(raw, "SELECT count(*) FROM sqlite_schema WHERE type = 'table'", -1, &stmt,
                           nullptr);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(stmt, 0), 1);
        sqlite3_finalize(stmt);
        sqlite3_close(raw);
    }

    void declaredTypesAreKnown_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // size carries the CHAR length and is 0 for types that have no length; key marks
        // primary-key columns.
        QTest::addColumn<TFieldType>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("key");
        QTest::newRow("CHAR key") << "Call"
                                  << "CallNr" << TFieldType::ftString << 10 << true;
        QTest::newRow("wide CHAR") << "Call"
                                   << "ProblemDescr" << TFieldType::ftString << 254 << false;
        QTest::newRow("INTEGER") << "Call"
                                 << "Priority" << TFieldType::ftInteger << 0 << false;
        QTest::newRow("BOOLEAN") << "Call"
                                 << "Billed" << TFieldType::ftBoolean << 0 << false;
        QTest::newRow("DATE") << "Call"
                              << "Date_Time" << TFieldType::ftDate << 0 << false;
        QTest::newRow("TIMESTAMP") << "CallComments"
                                   << "DateTime" << TFieldType::ftDateTime << 0 << false;
        QTest::newRow("Email 50") << "Customer"
                                  << "Email" << TFieldType::ftString << 50 << false;
    }
    void declaredTypesAreKnown()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(TFieldType, type);
        QFETCH(int, size);
        QFETCH(bool, key);
        TestDatabase db;
        db.createTables({table});
        // Looked up under an upper-case name with ".DB" added, so the case-insensitive lookup is
        // exercised as well.
        const QList<TColumnInfo> columns = db.session().TableColumns(table.toUpper() + ".DB");
        auto found = std::find_if(columns.begin(), columns.end(),
                                  [&](const TColumnInfo& c) { return c.name == column; });
        QVERIFY(found != columns.end());
        QCOMPARE(found->type, type);
        QCOMPARE(found->size, size);
        QCOMPARE(found->primaryKey, key);
    }

    void aFailedCreationLeavesNoFile_data()
    {
        QTest::addColumn<QString>("sql");
        // The missing comma before PRIMARY KEY makes this a syntax error.
        QTest::newRow("syntax error") << "CREATE TABLE Broken (ID CHAR(4) PRIMARY KEY (ID))";
        QTest::newRow("key on a missing column") << "CREATE TABLE Broken (ID CHAR(4), PRIMARY KEY (Nothing))";
        QTest::newRow("two keys") << "CREATE TABLE Broken (A CHAR(4) PRIMARY KEY, B CHAR(4) PRIMARY KEY)";
    }
    void aFailedCreationLeavesNoFile()
    {
        QFETCH(QString, sql);
        TestDatabase db;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.exec(sql));
        // Hidden files are listed too, so a leftover journal or temporary file with "Broken" in
        // its name would also fail the check.
        QCOMPARE(
            QDir(db.folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).filter("Broken"),
            QStringList());
        QVERIFY(!db.session().TableExists("Broken"));
        // The same name can still be made afterwards, so the failed attempt left nothing behind
        // that blocks it.
        db.exec("CREATE TABLE Broken (ID CHAR(4), PRIMARY KEY (ID))");
        QCOMPARE(DbFiles(db.folder()), QStringList{"Broken.db"});
    }

    void creatingAnExistingTableFails()
    {
        TestDatabase db;
        db.createTables({"Item"});
        // The message names the table without its file extension.
        QCOMPARE(CaughtMessage([&] { db.exec(SqlCreateItem); }), QString("Table 'Item' already exists."));
        // IF NOT EXISTS leaves the existing table alone: it keeps its 5 columns rather than the
        // single column X.
        db.exec("CREATE TABLE IF NOT EXISTS Item (X CHAR(1))");
        QCOMPARE(db.session().TableColumns("Item").size(), 5);
    }

    void attachingNeverCreatesAFile()
    {
        TestDatabase db;
        QVERIFY(!db.session().TableExists("Call"));
        // Writing to a missing table fails rather than creating its file.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.exec("INSERT INTO Call (CallNr) VALUES ('1')"));
        TTable table;
        table.SetDatabaseName(db.folder());
        table.SetTableName("Call.DB");
        // Only the start is compared; the message may go on after this text.
        QCOMPARE(CaughtMessage([&] { table.Open(); }).startsWith("Table 'Call.DB' does not exist"), true);
        QCOMPARE(DbFiles(db.folder()), QStringList());
    }

    void filesAreFoundWhateverTheirLetterCase()
    {
        TestDatabase db;
        db.createTables({"Call", "Customer"});
        db.exec("INSERT INTO Call (CallNr, CustomerID) VALUES ('000001', 'C1')");
        db.exec("INSERT INTO Customer (CustomerID, CompanyName) VALUES ('C1', 'Acme')");
        // Released before renaming, so no connection still holds the file under its old name.
        db.session().Release();
        QVERIFY(QFile::rename(db.folder() + "Call.db", db.folder() + "CALL.DB"));
        QVERIFY(QFile::rename(db.folder() + "Customer.db", db.folder() + "customer.Db"));
        QVERIFY(db.session().TableExists("call"));
        // TableFile returns the spelling found on disk, not the one asked for.
        QCOMPARE(db.session().TableFile("Call.db"), db.folder() + "CALL.DB");
        QCOMPARE(db.scalar("SELECT Z.CompanyName FROM CALL C JOIN Customer Z ON C.CustomerID = Z.CustomerID")
                     .toString(),
                 QString("Acme"));
        // The insert through a lower-case name lands in the existing CALL.DB; the listing below
        // confirms that no new call.db appeared.
        db.exec("INSERT INTO call (CallNr) VALUES ('000002')");
        QCOMPARE(RowCount(db, "Call"), 2);
        QCOMPARE(DbFiles(db.folder()), (QStringList{"CALL.DB", "customer.Db"}));
    }

    void aMissingFolderIsAClearError()
    {
        // The process ID keeps parallel test runs from sharing one folder name.
        const QString folder = QDir::tempPath() + "/brenwick-no-such-folder-" +
                               QString::number(QCoreApplication::applicationPid());
        TDatabaseSession& session = TDatabaseSession::ForFolder(folder);
        // The folder in the message carries a trailing slash added after the given path.
        QCOMPARE(CaughtMessage([&] { session.Exec("SELECT 1"); }),
                 QString("Database folder '%1/' does not exist.").arg(folder));
        // The failed use does not create the folder.
        QVERIFY(!QFileInfo::exists(folder));
    }

    void aDamagedOrForeignFileNamesTheFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // The empty file gets the "does not hold" message rather than "damaged", because SQLite
        // accepts a zero-length file as an empty database.
        QTest::newRow("not SQLite") << "text"
                                    << "The table file '%1' is damaged (file is not a database).";
        QTest::newRow("empty file") << "empty"
                                    << "The table file '%1' does not hold the table 'Call'.";
        QTest::newRow("another table") << "foreign"
                                       << "The table file '%1' does not hold the table 'Call'.";
    }
    void aDamagedOrForeignFileNamesTheFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        TestDatabase db;
        db.createTables({"Customer"});
        // Released so the session has no connection to a Call file before the bad file appears.
        db.session().Release();
        const QString file = db.folder() + "Call.db";
        if (kind == "foreign")
        {
            TestDatabase other;
            other.exec("CREATE TABLE Other (ID CHAR(4))");
            other.session().Release();
            // A real SQLite file, but its only table is Other.
            QVERIFY(QFile::copy(other.folder() + "Other.db", file));
        }
        else
        {
            // Opening for writing creates the file; for "empty" nothing is written, so it stays at
            // 0 bytes.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // 3100 bytes of plain text, too long to be read as an empty file.
            if (kind == "text")
                out.write(QByteArray("This is a letter, not a table.\n").repeated(100));
        }
        // A read, a write and an existence check all report the same message naming the file.
        QCOMPARE(CaughtMessage([&] { db.session().Exec("SELECT COUNT(*) FROM Call"); }), message.arg(file));
        QCOMPARE(CaughtMessage([&] { db.session().Exec("DELETE FROM Call"); }), message.arg(file));
        QCOMPARE(CaughtMessage([&] { db.session().TableExists("Call"); }), message.arg(file));
        // The file stops its own table only: the others work, and a missing one can be made.
        QCOMPARE(RowCount(db, "Customer"), 0);
        db.createTables({"Worker"});
        QCOMPARE(RowCount(db, "Worker"), 0);
        // Nothing was changed or left open; once the file is gone the folder works again.
        db.session().Release();
        // After release, no descriptor under the folder points at the bad file or any other file.
        QCOMPARE(OpenFilesUnder(db.folder()), QStringList());
        QVERIFY(QFile::remove(file));
        // With the bad file gone, the folder works as before.
        QCOMPARE(RowCount(db, "Customer"), 0);
    }

    // A folder where a table file belongs is named by its path, and said to be a folder, both when the table
    // is used and when it is to be made.
    void aFolderInPlaceOfATableFileIsNamed_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("using the table") << "SELECT COUNT(*) FROM Call";
        QTest::newRow("making the table") << SqlCreateCall;
    }
    void aFolderInPlaceOfATableFileIsNamed()
    {
        QFETCH(QString, statement);
        TestDatabase db;
        db.createTables({"Customer"});
        db.session().Release();
        const QString file = db.folder() + "Call.db";
        // A directory takes the name of the table file.
        QVERIFY(QDir().mkdir(file));
        QCOMPARE(CaughtMessage([&] { db.session().Exec(statement); }),
                 QString("The table file '%1' could not be opened (it is a folder, not a file).").arg(file));
        // Other tables in the folder still work.
        QCOMPARE(RowCount(db, "Customer"), 0);
    }

    // A file whose pages are damaged opens; reading them names the file among those the statement reads.
    void aDamagedPageNamesItsFile()
    {
        TestDatabase db;
        const QString file = DamagedItemFile(db);
        // An empty path means the file could not be damaged, and the test stops here.
        QVERIFY(!file.isEmpty());

        QCOMPARE(CaughtMessage(
                     [&]
                     {
                         // The LIKE on Description forces a full read of Item, which reaches the
                         // damaged page. Customer takes part through the join, but only Item's
                         // file is named in the message.
                         db.exec("SELECT COUNT(*) FROM Item I LEFT JOIN Customer C ON I.Owner = C.CustomerID "
                                 "WHERE I.Description LIKE '%x%'");
                     }),
                 QString("The table file '%1' is damaged (database disk image is malformed).").arg(file));
        // The customer file is still readable and unchanged.
        QCOMPARE(RowCount(db, "Customer"), 1);
    }

    // A query that meets the damage while it reads on names the file too, and lets go of the table.
    void aDamagedPageMetWhileReadingOnNamesItsFile()
    {
        TestDatabase db;
        const QString file = DamagedItemFile(db);
        QVERIFY(!file.isEmpty());
        TQuery query;
        query.SetDatabaseName(db.folder());
        query.SetSQL("SELECT * FROM Item");
        query.Open();
        // The first row is read successfully before the damage is reached.
        QCOMPARE(query.FieldByName("SerialNr")->AsString(), QString("SN00001"));

        // Last fetches every remaining row, which runs into the damaged page.
        QCOMPARE(CaughtMessage([&] { query.Last(); }),
                 QString("The table file '%1' is damaged (database disk image is malformed).").arg(file));
        query.Close();
        // Even after the error on an open query, closing it and releasing the session leaves no
        // file open.
        db.session().Release();
        QCOMPARE(OpenFilesUnder(db.folder()), QStringList());
    }

    void filesNotNamedLikeATableAreLeftAlone_data()
    {
        QTest::addColumn<QString>("name");
        // None of these names is a plain identifier: they contain a space, parentheses or a dash,
        // or start with a digit.
        QTest::newRow("a copy") << "Copy of Call.db";
        QTest::newRow("a numbered copy") << "Customer (1).db";
        QTest::newRow("a dash") << "old-Item.DB";
        QTest::newRow("a leading digit") << "2024Call.db";
    }
    void filesNotNamedLikeATableAreLeftAlone()
    {
        // A stray file a user dropped beside the tables, whatever it holds, must not stop the database.
        QFETCH(QString, name);
        TestDatabase db;
        db.createTables({"Customer"});
        db.exec("INSERT INTO Customer (CustomerID) VALUES ('C1')");
        db.session().Release();
        QFile out(db.folder() + name);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Text, not SQLite: any attempt to attach this file would fail.
        out.write("This is a letter, not a table.\n");
        out.close();
        QCOMPARE(RowCount(db, "Customer"), 1);
        // completeBaseName strips only the last extension; for example, "Copy of Call.db" becomes
        // "Copy of Call", which must not count as a table.
        QVERIFY(!db.session().TableExists(QFileInfo(name).completeBaseName()));
    }

    void aSessionFileLeftBehindIsReplaced()
    {
        TestDatabase db;
        db.createTables({"Item"});
        db.session().Release();
        // A hidden session file in the folder is filled with non-database bytes before the next
        // use.
        QFile stale(db.folder() + ".brenwick-session");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("not a database");
        stale.close();
        // The next use still works, so the bad session file was replaced rather than opened as it
        // stood.
        QCOMPARE(RowCount(db, "Item"), 0);
    }

    void releaseClosesEveryFileAndTheNextUseReconnects()
    {
        TestDatabase db;
        db.createTables({"Call", "Customer"});
        // 300 rows, so the query below does not fetch them all at once and CanFetchMore holds.
        for (int i = 0; i < 300; ++i)
            db.exec("INSERT INTO Call (CallNr, Status) VALUES (?, 'New')",
                    {QString::number(i).rightJustified(6, '0')});
        TTable table;
        table.SetDatabaseName(db.folder());
        table.SetTableName("Call");
        table.Open();
        table.Next();
        TQuery query;
        query.SetDatabaseName(db.folder());
        query.SetSQL("SELECT CallNr FROM Call ORDER BY CallNr");
        query.Open();
        QVERIFY(query.CanFetchMore());
        // At this point the open table and the partly read query keep files open.
        QVERIFY(!OpenFilesUnder(db.folder()).isEmpty());

        db.session().Release();
        QCOMPARE(OpenFilesUnder(db.folder()), QStringList());
        // Only the two table files remain; no hidden file is left in the folder after release.
        QCOMPARE(QDir(db.folder()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"Call.db", "Customer.db"}));
        // The open query keeps its rows.
        QCOMPARE(query.RecordCount(), 300);
        // The query reaches its last row from the rows it kept, without the files being opened
        // again.
        query.Last();
        QCOMPARE(query.FieldByName("CallNr")->AsString(), QString("000299"));

        // Replace the table file with another one holding a single call.
        {
            TestDatabase other;
            other.createTables({"Call"});
            other.exec("INSERT INTO Call (CallNr) VALUES ('777777')");
            other.session().Release();
            // Removed first because QFile::copy does not overwrite an existing file.
            QVERIFY(QFile::remove(db.folder() + "Call.db"));
            QVERIFY(QFile::copy(other.folder() + "Call.db", db.folder() + "Call.db"));
        }
        // Refresh reconnects and reads the replacement file, which holds the single call.
        table.Refresh();
        QCOMPARE(table.FieldByName("CallNr")->AsString(), QString("777777"));
        QCOMPARE(table.RecordCount(), 1);
        query.Close();
        // Reopening the query also sees the new file: one row instead of 300.
        query.Open();
        QCOMPARE(query.RecordCount(), 1);
    }

    void statementsRunWhileAQueryIsReading()
    {
        TestDatabase db;
        db.createTables({"Call"});
        // 50 rows, so the query below still has rows left to fetch.
        for (int i = 0; i < 50; ++i)
            db.exec("INSERT INTO Call (CallNr) VALUES (?)", {QString::number(i).rightJustified(6, '0')});
        TQuery query;
        query.SetDatabaseName(db.folder());
        query.SetSQL("SELECT CallNr FROM Call ORDER BY CallNr");
        query.Open();
        QVERIFY(query.CanFetchMore());
        db.createTables({"Worker"}); // attaches a new file
        {
            // The destructor runs without Commit, which rolls back the insert.
            TTransaction transaction(db.session());
            db.exec("INSERT INTO Worker (WorkerNR) VALUES ('1')");
        } // rolled back
        db.exec("UPDATE Call SET Status = 'New'");
        {
            TTransaction transaction(db.session());
            db.exec("DELETE FROM Call WHERE CallNr >= '000040'");
            transaction.Commit();
        }
        // At least 40, because whether the query still holds rows fetched before the delete can
        // vary; either way no fewer than the 40 that remain.
        QVERIFY(query.RecordCount() >= 40);
        // The rolled-back insert left Worker empty.
        QCOMPARE(RowCount(db, "Worker"), 0);
    }

    void settingsOfTheConnection()
    {
        TestDatabase db;
        db.createTables({"Call"});
        // The Call file is reached under the schema name t_call, and it uses SQLite's delete
        // journal mode.
        QCOMPARE(db.scalar("PRAGMA t_call.journal_mode").toString(), QString("delete"));
        QCOMPARE(db.scalar("PRAGMA foreign_keys").toInt(), 0);
        // Double quotes name columns only; a text in double quotes is an error, not a literal.
        QCOMPARE(CaughtMessage([&] { db.scalar("SELECT \"no such text\" FROM Call"); }),
                 QString("no such column: no such text"));
    }

    void valuesWithQuotesRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("single quote") << "O'Brien";
        QTest::newRow("double quote") << "The \"Best\" Ltd";
        // If this value were spliced into the SQL text it would delete customers; the count below
        // shows that it is bound as a value.
        QTest::newRow("statement text") << "x'); DELETE FROM Customer; --";
        // A value that looks like a named parameter stays plain text.
        QTest::newRow("colon name") << ":CustomerID";
        QTest::newRow("non-latin") << "Ærø Åsa Þór 😀";
    }
    void valuesWithQuotesRoundTrip()
    {
        QFETCH(QString, value);
        TestDatabase db;
        db.createTables({"Customer"});
        db.exec("INSERT INTO Customer (CustomerID, CompanyName) VALUES (?, ?)", {"C1", value});
        // A named placeholder takes its value from the positional list.
        QCOMPARE(db.scalar("SELECT CompanyName FROM Customer WHERE CompanyName = :Name", {value}).toString(),
                 value);
        QCOMPARE(RowCount(db, "Customer"), 1);
    }

    void execChecksItsValues()
    {
        TestDatabase db;
        db.createTables({"Item"});
        // exec returns the number of rows the statement changed.
        QCOMPARE(db.exec("INSERT INTO Item (SerialNr, Brand) VALUES (?, ?)", {"S1", "Bosch"}), 1);
        // The one row differs from "none", so exactly one row is updated.
        QCOMPARE(db.exec("UPDATE Item SET Brand = ? WHERE SerialNr <> ?", {"X", "none"}), 1);
        // Too few values and too many values both throw, rather than binding NULL or ignoring the
        // extra value.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.exec("UPDATE Item SET Brand = ?", {}));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.exec("UPDATE Item SET Brand = ?", {"a", "b"}));
        // The key violation message names the table and the key column.
        QCOMPARE(CaughtMessage([&] { db.exec("INSERT INTO Item (SerialNr) VALUES (?)", {"S1"}); }),
                 QString("Key violation: Item already has a record with that SerialNr."));
    }

    // A statement of one text is kept and run again: after a failure, with other values, and beside a text
    // of several statements, each of which still runs.
    void aStatementRunsAgainAndAgain()
    {
        TestDatabase db;
        db.createTables({"Item"});
        const QString insert = "INSERT INTO Item (SerialNr, Brand) VALUES (?, ?)";
        const QString brand = "SELECT Brand, Model FROM Item WHERE SerialNr = ?";
        QCOMPARE(db.exec(insert, {"S1", "A"}), 1);
        // A failed run must not leave the kept statement unusable; the insert of S2 right after it
        // succeeds.
        QCOMPARE(CaughtMessage(
                     [&] {
                         db.exec(insert, {"S1", "B"});
                     }),
                 QString("Key violation: Item already has a record with that SerialNr."));
        QCOMPARE(db.exec(insert, {"S2", "B"}), 1);
        // A NULL column comes back as an invalid QVariant.
        const std::optional<QVariantList> row = db.session().FirstRow(brand, {"S2"});
        QVERIFY(row);
        QCOMPARE(*row, (QVariantList{"B", QVariant()}));
        // No matching row gives an empty optional rather than an error.
        QVERIFY(!db.session().FirstRow(brand, {"S3"}));
        // The UPDATE changes 2 rows and the DELETE 1; the expected 1 is the DELETE's count, not a
        // sum of the two.
        QCOMPARE(db.exec("UPDATE Item SET Brand = 'X'; DELETE FROM Item WHERE SerialNr = 'S1';"), 1);
        QCOMPARE(RowCount(db, "Item"), 1);
        QCOMPARE(db.session().FirstRow(brand, {"S2"})->value(0).toString(), QString("X"));
        QCOMPARE(db.exec(insert, {"S1", "C"}), 1);
        QCOMPARE(RowCount(db, "Item"), 2);
        // FirstRow accepts exactly one statement and puts the whole text in its message.
        QCOMPARE(CaughtMessage([&] { db.session().FirstRow("SELECT 1; SELECT 2"); }),
                 QString("Not one statement: SELECT 1; SELECT 2"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.session().FirstRow(brand, {}));
    }

    // However many statements a long day has run, one in use now stays prepared between its runs, and the
    // statements kept stay bounded.
    void aStatementInUseNowStaysPreparedAfterManyOthers()
    {
        TestDatabase db;
        db.createTables({"Item"});
        const QString brand = "SELECT Brand FROM Item WHERE SerialNr = ?";
        // Lists the SQL text of every statement currently prepared on the session's SQLite handle,
        // using sqlite3_next_stmt.
        const auto prepared = [&]
        {
            QStringList texts;
            sqlite3* handle = db.session().Handle();
            for (sqlite3_stmt* stmt = sqlite3_next_stmt(handle, nullptr); stmt;
                 stmt = sqlite3_next_stmt(handle, stmt))
                texts << QString::fromUtf8(sqlite3_sql(stmt));
            return texts;
        };
        // 1000 distinct texts, each of which would be a new prepared statement.
        for (int i = 0; i < 1000; ++i)
            QCOMPARE(db.session().FirstRow(QString("SELECT %1").arg(i))->value(0).toInt(), i);
        QVERIFY(!db.session().FirstRow(brand, {"S1"}));
        QVERIFY(prepared().contains(brand));
        for (int i = 0; i < 1000; ++i)
        {
            QVERIFY(db.session().FirstRow(QString("SELECT -%1").arg(i)));
            // The brand query runs every 50 iterations, so it is always recently used among the
            // thousand others.
            if (i % 50 == 0)
                QVERIFY(!db.session().FirstRow(brand, {"S1"}));
        }
        QVERIFY(prepared().contains(brand));
        // Fewer than 1000 prepared statements remain, so older texts are dropped.
        QVERIFY(prepared().size() < 1000);
    }

    void aTransactionSpansTheFiles()
    {
        TestDatabase db;
        db.createTables({"Call", "CallComments"});
        db.exec("INSERT INTO Call (CallNr) VALUES ('1')");
        db.exec("INSERT INTO CallComments (CallNr, ID) VALUES ('1', 'a')");
        {
            // The transaction covers two files; the destructor without Commit undoes the deletes
            // in both.
            TTransaction transaction(db.session());
            db.exec("DELETE FROM CallComments WHERE CallNr = '1'");
            db.exec("DELETE FROM Call WHERE CallNr = '1'");
            QVERIFY(db.session().InTransaction());
        } // not committed: rolled back
        QVERIFY(!db.session().InTransaction());
        QCOMPARE(RowCount(db, "Call"), 1);
        QCOMPARE(RowCount(db, "CallComments"), 1);

        try
        {
            TTransaction transaction(db.session());
            db.exec("DELETE FROM CallComments");
            // CallNr '1' already exists, so the insert throws before Commit, and the delete of
            // comments is undone.
            db.exec("INSERT INTO Call (CallNr) VALUES ('1')"); // a key violation ends the transaction
            transaction.Commit();
        }
        catch (const EDatabaseError&)
        {
        }
        QCOMPARE(RowCount(db, "CallComments"), 1);

        {
            // Nested transactions: only the outer one commits; the inner Commit leaves the
            // transaction still open.
            TTransaction outer(db.session());
            db.exec("DELETE FROM CallComments");
            {
                TTransaction inner(db.session());
                db.exec("DELETE FROM Call");
                inner.Commit(); // only the outermost commits
            }
            QVERIFY(db.session().InTransaction());
            outer.Commit();
        }
        // Released before counting, so the counts come from the files on disk and show the commit
        // reached them.
        db.session().Release();
        QCOMPARE(RowCount(db, "Call"), 0);
        QCOMPARE(RowCount(db, "CallComments"), 0);
        // Commit with no transaction open throws.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.session().Commit());
    }

    // Making an index on a large table takes seconds: it tells how far it has come, in order, never
    // reaching the end before the index stands. Statements of other kinds tell nothing.
    void makingAnIndexTellsHowFarItHasCome()
    {
        TestDatabase db;
        FillComments(db, 20000);
        QList<int> told;
        // The report gets progress in thousandths (permille).
        const TDatabaseSession::TProgress report = [&](int permille) { told << permille; };

        db.session().Exec(kMakeCommentIndex, {}, report);

        QVERIFY(CommentIndexStands(db));
        QVERIFY2(told.size() >= 10, qPrintable(QString::number(told.size())));
        // adjacent_find with greater_equal finds the first pair where a value does not rise;
        // finding none means the values strictly increase.
        QVERIFY(std::adjacent_find(told.cbegin(), told.cend(), std::greater_equal<int>()) == told.cend());
        QVERIFY(told.first() >= 0);
        // Below 1000: the end is never reported before the index stands, as the overview comment
        // above the test requires.
        QVERIFY(told.last() < 1000);
        // The estimate is of the right size: most of the way is told, not a small part of it.
        QVERIFY2(told.last() >= 500, qPrintable(QString::number(told.last())));

        told.clear();
        // An UPDATE gets the same report but calls it no times.
        db.session().Exec("UPDATE CallComments SET CommentLine = 'Seen again'", {}, report);
        QCOMPARE(told, QList<int>());
    }

    // A report that fails, or that uses the session in the middle of the statement, stops the index; the
    // failure reaches the caller and the session goes on working.
    void aFailingProgressReportStopsTheIndex_data()
    {
        QTest::addColumn<bool>("usesSession");
        QTest::addColumn<QString>("message");
        // An exception thrown by the report reaches the caller unchanged.
        QTest::newRow("the report fails") << false << "Stopped by the report";
        QTest::newRow("the report uses the session")
            << true << "The database is busy making an index; try again when it is done.";
    }
    void aFailingProgressReportStopsTheIndex()
    {
        QFETCH(bool, usesSession);
        QFETCH(QString, message);
        TestDatabase db;
        // 5000 rows, enough for the report to be called before the index is done.
        FillComments(db, 5000);

        const QString caught = CaughtMessage(
            [&]
            {
                db.session().Exec(kMakeCommentIndex, {},
                                  [&](int)
                                  {
                                      // Using the session from inside its own report is refused
                                      // with the "busy" message.
                                      if (usesSession)
                                          db.session().Exec("SELECT 1");
                                      else
                                          throw Exception("Stopped by the report");
                                  });
            });

        QCOMPARE(caught, message);
        // A stopped build leaves no partial index behind.
        QVERIFY(!CommentIndexStands(db));
        db.exec("INSERT INTO CallComments (ID, CallNr) VALUES ('ID9999999', '000001')");
        // 5000 filled rows plus the one just inserted.
        QCOMPARE(RowCount(db, "CallComments"), 5001);
        // The same index can then be built in full, with no report.
        db.exec(kMakeCommentIndex);
        QVERIFY(CommentIndexStands(db));
    }

    // In a folder this program may not write the tables are read, and a change fails saying so, not where
    // the engine cannot make its journal beside a file that may itself be written. Nothing is left there.
    void aReadOnlyFolderIsReadButNotChanged()
    {
        // The temporary folder and everything in it are removed when this object is destroyed.
        QTemporaryDir parent;
        // The parent gets mode 0755, so another user can pass through it to reach the database
        // folder.
        QVERIFY(QFile::setPermissions(parent.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                         QFile::ReadGroup | QFile::ExeGroup |
                                                         QFile::ReadOther | QFile::ExeOther));
        const QString folder = parent.path() + "/database/";
        QVERIFY(QDir().mkpath(folder));
        {
            TDatabaseSession& session = TDatabaseSession::ForFolder(folder);
            session.Exec(SqlCreateCustomer);
            session.Exec("INSERT INTO Customer (CustomerID, CompanyName) VALUES (?, ?)", {"C1", "Acme"});
            // Closes every session, so the other user's run starts with no open connection.
            TDatabaseSession::ReleaseAll();
        }
        const auto everyone = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        // The table file itself is writable by everyone (0666); only the folder below blocks
        // changes.
        QVERIFY(QFile::setPermissions(folder + "Customer.db",
                                      everyone | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
        // The folder gets mode 0555: it can be read and entered but no file can be made in it, so
        // SQLite cannot create its journal there.
        QVERIFY(
            QFile::setPermissions(folder, everyone | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        QString why;
        const std::optional<QString> answers = RunAsOrdinaryUser(
            folder,
            [&]
            {
                TDatabaseSession& session = TDatabaseSession::ForFolder(folder);
                // The first answer is the read-only reason; the expected list shows it is the
                // system's text for EACCES.
                QStringList answers{session.ReadOnlyReason()};
                TQuery query;
                query.SetDatabaseName(folder);
                query.SetSQL(QStringLiteral("SELECT CompanyName FROM Customer"));
                // The expected "<no error>" shows that opening the query threw nothing.
                answers << CaughtMessage([&] { query.Open(); });
                answers << (query.Active() ? query.FieldByName("CompanyName")->AsString() : QString());
                query.Close();
                answers << CaughtMessage(
                    [&] { session.Exec("INSERT INTO Customer (CustomerID) VALUES (?)", {"C2"}); });
                answers << CaughtMessage([&] { session.Exec(SqlCreateWorker); });
                TDatabaseSession::ReleaseAll();
                // The answers are joined with '|' into one string for the return value and split
                // apart again below.
                return answers.join(QLatin1Char('|'));
            },
            why);
        // The owner gets write access back so QTemporaryDir can delete the folder.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // An empty result means the code could not run as another user, and why holds the reason
        // for the skip.
        if (!answers)
            QSKIP(qPrintable(why));

        // In order: the reason, a successful open, the value read, the refused insert, and the
        // refused creation of a new table file.
        QCOMPARE(
            answers->split(QLatin1Char('|')),
            QStringList({qt_error_string(EACCES), "<no error>", "Acme",
                         "The table file '" + folder +
                             "Customer.db' cannot be written: the file or the database folder is read-only "
                             "(attempt to write a readonly database).",
                         "The table file '" + folder +
                             "Worker.db' could not be made: the database folder may not be written (" +
                             qt_error_string(EACCES) + ")."}));
        QCOMPARE(DbFiles(folder), QStringList{"Customer.db"});
        // Hidden files are included: no journal or session file was left in the folder.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Customer.db"});
    }

    void bareTableNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bare");
        QTest::newRow("lower with extension") << "call.db"
                                              << "Call";
        QTest::newRow("upper") << "CALL.DB"
                               << "Call";
        QTest::newRow("mixed extension") << "Worker.DB"
                                         << "Worker";
        QTest::newRow("bare") << "CALL"
                              << "Call";
        // A name that matches no table keeps its own spelling, minus the extension.
        QTest::newRow("unknown keeps its spelling") << "Nothing.DB"
                                                    << "Nothing";
    }
    void bareTableNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, bare);
        TestDatabase db;
        // The tables are created so the known names exist for BareTableName to match in their
        // declared spelling.
        db.createTables({"Call", "Worker"});
        QCOMPARE(TDatabaseSession::BareTableName(name), bare);
    }
};

// Runs every private slot above as a test, each _data slot feeding the slot of the same name.
QTEST_MAIN(TestDbSession)
#include "tst_db_session.moc"
