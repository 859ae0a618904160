/*
 * Lets a newly started program pass its request to the one already running, over a local socket
 * with one line each way. handOver is the asking side: it tries the lock, connects and asks, again
 * and again until its time is up. On the other side listen accepts, serve limits and times the
 * connections, and answer checks the line, replies and emits the matching signal. Both sides check
 * that the peer runs as the same user before they read or write. The caller of listen must already
 * hold the instance lock.
 */
#include "app/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/InstanceLock.h"
#include "core/Log.h"

namespace {
// A request is "open" alone, "sign " with a file URL or "do " with a command word; the newline
// tells the reader that it is whole.
const QByteArray openLine = "open\n";
const QByteArray signWord = "sign ";
const QByteArray commandWord = "do ";
constexpr int longestCommand = 32;

// A command word: a few lower-case letters.
bool commandWordOk(const QByteArray& word) {
    // An empty word is refused, so "do " alone gets no answer.
    if (word.isEmpty() || word.size() > longestCommand) return false;
    for (const char c : word)
        if (c < 'a' || c > 'z') return false;
    return true;
}
const QByteArray answerLine = "ok\n";
constexpr qint64 longestLine = 8192;  // a file's URL fits; anything longer is not one of ours
constexpr int retryMs = 100;

// Whether the process at the other end of the connected socket `fd` runs as this user.
bool sameUser(int fd) {
    struct ucred cred {};
    socklen_t size = sizeof cred;
    // The kernel supplies these credentials, not the peer. A failed query counts as another user.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::getuid();
}

// A non-blocking connection to the socket at `path`; -1 when nobody listens there.
int connectTo(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that fills sun_path is refused, since cutting it short would name another socket; the
    // zeroed rest ends the string.
    if (native.isEmpty() || size_t(native.size()) >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // Non-blocking, so a full queue at the listener makes connect fail at once instead of holding
    // up handOver past its deadline.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends `line` and reads the reply up to its end of line, until `deadline` (ms on `clock`). The reply,
// or none when the other side closed or did not answer in time (`timedOut`).
std::optional<QByteArray> ask(int fd, const QByteArray& line, const QElapsedTimer& clock, qint64 deadline,
                              bool& timedOut) {
    timedOut = false;
    qint64 sent = 0;
    QByteArray reply;
    // Each turn either sends what is left of the line or, once it is all out, reads. The time left
    // is worked out anew each turn, so partial sends and slow replies share one deadline.
    while (!reply.contains('\n')) {
        const qint64 left = deadline - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            return std::nullopt;
        }
        pollfd p{fd, short(sent < line.size() ? POLLOUT : POLLIN), 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        // After a timeout the next turn finds no time left and sets timedOut.
        if (ready <= 0) continue;
        if (sent < line.size()) {
            // Without MSG_NOSIGNAL, a peer that has closed would end this process with SIGPIPE.
            const ssize_t n = ::send(fd, line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EINTR) return std::nullopt;
            if (n > 0) sent += n;
            continue;
        }
        char buffer[64];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Closed without a full reply: timedOut stays false, so handOver tries again.
        if (n == 0) return std::nullopt;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return std::nullopt;
        }
        reply.append(buffer, n);
        if (reply.size() > 64) return reply;  // not one of ours either way
    }
    return reply;
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() { close(); }

QString SingleInstance::serverName() { return InstanceLock::socketPath(); }

SingleInstance::HandOver SingleInstance::handOver(const Request& request, double seconds,
                                                  const std::function<bool()>& takeLock, const QString& name) {
    return handOver(request, seconds, takeLock, [name] { return name; });
}

SingleInstance::HandOver SingleInstance::handOver(const Request& request, double seconds,
                                                  const std::function<bool()>& takeLock,
                                                  const std::function<QString()>& where) {
    const QByteArray line =
        !request.command.isEmpty() ? commandWord + request.command.toLatin1() + '\n'
        : request.signFile.isEmpty() ? openLine
                                     : signWord + QUrl::fromLocalFile(request.signFile).toEncoded() + '\n';
    QElapsedTimer clock;
    clock.start();
    const qint64 deadline = qint64(seconds * 1000);
    bool strangerSeen = false;
    while (clock.elapsed() < deadline) {
        // Tried before each connection, because the running program may end while this one waits;
        // its place is then taken instead.
        if (takeLock && takeLock()) return HandOver::tookOver;
        // The path is asked for anew at each try, so it may change or appear while waiting.
        const int fd = connectTo(where());
        if (fd >= 0) {
            if (!sameUser(fd)) {
                // Not a Parlune of this user's, whatever it would answer.
                if (!strangerSeen) slog(QStringLiteral("single instance: the socket belongs to another user"));
                strangerSeen = true;
                ::close(fd);
            } else {
                bool timedOut = false;
                const std::optional<QByteArray> reply = ask(fd, line, clock, deadline, timedOut);
                ::close(fd);
                if (reply == answerLine) return HandOver::answered;
                // The deadline has passed. A closed connection or a different reply is tried again
                // after the pause.
                if (timedOut) return HandOver::noAnswer;
            }
        }
        QThread::msleep(retryMs);
    }
    return HandOver::noAnswer;
}

bool SingleInstance::listen(const QString& name) {
    close();
    server_ = new QLocalServer(this);
    // Must be set before listen, which creates the socket with access for this user only.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(maxConnections);
    bool ok = !name.isEmpty() && server_->listen(name);
    if (!ok && !name.isEmpty()) {
        // The caller holds the instance lock, so no running Parlune owns what is there.
        QLocalServer::removeServer(name);
        ok = server_->listen(name);
    }
    if (!ok) {
        slog(QStringLiteral("single instance: cannot listen: ") +
             (name.isEmpty() ? QStringLiteral("no private runtime folder") : server_->errorString()));
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) serve(socket);
    });
    return true;
}

void SingleInstance::serve(QLocalSocket* socket) {
    const auto drop = [](QLocalSocket* s) {
        s->abort();
        s->deleteLater();
    };
    // Refused before it is counted, so the count goes down only for connections that raised it.
    if (connections_ >= maxConnections || !sameUser(int(socket->socketDescriptor()))) {
        drop(socket);
        return;
    }
    ++connections_;
    // Drops a connection that stays open too long, so silent ones cannot use up the places. It
    // holds a bare pointer, hence the cancel once the socket is destroyed.
    auto idle = std::make_shared<Timer>(Clock::shared().after(idleLimit, [socket, drop] { drop(socket); }));
    connect(socket, &QObject::destroyed, this, [this, idle] {
        idle->cancel();
        --connections_;
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
}

void SingleInstance::answer(QLocalSocket* socket) {
    // A line can arrive in pieces; a partial one waits for the next readyRead, unless it has
    // outgrown the limit.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > longestLine) {
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    // A line over the limit comes back without its newline and so matches no request.
    const QByteArray line = socket->readLine(longestLine + 1);
    bool known = true;
    QString file;
    QString command;
    if (line == openLine) {
    } else if (line.startsWith(commandWord) && line.endsWith('\n')) {
        const QByteArray word = line.mid(commandWord.size()).chopped(1);
        known = commandWordOk(word);
        command = QString::fromLatin1(word);
    } else if (line.startsWith(signWord) && line.endsWith('\n')) {
        const QUrl url = QUrl::fromEncoded(line.mid(signWord.size()).chopped(1));
        // Other URLs, such as an http one, are refused.
        known = url.isLocalFile();
        file = url.toLocalFile();
    } else {
        known = false;
    }
    // The reply goes out before the signals, so the waiting program need not wait for what their
    // handlers do. An unknown line is closed without a reply.
    if (known) {
        socket->write(answerLine);
        socket->flush();
    }
    socket->disconnectFromServer();
    socket->deleteLater();
    if (!known) return;
    if (!command.isEmpty())
        emit this->command(command);
    else if (file.isEmpty())
        emit reopen();
    else
        emit openSignFile(file);
}

void SingleInstance::close() {
    // Makes repeated calls harmless; listen relies on this to start afresh.
    if (!server_) return;
    server_->close();
    // The accepted sockets are the server's children and go with it, each lowering connections_ as
    // it is destroyed.
    delete server_;
    server_ = nullptr;
}
