// One copy of the program per database folder: the folder's lock refuses a second holder, in this
// process or another, and a holder that is killed leaves the lock free.
#include "platform/db/DB.h"
#include "support/Caught.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace
{

const char* const kHoldArgument = "--hold-lock";

QString HeldMessage(const QString& folder)
{
    return QStringLiteral("Another copy of Brenwick is already using the database in\r\n%1\r\n\r\n"
                          "Only one copy at a time can work on a database: use the copy that is already "
                          "running.")
        .arg(QDir::toNativeSeparators(QDir(folder).absolutePath()));
}

// This test program started again to hold the folder's lock, as a second copy of the program would.
class LockHolder
{
public:
    explicit LockHolder(const QString& folder)
    {
        m_process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kHoldArgument), folder});
        m_started = m_process.waitForStarted() && m_process.waitForReadyRead(60000) &&
                    m_process.readLine().trimmed() == "held";
    }
    ~LockHolder()
    {
        if (m_process.state() != QProcess::NotRunning)
        {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool started() const { return m_started; }
    // Ends the holder as a crash would: no clean-up of its own runs.
    void killHard()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    bool m_started = false;
};

} // namespace

class TestDbLock : public QObject
{
    Q_OBJECT

private slots:
    void aSecondHolderIsRefused()
    {
        QTemporaryDir folder;
        std::optional<TDatabaseLock> first;
        first.emplace(folder.path());

        QCOMPARE(CaughtMessage([&] { TDatabaseLock second(folder.path()); }), HeldMessage(folder.path()));
        // The refusal leaves the first holder's lock in place.
        QCOMPARE(CaughtMessage([&] { TDatabaseLock third(folder.path()); }), HeldMessage(folder.path()));

        first.reset();
        QCOMPARE(CaughtMessage([&] { TDatabaseLock again(folder.path()); }), QStringLiteral("<no error>"));
        QVERIFY(QFile::exists(folder.filePath(TDatabaseLock::FileName)));
    }

    void otherFoldersAreFree()
    {
        QTemporaryDir one;
        QTemporaryDir other;
        TDatabaseLock first(one.path());

        QCOMPARE(CaughtMessage([&] { TDatabaseLock second(other.path()); }), QStringLiteral("<no error>"));
    }

    void anotherProcessHoldsTheLockUntilItIsKilled()
    {
        QTemporaryDir folder;
        LockHolder holder(folder.path());
        QVERIFY(holder.started());

        QCOMPARE(CaughtMessage([&] { TDatabaseLock mine(folder.path()); }), HeldMessage(folder.path()));

        holder.killHard();
        // The lock file stays behind, but nothing holds it.
        QVERIFY(QFile::exists(folder.filePath(TDatabaseLock::FileName)));
        QCOMPARE(CaughtMessage([&] { TDatabaseLock mine(folder.path()); }), QStringLiteral("<no error>"));
    }

    void aFolderWithoutRoomForTheLockFileIsNotRefused_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only folder") << true;
        // Runs for the superuser too, who writes into read-only folders.
        QTest::newRow("missing folder") << false;
    }
    void aFolderWithoutRoomForTheLockFileIsNotRefused()
    {
        QFETCH(bool, readOnly);
        if (readOnly && ::geteuid() == 0)
            QSKIP("the superuser writes into read-only folders");
        QTemporaryDir parent;
        const QString folder = readOnly ? parent.path() : parent.filePath("missing");
        if (readOnly)
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

        const QString message = CaughtMessage([&] { TDatabaseLock mine(folder); });

        QFile::setPermissions(parent.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(message, QStringLiteral("<no error>"));
        QVERIFY(!QFile::exists(QDir(folder).filePath(TDatabaseLock::FileName)));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], kHoldArgument) == 0)
    {
        TDatabaseLock lock(QString::fromLocal8Bit(argv[2]));
        std::puts("held");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    TestDbLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_lock.moc"
