#pragma once
// A loopback HTTP server of the tests' own, on a port the system picks: it records every request and
// answers each path from a script of answers, one per request, the last one repeated (404 for a path
// without a script). An answer can be
// held back until the test releases it, or forever (a server that accepts and never answers); every
// held answer is let go when the server stops. It can speak https instead, with a certificate of its
// own for 127.0.0.1 that a client has to be told to trust.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

namespace httplib {
class Server;
}
class QTemporaryFile;

class StandInServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        bool hang = false;     // accept the request and never answer (until the server stops)
        qint64 promised = -1;  // with `stall`: the length announced, of which only `body` is ever sent
        bool stall = false;
        qint64 flood = -1;      // send this many bytes in pieces, announcing no length
        QByteArray location{};  // sent as the Location header
        static Answer json(const nlohmann::json& body, int status = 200);
        static Answer text(const QByteArray& body, int status = 200);
        static Answer never();
        // Status 200 announcing `promised` bytes, sending `body`, then nothing more until the server stops.
        static Answer stalled(const QByteArray& body, qint64 promised);
        // Status 200 with `bytes` bytes sent in chunks, no length announced.
        static Answer flooding(qint64 bytes);
        // A 302 to `to`.
        static Answer redirect(const QString& to);
    };

    struct Recorded {
        QByteArray method;
        QString path;
        QMap<QString, QString> headers;  // names lower-cased
        QByteArray body;
        nlohmann::json json() const;  // the body as JSON; null when it is not JSON
    };

    // Listens on 127.0.0.1 at `port`, or on a port the system picks when it is 0 (`port()` is then
    // what it picked; -1 when the port could not be bound).
    enum class Scheme { http, https };
    explicit StandInServer(int port = 0, Scheme scheme = Scheme::http);
    virtual ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>/" ("https:" for https)
    QString base() const;
    // With https: a PEM file of the server's self-signed certificate, for clients to trust.
    QString certificateFile() const;

    // Answers for `path`, in order; the last one stands for every later request.
    void script(const QString& path, QList<Answer> answers);
    // Requests so far, in order of arrival (all paths, or one path).
    QList<Recorded> requests() const;
    QList<Recorded> requests(const QString& path) const;
    // Called on the server's thread for every request as it arrives (set before the first request).
    std::function<void(const Recorded&)> onRequest;
    // Answers a request in place of its script when it gives an answer (set before the first request).
    std::function<std::optional<Answer>(const Recorded&)> gate;
    // Waits (up to `seconds` of real time) until `count` requests reached `path`.
    bool waitForRequests(const QString& path, int count, double seconds = 20) const;

protected:
    // Starts serving: subclasses call it at the end of their constructor, after adding their scripts.
    void start();

private:
    Answer next(const Recorded& request);

    std::unique_ptr<QTemporaryFile> certificate_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    QList<Recorded> requests_;
    QMap<QString, QList<Answer>> scripts_;
};
