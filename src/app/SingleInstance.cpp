#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include "core/Log.h"
#include "core/Paths.h"

namespace {
const QByteArray ask = "open\n";
const QByteArray answer = "ok\n";
}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() { close(); }

QString SingleInstance::serverName() {
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir(runtime).exists()) runtime = QDir::tempPath();
    const QByteArray folder = QDir(Paths::dir()).absolutePath().toUtf8();
    const QByteArray tag = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
    return QDir(runtime).filePath(QStringLiteral("parlune-") + QString::fromLatin1(tag));
}

bool SingleInstance::askRunning(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(ask);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    QByteArray reply;
    while (!reply.contains('\n') && socket.waitForReadyRead(timeoutMs)) reply += socket.readAll();
    return reply == answer;
}

bool SingleInstance::listen() {
    close();
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = serverName();
    if (!server_->listen(name)) {
        // Nobody answered on it (askRunning came first), so it is a crashed run's leftover.
        QLocalServer::removeServer(name);
        if (!server_->listen(name)) {
            slog(QStringLiteral("single instance: cannot listen: ") + server_->errorString());
            delete server_;
            server_ = nullptr;
            return false;
        }
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > 64) socket->abort();  // not one of ours
                    return;
                }
                const QByteArray line = socket->readLine();
                if (line == ask) {
                    socket->write(answer);
                    socket->flush();
                    emit reopen();
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

void SingleInstance::close() {
    if (!server_) return;
    server_->close();
    delete server_;
    server_ = nullptr;
}
