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
#include <cstring>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// What taking the folder's lock says in a forked child that runs as an ordinary user account: "nobody" when
// this test runs as the superuser (as it does in CI), who may open any file whatever its mode. Nothing when
// the child cannot become that user or cannot reach the folder as it; `why` then says so.
std::optional<QString> LockAsOrdinaryUser(const QString& folder, QString& why)
{
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (uid == 0)
    {
        const passwd* const nobody = ::getpwnam("nobody");
        if (!nobody)
        {
            why = QStringLiteral("there is no user account \"nobody\" to drop the superuser's rights to");
            return std::nullopt;
        }
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    int channel[2];
    if (::pipe(channel) != 0)
        qFatal("pipe: %s", std::strerror(errno));
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(channel[0]);
        QByteArray answer;
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            answer = "!the child cannot drop the superuser's rights";
        else if (::access(QFile::encodeName(folder).constData(), X_OK) != 0)
            answer = "!the test folder cannot be reached by an ordinary user account";
        else
            answer = CaughtMessage([&] { TDatabaseLock lock(folder); }).toUtf8();
        for (qsizetype written = 0; written < answer.size();)
        {
            const ssize_t n =
                ::write(channel[1], answer.constData() + written, size_t(answer.size() - written));
            if (n <= 0)
                break;
            written += n;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (answer.startsWith('!'))
    {
        why = QString::fromUtf8(answer.mid(1));
        return std::nullopt;
    }
    return QString::fromUtf8(answer);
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
