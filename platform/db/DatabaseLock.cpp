#include "platform/db/DB.h"
#include "platform/sys/Files.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const QString TDatabaseLock::FileName = QStringLiteral(".brenwick-lock");

TDatabaseLock::TDatabaseLock(const QString& folder)
{
    const QByteArray path = QFile::encodeName(IncludeTrailingPathDelimiter(folder) + FileName);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    int rc;
    do
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return;
    const bool held = errno == EWOULDBLOCK;
    ::close(m_fd);
    m_fd = -1;
    if (held)
        throw EDatabaseError(QStringLiteral("Another copy of Brenwick is already using the database in\r\n%1\r\n\r\n"
                                            "Only one copy at a time can work on a database: use the copy that "
                                            "is already running.")
                                 .arg(QDir::toNativeSeparators(QDir(folder).absolutePath())));
}

TDatabaseLock::~TDatabaseLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
