#pragma once
// Blocking HTTP calls for the local engines, made from worker threads. The time-out runs on the shared
// Clock (so tests move it on by hand); a stop request ends the call early. Never throws.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <stop_token>

namespace Http {

struct Request {
    QByteArray method = "GET";
    QString url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    double timeout = 60;                // seconds, for the whole call
    qint64 maxBytes = 4 * 1024 * 1024;  // a longer reply body is refused (a transport failure)
    std::stop_token stop;
    // Downloads: when `write` is set the body is handed over in pieces as it arrives instead of being
    // collected (`maxBytes` does not apply, `maxDownload` does); giving false ends the call as a failure.
    // `progress` hears the bytes received so far and the expected total (0 when unknown), on the calling
    // thread.
    std::function<bool(const char* data, qint64 size)> write;
    std::function<void(qint64 received, qint64 expected)> progress;
    qint64 maxDownload = 0;  // with `write`: a longer body ends the call as "reply too long"; 0 for no bound
    // Makes the socket the call connects (for a server in a network of its own); -1 fails the call.
    std::function<int()> openSocket;
    // A redirect from an https address may only lead to another https address.
    bool followRedirects = false;
    double stallTimeout = 0;  // seconds without a byte after which the call fails; 0 for none
};

// The kind of a transport failure, for callers that tell the user in words of their own.
enum class Fault {
    none,
    unreachable,  // the name did not resolve or nothing answered: no connection, or the wrong address
    timedOut,     // the whole call, or a stall, ran past its limit
    broken,       // the connection dropped or the reply came in part
    insecure,     // the secure connection could not be made or checked, or a redirect left https
    tooLong,      // more than the bound
    refused,      // the caller's `write` gave false
    stopped,
    other,
};

struct Reply {
    bool delivered = false;  // an HTTP response arrived whole; false on any transport failure or time-out
    long status = 0;
    QByteArray body;
    QString error;  // what went wrong when not delivered
    Fault fault = Fault::none;
};

Reply send(const Request& request);

// Tests' own TLS hosts: every later call also trusts the certificates in `pemFile` (empty: only the
// system's again).
void alsoTrustForTests(const QString& pemFile);

}  // namespace Http
