/*
 * Sends calls to the desktop portals and turns their two-step answers into one callback.
 * Request::start works out the Response path from a fresh token, subscribes, arms the deadline and
 * only then sends the call. The portal's signal, a failed call and the timeout all end in finish,
 * which lets the first one through and drops the rest. Request::wait is start plus a local event
 * loop, and the free functions build tokens and paths or unpack replies.
 */
#include "linux/portal/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QPointer>
#include <unistd.h>

#include <atomic>

namespace Portal {
namespace {
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// Atomic, so two threads drawing tokens at once still get different numbers.
std::atomic<int> tokens{0};
}  // namespace

uint version(const QDBusConnection& bus, const QString& interface, int timeoutMs) {
    if (!bus.isConnected()) return 0;
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << QStringLiteral("version");
    const QDBusMessage reply = QDBusConnection(bus).call(get, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
    // Properties.Get wraps its result in a D-Bus variant, so the number sits two layers deep and
    // both must be opened before toUInt.
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    bool ok = false;
    const uint number = value.toUInt(&ok);
    return ok ? number : 0;
}

// A missing key gives an invalid QVariant, which matches neither type and so ends as the empty
// string.
QString sessionHandle(const QVariantMap& results) {
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    if (handle.metaType() == QMetaType::fromType<QDBusObjectPath>()) return handle.value<QDBusObjectPath>().path();
    return handle.metaType() == QMetaType::fromType<QString>() ? handle.toString() : QString();
}

// The process id keeps two running copies apart and the counter keeps calls apart: in process 4242
// the first token for "parlune" is "parlune_4242_1".
QString token(const QString& prefix) {
    return prefix + QLatin1Char('_') + QString::number(::getpid()) + QLatin1Char('_') + QString::number(++tokens);
}

// With unique name ":1.42", kind "request" and token "parlune_4242_1" the result ends in
// "/request/1_42/parlune_4242_1". It must match the portal's own construction exactly, or the
// Response signal is not heard there.
QString objectPath(const QDBusConnection& bus, const QString& kind, const QString& token) {
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':'))) sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return path + QLatin1Char('/') + kind + QLatin1Char('/') + sender + QLatin1Char('/') + token;
}

// A map that is already unpacked passes through. Otherwise the type is checked before streaming,
// so a value that is not a map gives an empty one.
QVariantMap map(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) return value.toMap();
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return {};
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::MapType) return {};
    QVariantMap out;
    argument >> out;
    return out;
}

Request::Request(QDBusConnection bus, QString path, Done done)
    : bus_(std::move(bus)), path_(std::move(path)), done_(std::move(done)) {
    deadline_.setSingleShot(true);
}

void Request::start(QDBusConnection bus, const QString& interface, const QString& method, QVariantList args,
                    QVariantMap options, int deadlineMs, Done done) {
    // Without a bus, `done` runs before start returns, so callers must be ready for the answer at
    // that point.
    if (!bus.isConnected()) {
        Response none;
        none.error = QStringLiteral("no session bus");
        done(none);
        return;
    }
    // One token serves both the options and the path listened on; a handle_token the caller put in
    // `options` is overwritten.
    const QString handle = token(QStringLiteral("parlune"));
    options.insert(QStringLiteral("handle_token"), handle);
    // Nobody holds this pointer: the object lives until finish calls deleteLater, so the thread
    // needs a running event loop.
    auto* request = new Request(bus, objectPath(bus, QStringLiteral("request"), handle), std::move(done));
    // Listening first: the portal may answer before the method's reply reaches us.
    bus.connect(service, request->path_, requestInterface, QStringLiteral("Response"), request,
                SLOT(response(uint, QVariantMap)));
    QObject::connect(&request->deadline_, &QTimer::timeout, request, [request, deadlineMs] {
        Response late;
        late.error = QStringLiteral("no answer within %1 s").arg(deadlineMs / 1000.0);
        // The portal would otherwise keep the request (and any dialog of it) open.
        QDBusMessage close = QDBusMessage::createMethodCall(service, request->path_, requestInterface,
                                                            QStringLiteral("Close"));
        request->bus_.send(close);
        request->finish(late);
    });
    request->deadline_.start(deadlineMs);

    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    args << options;
    call.setArguments(args);
    // As a child of the request, the watcher goes with it if the request ends first.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, deadlineMs), request);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, request, [request, method](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // Only an error ends the request here. A good reply merely confirms the path, and the
        // request goes on waiting for Response.
        if (reply.isError()) {
            Response failed;
            failed.error = method + QStringLiteral(": ") + reply.error().message();
            request->finish(failed);
            return;
        }
        // A portal older than the predictable paths names another object: listen there instead.
        const QString given = reply.value().path();
        if (!given.isEmpty() && given != request->path_) {
            request->bus_.disconnect(service, request->path_, requestInterface, QStringLiteral("Response"), request,
                                     SLOT(response(uint, QVariantMap)));
            // The timeout's Close call and the disconnect in finish both read path_, so it has to
            // follow the move.
            request->path_ = given;
            request->bus_.connect(service, given, requestInterface, QStringLiteral("Response"), request,
                                  SLOT(response(uint, QVariantMap)));
        }
    });
}

Response Request::wait(QDBusConnection bus, const QString& interface, const QString& method, QVariantList args,
                       QVariantMap options, int deadlineMs) {
    Response answer;
    bool answered = false;
    QEventLoop loop;
    start(std::move(bus), interface, method, std::move(args), std::move(options), deadlineMs,
          [&](const Response& got) {
              answer = got;
              answered = true;
              loop.quit();
          });
    // An answer given inside start has already called quit, which does nothing to a loop not yet
    // running; exec would then never return.
    if (!answered) loop.exec();
    return answer;
}

void Request::response(uint code, const QVariantMap& results) {
    Response answer;
    answer.code = code;
    answer.results = results;
    if (code == 1) answer.error = QStringLiteral("refused");
    finish(answer);
}

// finished_ is set and the callback moved out before it runs, so a callback that spins an event
// loop cannot be entered again by a late signal or timeout.
void Request::finish(const Response& answer) {
    if (finished_) return;
    finished_ = true;
    deadline_.stop();
    bus_.disconnect(service, path_, requestInterface, QStringLiteral("Response"), this,
                    SLOT(response(uint, QVariantMap)));
    const Done done = std::move(done_);
    deleteLater();
    if (done) done(answer);
}

}  // namespace Portal
