// One copy of the program per database folder: the folder's lock refuses a second holder, in this
// process or another, and a holder that is killed leaves the lock free.
#include "platform/db/DB.h"
#include "support/Caught.h"
#include "support/OrdinaryUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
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

QString UnusableMessage(const QString& folder, const QString& failed, const QString& reason)
{
    const QString absolute = QDir::toNativeSeparators(QDir(folder).absolutePath());
    return QStringLiteral("Brenwick cannot tell whether another copy is using the database in\r\n%1\r\n\r\n"
                          "Its lock file\r\n%2\r\n%3: %4.\r\n\r\nGive your user account the right to read "
                          "that file, then start Brenwick again.")
        .arg(absolute, absolute + QStringLiteral("/.brenwick-lock"), failed, reason);
}

// What taking the folder's lock says as an ordinary user account; nothing when the test cannot run that.
std::optional<QString> LockAsOrdinaryUser(const QString& folder, QString& why)
{
    return RunAsOrdinaryUser(
        folder, [&] { return CaughtMessage([&] { TDatabaseLock lock(folder); }); }, why);
}

// This test program started again to hold the folder's lock, as a second copy of the program would.
class LockHolder
{
public:
    explicit LockHolder(const QString& folder)
    {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(kHoldArgument), folder});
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

    // A lock file another user account made (or one whose rights were taken away): one that may be read
    // still locks, one that cannot be opened at all stops the program instead of letting it run unlocked.
    void aLockFileOfAnotherAccount_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("heldHere");
        QTest::addColumn<QString>("failed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unreadable") << 0000 << false << "cannot be opened" << qt_error_string(EACCES);
        QTest::newRow("owner may write, others read") << 0644 << false << QString() << QString();
        QTest::newRow("read-only, free") << 0444 << false << QString() << QString();
        QTest::newRow("read-only, held by another copy") << 0444 << true << QString() << QString();
    }
    void aLockFileOfAnotherAccount()
    {
        QFETCH(int, mode);
        QFETCH(bool, heldHere);
        QFETCH(QString, failed);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        // The ordinary account may enter the folder but not write into it.
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                         QFile::ReadOther | QFile::ExeOther |
                                                         QFile::ReadGroup | QFile::ExeGroup));
        const QString lockFile = folder.filePath(TDatabaseLock::FileName);
        {
            QFile file(lockFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(::chmod(QFile::encodeName(lockFile).constData(), mode_t(mode)), 0);
        std::optional<TDatabaseLock> otherCopy;
        if (heldHere)
            otherCopy.emplace(folder.path());

        QString why;
        const std::optional<QString> message = LockAsOrdinaryUser(folder.path(), why);
        if (!message)
            QSKIP(qPrintable(why));

        if (heldHere)
            QCOMPARE(*message, HeldMessage(folder.path()));
        else if (failed.isEmpty())
            QCOMPARE(*message, QStringLiteral("<no error>"));
        else
            QCOMPARE(*message, UnusableMessage(folder.path(), failed, reason));
    }

    // A copy that could not make the lock file holds the folder's own lock alone: taking the file away from
    // a holder shows that the folder's lock keeps a second copy off by itself.
    void theFolderItselfIsLockedToo_data()
    {
        QTest::addColumn<bool>("otherProcess");
        QTest::newRow("held in this process") << false;
        QTest::newRow("held by another process") << true;
    }
    void theFolderItselfIsLockedToo()
    {
        QFETCH(bool, otherProcess);
        QTemporaryDir folder;
        std::optional<TDatabaseLock> first;
        std::optional<LockHolder> holder;
        if (otherProcess)
        {
            holder.emplace(folder.path());
            QVERIFY(holder->started());
        }
        else
            first.emplace(folder.path());
        QVERIFY(QFile::remove(folder.filePath(TDatabaseLock::FileName)));

        QCOMPARE(CaughtMessage([&] { TDatabaseLock second(folder.path()); }), HeldMessage(folder.path()));

        first.reset();
        if (holder)
            holder->killHard();
        QCOMPARE(CaughtMessage([&] { TDatabaseLock again(folder.path()); }), QStringLiteral("<no error>"));
    }

    // Where no lock file can be made, a read-only folder still lets one copy in and keeps a second one off,
    // and nothing is written there.
    void aReadOnlyFolderLetsOneCopyIn()
    {
        QTemporaryDir folder;
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                         QFile::ExeGroup | QFile::ReadOther |
                                                         QFile::ExeOther));
        const QString path = folder.path();
        QString why;
        const std::optional<QString> answers = RunAsOrdinaryUser(
            path,
            [&]
            {
                std::optional<TDatabaseLock> first;
                QStringList answers{CaughtMessage([&] { first.emplace(path); })};
                answers << CaughtMessage([&] { TDatabaseLock second(path); });
                first.reset();
                answers << CaughtMessage([&] { TDatabaseLock again(path); });
                return answers.join(QLatin1Char('|'));
            },
            why);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!answers)
            QSKIP(qPrintable(why));

        QCOMPARE(answers->split(QLatin1Char('|')),
                 QStringList({"<no error>", HeldMessage(path), "<no error>"}));
        QVERIFY(!QFile::exists(folder.filePath(TDatabaseLock::FileName)));
    }

    // A missing folder has nothing to keep: the start-up reports it when it cannot make the folder.
    void aMissingFolderIsNotRefused()
    {
        QTemporaryDir parent;
        const QString folder = parent.filePath("missing");

        QCOMPARE(CaughtMessage([&] { TDatabaseLock mine(folder); }), QStringLiteral("<no error>"));
        QVERIFY(!QFileInfo::exists(folder));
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
