/*
 * Starts this test program again as the lock holder: the parent puts the file, the statement and
 * the hold time into the child's environment, and the child finds them in a static initializer
 * before main, takes the lock, reports one line and ends without reaching the tests.
 */
#include "OtherProgramLock.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sqlite3.h>
#include <unistd.h>

namespace
{

const char* const kFileVariable = "BRENWICK_TEST_LOCK_FILE";
const char* const kBeginVariable = "BRENWICK_TEST_LOCK_BEGIN";
const char* const kHoldVariable = "BRENWICK_TEST_LOCK_MS";

// In the child, before the test program's own main: take the lock, say so, hold it until the parent
// closes our input or the time to hold it is over, and end.
[[maybe_unused]] const bool childRan = []
{
    const char* file = std::getenv(kFileVariable);
    const char* begin = std::getenv(kBeginVariable);
    if (!file || !begin)
        return false;
    sqlite3* db = nullptr;
    sqlite3_stmt* read = nullptr;
    bool held = sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    // A statement starting with "SELECT" is stepped to its first row and left open, so its shared
    // lock stays; anything else runs to its end through sqlite3_exec.
    if (held && std::string(begin).rfind("SELECT", 0) == 0)
        held = sqlite3_prepare_v2(db, begin, -1, &read, nullptr) == SQLITE_OK &&
               sqlite3_step(read) == SQLITE_ROW;
    else if (held)
        held = sqlite3_exec(db, begin, nullptr, nullptr, nullptr) == SQLITE_OK;
    std::fputs(held ? "held\n" : "failed\n", stdout);
    std::fflush(stdout);
    // With a hold time, for example "250", the child sleeps 250 × 1000 = 250000 microseconds and
    // ends.
    if (const char* holdMs = std::getenv(kHoldVariable))
    {
        ::usleep(useconds_t(std::atoi(holdMs)) * 1000);
        _exit(0);
    }
    char byte = 0;
    // Otherwise it blocks until the parent closes its input, which Release does.
    while (::read(STDIN_FILENO, &byte, 1) > 0)
    {
    }
    _exit(0);
}();

} // namespace

OtherProgramLock::OtherProgramLock(const QString& file, const QString& begin, int holdMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFileVariable), file);
    environment.insert(QString::fromLatin1(kBeginVariable), begin);
    if (holdMs >= 0)
        environment.insert(QString::fromLatin1(kHoldVariable), QString::number(holdMs));
    m_child.setProcessEnvironment(environment);
    m_child.start(QCoreApplication::applicationFilePath(), {});
    if (!m_child.waitForStarted(10000))
        return;
    // Waits until a whole line has come, each wait up to ten seconds.
    while (!m_child.canReadLine() && m_child.waitForReadyRead(10000))
    {
    }
    m_held = m_child.readLine().trimmed() == "held";
}

OtherProgramLock::~OtherProgramLock()
{
    Release();
}

void OtherProgramLock::Release()
{
    if (m_child.state() == QProcess::NotRunning)
        return;
    m_child.closeWriteChannel();
    if (!m_child.waitForFinished(10000))
        m_child.kill();
    m_held = false;
}
