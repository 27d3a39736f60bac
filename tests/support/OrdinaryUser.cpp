/*
 * Forks a child that takes an ordinary account's ids and runs the work, then reads its answer from
 * a pipe; an answer that starts with "!" carries a reason for giving up, not a result.
 */
#include "OrdinaryUser.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

std::optional<QString> RunAsOrdinaryUser(const QString& folder, const std::function<QString()>& work,
                                         QString& why)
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
    {
        why = QStringLiteral("no pipe to the child: ") + QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(channel[0]);
        QByteArray answer;
        // The supplementary groups and the group go before setuid, since after it the child may no
        // longer change them.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            answer = "!the child cannot drop the superuser's rights";
        else if (::access(QFile::encodeName(folder).constData(), X_OK) != 0)
            answer = "!the test folder cannot be reached by an ordinary user account";
        else
            answer = work().toUtf8();
        // Loops because a pipe write may take fewer bytes than asked.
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
    // Reads until end of file, which comes once the child exits; the parent closed its own write
    // end first, or the end would never come.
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
