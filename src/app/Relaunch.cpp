#include "app/Relaunch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <ctime>

#include "core/Log.h"

namespace {

void pause(long nanoseconds) {
    timespec ts{nanoseconds / 1000000000L, nanoseconds % 1000000000L};
    while (::nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

}  // namespace

bool Relaunch::schedule(const QString& program, bool afterExit) {
    const QByteArray path = program.toLocal8Bit();
    if (path.isEmpty()) return false;
    const pid_t parent = ::getpid();
    // Everything the child does after fork is async-signal-safe: it sleeps, polls and execs.
    const pid_t helper = ::fork();
    if (helper < 0) {
        slog(QStringLiteral("restart: cannot start the helper"));
        return false;
    }
    if (helper > 0) {
        slog(QStringLiteral("restart: starting again in %1 s").arg(wait));
        return true;
    }
    ::setsid();  // not in the quitting program's session or process group
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    pause(long(wait * 1e9));
    // The new run would find the old one's socket and hand over to it: wait for the old run to end
    // (at most a minute). Its end shows as this helper being handed to another parent.
    for (int i = 0; afterExit && i < 1200 && ::getppid() == parent; ++i) pause(50'000'000L);
    char* const argv[] = {const_cast<char*>(path.constData()), nullptr};
    ::execv(path.constData(), argv);
    ::_exit(127);
}
