#pragma once
// The key sender of a Wayland session: keys into the program in front through the desktop's
// RemoteDesktop portal (a keyboard-only session, started once at launch). A chord's modifiers go as
// evdev key codes (left-hand keys), its key as the key's symbol, which the desktop turns into a key of
// the active layout (adding Shift where the symbol needs it); each is sent once the one before is
// answered, since the portal may handle calls out of order. The desktop drops a symbol its layout
// lacks without a word, so text is never typed this way: the program pastes it (the clipboard and the
// paste keys), which carries every character.
//
// The portal's first version keeps no grant between runs (no restore token), so a desktop that asks
// the user asks at every launch; KDE Plasma does not ask a program outside a sandbox at all.
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <deque>
#include <mutex>

#include "platform/KeySender.h"

class PortalKeySender final : public QObject, public KeySender {
    Q_OBJECT
public:
    explicit PortalKeySender(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalKeySender() override;

    // Whether the portal on `bus` has RemoteDesktop at all.
    static bool offered(const QDBusConnection& bus);
    // Opens the session (asynchronously; changed() tells of the answer). Once.
    void start();
    // Whether the session is up and keys can be sent.
    bool ready() const;
    // Whether the portal has answered the start (keys can be sent, or problem() says why not).
    bool answered() const;
    // Why keys cannot be sent (refused, failed, not started yet); empty when they can.
    QString problem() const;
    // The restore token the portal gave for the next launch; empty where its version has none.
    QString restoreToken() const { return restoreToken_; }

    bool send(quint16 keyCode, quint64 flags = 0, quint64 tag = 0) override;
    bool key(quint16 keyCode, bool down, quint64 tag = 0) override;
    QList<SentKey> sent() const override;

    // The evdev code of a modifier key of the program's key space (left Shift 42, ...); 0 for others.
    static int modifierCode(quint16 keyCode);

signals:
    void changed();

private:
    bool post(quint16 keyCode, bool down, quint64 flags, quint64 tag);
    void fail(const QString& why);

    QDBusConnection bus_;
    mutable std::mutex mutex_;  // the session and the record, for senders on other threads
    QString session_;
    QString problem_;
    QString restoreToken_;
    bool started_ = false;
    bool answered_ = false;
    std::deque<SentKey> sent_;
};
