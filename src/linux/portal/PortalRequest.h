#pragma once
// Calls to the desktop's portals (xdg-desktop-portal on the session bus). Most of their methods answer
// twice: at once with the path of a Request object, and later with that object's Response signal, which
// carries the real answer (0 done, 1 the user said no, 2 anything else). The signal can come before the
// method's own reply, so the path is worked out beforehand from the caller's unique name and a token of
// ours, and listened on before the call goes out. Every wait has a deadline: a portal whose backend hangs
// (a dialog nobody answers) costs the caller that long and no more.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace Portal {

inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");

// The version of portal interface `interface` ("org.freedesktop.portal.GlobalShortcuts"), or 0 when the
// bus has no portal or the portal lacks that interface. Waits `timeoutMs` at most.
uint version(const QDBusConnection& bus, const QString& interface, int timeoutMs = 3000);

// A fresh token for `handle_token` or `session_handle_token`: letters, digits and '_' only, unique in
// this process.
QString token(const QString& prefix);

// The session handle of a CreateSession answer, sent as text by some portals and as an object path by
// others; empty when there is none.
QString sessionHandle(const QVariantMap& results);

// The object path the portal gives a request (`kind` "request") or a session (`kind` "session") made on
// `bus` with `token`: /org/freedesktop/portal/desktop/<kind>/<unique name without ':', '.' as '_'>/<token>.
QString objectPath(const QDBusConnection& bus, const QString& kind, const QString& token);

// The portal's answer to one request.
struct Response {
    uint code = 2;  // 0 done, 1 cancelled by the user, 2 failed (also: no answer, or the call failed)
    QVariantMap results;
    QString error;  // why, when code is 2 and the portal itself did not say
    bool ok() const { return code == 0; }
};

// One request in flight. Start it with start(); `done` is called once, on the thread the request lives on,
// with the portal's Response or with code 2 when the call failed or the deadline passed (the request is
// then closed so the portal drops it). The object deletes itself after `done`.
class Request final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const Response&)>;

    // Calls `method` of portal interface `interface` with `args` followed by `options`, to which the
    // handle token is added.
    static void start(QDBusConnection bus, const QString& interface, const QString& method, QVariantList args,
                      QVariantMap options, int deadlineMs, Done done);
    // The same, waiting for the answer in a loop of its own (for start-up and tests; events of the
    // thread are handled meanwhile).
    static Response wait(QDBusConnection bus, const QString& interface, const QString& method, QVariantList args,
                         QVariantMap options, int deadlineMs);

private slots:
    void response(uint code, const QVariantMap& results);

private:
    Request(QDBusConnection bus, QString path, Done done);
    void finish(const Response& answer);

    QDBusConnection bus_;
    QString path_;
    Done done_;
    QTimer deadline_;
    bool finished_ = false;
};

// Reads a{sv} handed over as a D-Bus argument inside a variant (how QtDBus gives nested maps).
QVariantMap map(const QVariant& value);

}  // namespace Portal
