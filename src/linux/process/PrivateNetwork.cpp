/*
 * Hands out sockets in a server child's network by talking to the helper over a socket pair, and
 * finds the helper program on disk. The helper's first byte settles whether the network is
 * isolated; after that, connect() on an isolated network sends one byte and receives one byte with
 * a descriptor attached. mutex_ keeps callers on different threads from interleaving these
 * exchanges. The child's end stays open here until childStarted() or the destructor closes it.
 */
#include "linux/process/PrivateNetwork.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

QString& builtHelper() {
    static QString path;
    return path;
}

bool readable(int fd, int ms) {
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, ms) == 1 && (watched.revents & POLLIN);
}

}  // namespace

std::shared_ptr<PrivateNetwork> PrivateNetwork::make() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
    return std::shared_ptr<PrivateNetwork>(new PrivateNetwork(pair[0], pair[1]));
}

PrivateNetwork::~PrivateNetwork() {
    ::close(ours_);
    if (childEnd_ >= 0) ::close(childEnd_);
}

std::optional<QString> PrivateNetwork::helper() {
    if (!QCoreApplication::instance()) return helperFor(QString());
    return helperFor(QCoreApplication::applicationDirPath());
}

std::optional<QString> PrivateNetwork::helperFor(const QString& programDir) {
    QStringList candidates;
    if (!programDir.isEmpty()) {
        const QDir dir(programDir);
        candidates << dir.filePath(QStringLiteral(PARLUNE_HELPER_FROM_BIN "/parlune-isolate"))
                   << dir.filePath(QStringLiteral("parlune-isolate"));
    }
    if (!builtHelper().isEmpty()) candidates << builtHelper();
    for (const QString& candidate : candidates) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable()) return file.absoluteFilePath();
    }
    return std::nullopt;
}

void PrivateNetwork::useBuiltHelper(const QString& path) { builtHelper() = path; }

void PrivateNetwork::childStarted() {
    std::lock_guard guard(mutex_);
    // While this process holds a copy of the child's end, the helper's exit cannot show as end of
    // stream on ours_. The -1 keeps the destructor from closing the number again.
    if (childEnd_ >= 0) ::close(childEnd_);
    childEnd_ = -1;
}

void PrivateNetwork::learnMode(int waitMs) {
    if (isolated_) return;
    char answer = 0;
    // A timeout, an end of stream (recv gives 0) or a byte other than 'Y' stores false. Storing
    // the result matters: a second read here would swallow a byte meant for connect().
    isolated_ = readable(ours_, waitMs) && ::recv(ours_, &answer, 1, 0) == 1 && answer == 'Y';
}

bool PrivateNetwork::isolated() {
    std::lock_guard guard(mutex_);
    learnMode(int(answerWait * 1000));
    return *isolated_;
}

int PrivateNetwork::connect(double wait) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, wait));
    // Lock, first byte and reply share one deadline: with a wait of 5 s and 2 s spent on the lock,
    // about 3000 ms remain for the rest.
    auto left = [&until] {
        return int(std::max<long long>(
            0,
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count()));
    };
    std::unique_lock guard(mutex_, until);
    if (!guard.owns_lock()) return -1;
    learnMode(left());
    if (!*isolated_) return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const char ask = 1;
    if (::send(ours_, &ask, 1, MSG_NOSIGNAL) != 1 || !readable(ours_, left())) return -1;
    char reply = 0;
    iovec part{&reply, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // An 'E' reply carries no descriptor, so it ends here. The flag sets close-on-exec on the
    // received descriptor, which the sender's own flag does not do.
    if (::recvmsg(ours_, &message, MSG_CMSG_CLOEXEC) != 1 || reply != 'S') return -1;
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (!header || header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    return fd;
}
