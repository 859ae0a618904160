#include "support/Squatter.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <cstring>

Squatter::Squatter(const QString& path) {
    if (::getuid() != 0) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (size_t(native.size()) >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    int ready[2];
    if (::pipe(ready) != 0) return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Bound as root where only root could, then listening as the other user: the peer a client sees.
        ::close(ready[0]);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
        if (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0) ::_exit(3);
        if (::listen(fd, 64) != 0) ::_exit(4);
        [[maybe_unused]] ssize_t n = ::write(ready[1], "r", 1);
        for (;;) {
            const int peer = ::accept(fd, nullptr, nullptr);
            if (peer < 0) continue;
            char request[256];
            [[maybe_unused]] ssize_t got = ::recv(peer, request, sizeof request, 0);
            ::send(peer, "ok\n", 3, MSG_NOSIGNAL);
            ::close(peer);
        }
    }
    ::close(ready[1]);
    char byte = 0;
    const bool up = pid > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (up) {
        pid_ = pid;
    } else if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

Squatter::~Squatter() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}
