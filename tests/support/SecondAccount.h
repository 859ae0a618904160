#pragma once
// A second account on this computer, for tests of what another user can reach: made on first use, which
// only root can do; none elsewhere (the test then skips). `as(command)` runs a command as that account.
#include <pwd.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <optional>

struct SecondAccount {
    uid_t uid = 0;
    gid_t gid = 0;

    static std::optional<SecondAccount> get() {
        if (::getuid() != 0) return std::nullopt;
        const char* name = "parlune-stranger";
        if (!::getpwnam(name))
            QProcess::execute(
                QStringLiteral("useradd"),
                {QStringLiteral("--system"), QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                 QStringLiteral("/usr/sbin/nologin"), QString::fromLatin1(name)});
        const passwd* account = ::getpwnam(name);
        if (!account) return std::nullopt;
        return SecondAccount{account->pw_uid, account->pw_gid};
    }

    // The program and arguments that run `command` as this account, for QProcess::start.
    QStringList as(const QStringList& command) const {
        return QStringList{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                           QStringLiteral("--clear-groups")} +
               command;
    }
    static QString runner() { return QStringLiteral("setpriv"); }
};
