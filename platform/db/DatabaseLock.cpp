#include "platform/db/DB.h"
#include "platform/sys/Files.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const QString TDatabaseLock::FileName = QStringLiteral(".brenwick-lock");

namespace
{

// Why the lock file could not be used, with the system's reason: starting without the lock would let a
// second copy write the same tables unnoticed.
EDatabaseError Unusable(const QString& folder, const QString& file, const char* failed, int error)
{
    return EDatabaseError(
        QStringLiteral("Brenwick cannot tell whether another copy is using the database "
                       "in\r\n%1\r\n\r\nIts lock file\r\n%2\r\n%3: %4.\r\n\r\nGive your user "
                       "account the right to read that file, then start Brenwick again.")
            .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(file),
                 QString::fromLatin1(failed), qt_error_string(error)));
}

} // namespace

TDatabaseLock::TDatabaseLock(const QString& folder)
{
    const QString absolute = QDir(folder).absolutePath();
    const QString file = IncludeTrailingPathDelimiter(absolute) + FileName;
    const QByteArray path = QFile::encodeName(file);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file that another user account made may refuse writing: flock() locks through a descriptor
    // open for reading just as well.
    if (m_fd < 0)
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
    {
        // No lock file and no way to make one: the folder is missing or read-only, so nothing can be
        // stored there either.
        if (errno == ENOENT)
            return;
        throw Unusable(absolute, file, "cannot be opened", errno);
    }
    int rc;
    do
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return;
    const int error = errno;
    ::close(m_fd);
    m_fd = -1;
    if (error != EWOULDBLOCK)
        throw Unusable(absolute, file, "cannot be locked", error);
    throw EDatabaseError(
        QStringLiteral("Another copy of Brenwick is already using the database in\r\n%1\r\n\r\n"
                       "Only one copy at a time can work on a database: use the copy that "
                       "is already running.")
            .arg(QDir::toNativeSeparators(absolute)));
}

TDatabaseLock::~TDatabaseLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
