/*
 * Opens a RemoteDesktop session through a chain of portal requests, CreateSession, SelectDevices
 * and Start, each made from the answer to the one before, then sends keys on it as blocking bus
 * calls. session_ joins the two halves: it is set once Start has granted the keyboard, and while
 * it is empty send() and key() refuse. mutex_ guards it together with the problem text and the
 * record of sent keys, and is not held while post() waits for the bus or while changed() is
 * emitted.
 */
#include "linux/portal/PortalKeySender.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

#include "core/Clock.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "linux/portal/PortalRequest.h"
#include "platform/KeyTable.h"
#include "platform/Keys.h"

namespace {
const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString tokenKey = QStringLiteral("remoteDesktopRestoreToken");
// A bit of the portal's device mask: SelectDevices asks for it and the answer to Start must
// contain it.
constexpr uint keyboard = 1;
constexpr uint persistUntilRevoked = 2;
// Starting may show the user a consent dialog: a minute for the answer.
constexpr int startMs = 60000;
constexpr int stepMs = 10000;
// post() drops the oldest entries beyond this count, so sent() gives at most the last 64 key
// events.
constexpr size_t recordSize = 64;
constexpr int keyMs = 2000;

struct Modifier {
    quint64 flag;
    quint16 key;
};
// The order modifiers are pressed in; send() releases them in reverse. With Control and Shift
// flagged the calls are Control down, Shift down, key down, key up, Shift up, Control up.
constexpr Modifier chordOrder[] = {{KeyFlag::Control, Keys::Control},
                                   {KeyFlag::Option, Keys::Option},
                                   {KeyFlag::Shift, Keys::Shift},
                                   {KeyFlag::Command, Keys::Command}};
}  // namespace

PortalKeySender::PortalKeySender(QDBusConnection bus) : bus_(std::move(bus)) {}

PortalKeySender::~PortalKeySender() {
    std::lock_guard lock(mutex_);
    if (!session_.isEmpty())
        bus_.send(QDBusMessage::createMethodCall(Portal::service, session_, QStringLiteral("org.freedesktop.portal.Session"),
                                                 QStringLiteral("Close")));
}

bool PortalKeySender::offered(const QDBusConnection& bus) { return Portal::version(bus, remoteDesktop) > 0; }

// A nonzero code also makes post() send by key code instead of by symbol, and lets send() accept a
// key that has no symbol.
int PortalKeySender::modifierCode(quint16 keyCode) {
    switch (keyCode) {
        case Keys::Shift:
            return 42;
        case Keys::RightShift:
            return 54;
        case Keys::Control:
            return 29;
        case Keys::RightControl:
            return 97;
        case Keys::Option:
            return 56;
        case Keys::RightOption:
            return 100;
        case Keys::Command:
            return 125;
        case Keys::RightCommand:
            return 126;
        case Keys::CapsLock:
            return 58;
        default:
            return 0;
    }
}

bool PortalKeySender::answered() const {
    std::lock_guard lock(mutex_);
    return answered_;
}

bool PortalKeySender::ready() const {
    std::lock_guard lock(mutex_);
    return !session_.isEmpty();
}

QString PortalKeySender::problem() const {
    std::lock_guard lock(mutex_);
    if (!session_.isEmpty()) return {};
    return problem_.isEmpty() ? QStringLiteral("the desktop has not allowed typing yet") : problem_;
}

// Ends the start chain: no further request follows, and started_ stays set, so a second start()
// does nothing.
void PortalKeySender::fail(const QString& why) {
    {
        // The lock ends before changed() is emitted: the mutex is not recursive, and a directly
        // connected slot that calls ready() or problem() would deadlock.
        std::lock_guard lock(mutex_);
        problem_ = why;
        answered_ = true;
    }
    slog(QStringLiteral("typing: ") + why +
         QStringLiteral(", so Parlune can't type into other apps; your words are kept and copied"));
    emit changed();
}

void PortalKeySender::start() {
    if (started_) return;
    started_ = true;
    const uint version = Portal::version(bus_, remoteDesktop);
    if (version == 0) return fail(QStringLiteral("the desktop has no remote-control portal (RemoteDesktop)"));
    Portal::Request::start(
        bus_, remoteDesktop, QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), Portal::token(QStringLiteral("parlune_keys"))}}, stepMs,
        [this, version](const Portal::Response& created) {
            const QString session = Portal::sessionHandle(created.results);
            // The later requests name the session by this handle, so an answer without one ends
            // the chain like a refusal.
            if (!created.ok() || session.isEmpty())
                return fail(QStringLiteral("the desktop refused a remote-control session (%1)").arg(created.error));
            QVariantMap devices{{QStringLiteral("types"), keyboard}};
            // From version 2 the grant can be kept: the user is asked once, not at every launch.
            if (version >= 2) {
                devices.insert(QStringLiteral("persist_mode"), persistUntilRevoked);
                // The token saved by an earlier run. Start may answer with another, which then
                // replaces it in the settings.
                const QString kept = Settings::shared().string(tokenKey);
                if (!kept.isEmpty()) devices.insert(QStringLiteral("restore_token"), kept);
            }
            // The portal's methods take an object path here; a plain QString would be sent as a
            // D-Bus string and not match their signature.
            const QVariant handle = QVariant::fromValue(QDBusObjectPath(session));
            Portal::Request::start(
                bus_, remoteDesktop, QStringLiteral("SelectDevices"), {handle}, devices, stepMs,
                [this, handle, session](const Portal::Response& selected) {
                    if (!selected.ok())
                        return fail(QStringLiteral("the desktop offered no keyboard to type with (%1)").arg(selected.error));
                    Portal::Request::start(
                        bus_, remoteDesktop, QStringLiteral("Start"), {handle, QString()}, {}, startMs,
                        [this, session](const Portal::Response& started) {
                            if (started.code == 1) return fail(QStringLiteral("typing into other apps was not allowed"));
                            // A missing entry reads as 0, so an answer that succeeds without
                            // granting a keyboard is treated as a failure too.
                            const uint devices = started.results.value(QStringLiteral("devices")).toUInt();
                            if (!started.ok() || !(devices & keyboard))
                                return fail(QStringLiteral("the desktop did not start typing (%1)").arg(started.error));
                            const QString token = started.results.value(QStringLiteral("restore_token")).toString();
                            if (!token.isEmpty()) {
                                Settings::shared().set(tokenKey, token);
                                restoreToken_ = token;
                            }
                            {
                                std::lock_guard lock(mutex_);
                                // From here ready() is true and other threads may send, so this
                                // waits until the keyboard grant is confirmed.
                                session_ = session;
                                problem_.clear();
                                answered_ = true;
                            }
                            slog(QStringLiteral("typing: through the desktop's remote-control portal"));
                            emit changed();
                        });
                });
        });
}

bool PortalKeySender::post(quint16 keyCode, bool down, quint64 flags, quint64 tag) {
    QString session;
    {
        // The handle is copied so that the lock is free during the call below, which can block for
        // up to keyMs (2 s); ready() and sent() on other threads would otherwise wait as long.
        std::lock_guard lock(mutex_);
        session = session_;
    }
    if (session.isEmpty()) return false;
    QDBusMessage call;
    const QVariant handle = QVariant::fromValue(QDBusObjectPath(session));
    if (const int code = modifierCode(keyCode)) {
        call = QDBusMessage::createMethodCall(Portal::service, Portal::path, remoteDesktop,
                                              QStringLiteral("NotifyKeyboardKeycode"));
        // The argument types matter: D-Bus matches the code as a signed int and the state (1
        // pressed, 0 released) as an unsigned one.
        call << handle << QVariantMap() << code << uint(down ? 1 : 0);
    } else {
        const std::optional<quint32> keysym = KeyTable::keysym(keyCode);
        if (!keysym) return false;
        call = QDBusMessage::createMethodCall(Portal::service, Portal::path, remoteDesktop,
                                              QStringLiteral("NotifyKeyboardKeysym"));
        call << handle << QVariantMap() << int(*keysym) << uint(down ? 1 : 0);
    }
    // Each waits for its answer: the portal may handle calls on threads of its own, and a release
    // overtaking its press would leave a key held (repeating) in the program in front.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, keyMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        slog(QStringLiteral("keys: the desktop refused a key: ") + reply.errorMessage());
        return false;
    }
    // A refused or timed-out key returned above, so the record holds only events the portal
    // acknowledged.
    std::lock_guard lock(mutex_);
    sent_.push_back({keyCode, down, flags, tag, Clock::shared().monotonic()});
    while (sent_.size() > recordSize) sent_.pop_front();
    return true;
}

bool PortalKeySender::send(quint16 keyCode, quint64 flags, quint64 tag) {
    if (!ready()) {
        slog(QStringLiteral("keys: not sent: ") + problem());
        return false;
    }
    // Checked before any modifier goes down, so a key that cannot be sent does not tap the chord's
    // modifiers alone.
    if (!modifierCode(keyCode) && !KeyTable::keysym(keyCode)) {
        slog(QStringLiteral("keys: not sent: no symbol for key %1").arg(keyCode));
        return false;
    }
    std::vector<quint16> held;
    for (const Modifier& modifier : chordOrder)
        if (flags & modifier.flag) held.push_back(modifier.key);
    bool ok = true;
    // post() stands left of && so that it runs even after a failure. If one press fails, the
    // releases are still attempted, and ok only remembers that something went wrong.
    for (quint16 modifier : held) ok = post(modifier, true, flags, tag) && ok;
    ok = post(keyCode, true, flags, tag) && ok;
    ok = post(keyCode, false, flags, tag) && ok;
    for (auto it = held.rbegin(); it != held.rend(); ++it) ok = post(*it, false, flags, tag) && ok;
    return ok;
}

// Sends one half of a key press; the caller has to send the matching release.
bool PortalKeySender::key(quint16 keyCode, bool down, quint64 tag) {
    if (!ready()) {
        slog(QStringLiteral("keys: not sent: ") + problem());
        return false;
    }
    return post(keyCode, down, KeyFlag::forKey(keyCode), tag);
}

QList<SentKey> PortalKeySender::sent() const {
    std::lock_guard lock(mutex_);
    return QList<SentKey>(sent_.begin(), sent_.end());
}
