// The program on a database folder it may read but not write: it says so once at start-up, a change
// fails with that reason and the program goes on, a second copy is kept off though no lock file can be
// made there, and a table that is missing there ends the start-up naming the file.
//
// The superuser writes into any folder whatever its mode, so when started as the superuser this program
// runs itself again as the ordinary account "nobody".
#include "data/DMGlobals.h"
#include "data/Queries.h"
#include "platform/db/DB.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Application.h"
#include "shell/FMain.h"
#include "support/ProgramRun.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QtTest>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace
{

const char* const kAsOrdinaryUser = "BRENWICK_TEST_AS_ORDINARY_USER";
const QString kTerminate = "\r\n\r\nThe Application will now terminate!";

QString Native(const QString& folder)
{
    return QDir::toNativeSeparators(QDir(folder).absolutePath());
}

// Every table with its indexes, one customer, and the folder then made read-only.
void SeedReadOnly(const QString& db, const QString& leftOut = QString())
{
    TDatabaseSession& session = TDatabaseSession::ForFolder(db);
    for (const auto& [table, createSql] : SqlTables)
        if (table != leftOut)
            session.Exec(createSql);
    for (const auto& [table, createSql] : SqlCreateIndexes)
        if (table != leftOut)
            session.Exec(createSql);
    session.Exec("INSERT INTO Customer (CustomerID, CompanyName) VALUES (?, ?)", {"C1", "Acme"});
    TDatabaseSession::ReleaseAll();
    QVERIFY(QFile::setPermissions(db, QFile::ReadOwner | QFile::ExeOwner));
}

// The folder writable again, so the test's temporary folder can go.
void Writable(const QString& db)
{
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList EntriesOf(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    entries.sort();
    return entries;
}

} // namespace

class TestReadOnly : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (::geteuid() == 0)
            QSKIP(
                "the superuser writes into read-only folders, and the account \"nobody\" could not run this "
                "test");
    }

    // The first copy is told once that the database can only be read; it shows the data, a new call
    // fails with the reason and leaves the call list as it was, and nothing is written to the folder.
    void theOnlyCopyIsToldOnceAndChangesFailPlainly()
    {
        ProgramRun program;
        const QString db = program.folder.databasePath();
        SeedReadOnly(db);
        const QStringList before = EntriesOf(db);
        int customers = -1;
        QStringList afterNewCall;
        TDataSetState callState = TDataSetState::dsInactive;
        const bool ran = program.Run(
            [&]
            {
                customers = dmlGlobals->sqlCustomer->RecordCount();
                frmMain->actNewCall->trigger();
                afterNewCall = program.dialogs.texts();
                callState = dmlGlobals->tblCall->State();
            });
        Writable(db);

        QVERIFY(ran);
        const QString notice =
            "Brenwick can only read the database in\r\n" + Native(db) +
            "\r\n\r\nIts folder may not be written (" + qt_error_string(EACCES) +
            "), so nothing you add, change or delete can be stored. To work on the database, give your user "
            "account the right to write to that folder, then start Brenwick again.";
        QCOMPARE(program.dialogs.shown.value(0).text, notice);
        QCOMPARE(program.dialogs.shown.value(0).type, mtWarning);
        QCOMPARE(customers, 1);
        QCOMPARE(afterNewCall.size(), 2);
        QCOMPARE(afterNewCall[1],
                 "The table files '" + db + "CallComments.db' and '" + db +
                     "Call.db' cannot be written: the file or the database folder is read-only "
                     "(attempt to write a readonly database).");
        QCOMPARE(callState, TDataSetState::dsBrowse);
        QCOMPARE(program.dialogs.shown.size(), 2);
        QCOMPARE(EntriesOf(db), before);
    }

    // A second copy on the same read-only folder ends before it opens anything, though the first one
    // could make no lock file there.
    void aSecondCopyIsKeptOff()
    {
        ProgramRun program;
        const QString db = program.folder.databasePath();
        SeedReadOnly(db);
        std::optional<TDatabaseLock> firstCopy;
        firstCopy.emplace(db);
        const bool lockFileMade = QFile::exists(db + TDatabaseLock::FileName);

        const bool ran = program.Run();
        firstCopy.reset();
        Writable(db);

        QVERIFY(!lockFileMade);
        QVERIFY(!ran);
        QCOMPARE(program.dialogs.texts(),
                 QStringList{"Another copy of Brenwick is already using the database in\r\n" + Native(db) +
                             "\r\n\r\nOnly one copy at a time can work on a database: use the copy that is "
                             "already running." +
                             kTerminate});
    }

    // A table missing from a read-only folder cannot be made: the start-up ends, naming the file and why.
    void aMissingTableEndsTheStartUp()
    {
        ProgramRun program;
        const QString db = program.folder.databasePath();
        SeedReadOnly(db, "Worker");

        const bool ran = program.Run();
        Writable(db);

        QVERIFY(!ran);
        QCOMPARE(program.dialogs.texts(),
                 QStringList{"The table file '" + db +
                             "Worker.db' could not be made: the database folder may not be written (" +
                             qt_error_string(EACCES) + ")." + kTerminate});
        QVERIFY(!QFile::exists(db + "Worker.db"));
    }
};

int main(int argc, char** argv)
{
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet(kAsOrdinaryUser))
    {
        if (const passwd* const nobody = ::getpwnam("nobody"))
        {
            QCoreApplication runner(argc, argv);
            const uid_t uid = nobody->pw_uid;
            const gid_t gid = nobody->pw_gid;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(kAsOrdinaryUser), QStringLiteral("1"));
            // The superuser's own folders are not the ordinary account's to write.
            environment.insert(QStringLiteral("HOME"), QDir::tempPath());
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            QProcess child;
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.setChildProcessModifier(
                [uid, gid]
                {
                    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                        ::_exit(125);
                });
            child.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
            if (child.waitForStarted() && child.waitForFinished(-1) &&
                child.exitStatus() == QProcess::NormalExit && child.exitCode() != 125)
                return child.exitCode();
        }
    }
    QApplication app(argc, argv);
    TestReadOnly test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_readonly.moc"
