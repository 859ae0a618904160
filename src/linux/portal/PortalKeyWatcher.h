#pragma once
// The key watcher of a Wayland session, where no program may watch the keyboard: the desktop's
// GlobalShortcuts portal keeps the program's shortcuts (the talk key) and tells when one goes down and
// up. Each press and release reaches the watchers as the chord's own key events, so the talk key's
// hold works as it does on X11; other keys are never seen.
//
// What the portals of the desktops do, and how it is met here: KDE Plasma 5.27 takes the shortcuts
// from the session's creation options and ignores BindShortcuts, later versions the other way round,
// so the list goes in both. The desktop names the shortcuts' group after the session token, so the
// token is fixed: a new one each launch would leave the key with a dead group of an earlier run. Held,
// the key repeats Activated; the first Deactivated ends the hold; the portal's timestamps are 0, so
// none is read. What the portal says the trigger is ("Ctrl+Alt+D") is the wish it was given, not
// proof that the key fires (a key the desktop itself uses is silently not given), so it is reported
// as the desktop's word only.
#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/KeyWatch.h"

class QDBusMessage;
class QDBusServiceWatcher;

namespace Portal {
// The portal's spelling of a chord for `preferred_trigger` ("CTRL+ALT+D", "LOGO+SHIFT+J"); empty for a
// chord without an ordinary key (the portal takes no modifier-only trigger) or a key it cannot name.
QString trigger(std::optional<quint16> keyCode, quint64 flags);
}  // namespace Portal

class PortalKeyWatcher final : public QObject, public KeyWatch {
    Q_OBJECT
public:
    // `token` names the session, and with it the desktop's group of the program's shortcuts: the same
    // for every launch.
    explicit PortalKeyWatcher(QDBusConnection bus = QDBusConnection::sessionBus(),
                              QString token = QStringLiteral("parlune"));
    ~PortalKeyWatcher() override;

    // Whether the portal on `bus` has GlobalShortcuts at all.
    static bool offered(const QDBusConnection& bus);

    // True until the portal refused the session: the talk key is then off (problem() says why).
    bool available() override;
    Handle watch(Handler handler) override;
    // Clicks are never seen under Wayland.
    Handle watchClicks(std::function<void(int button)> handler) override;
    // The keys of the shortcuts held now.
    KeyboardState state() override;
    // The desktop keeps a bound shortcut's keys from the applications: a chord bound here is taken
    // (a handle that holds nothing); any other chord cannot be (null).
    Handle swallow(quint16 keyCode, quint64 flags) override;
    Handle bindShortcut(const QString& id, const QString& description, std::optional<quint16> keyCode,
                        quint64 flags) override;

    // The desktop's word for the keys of shortcut `id` ("Ctrl+Alt+D"); empty when it gave it none (yet).
    QString triggerOf(const QString& id) const;
    // Why the shortcuts are off (the portal refused or did not answer); empty while they work.
    QString problem() const { return problem_; }
    // Whether the portal has answered the latest list (with keys or a refusal).
    bool answered() const { return answered_; }

signals:
    // After the portal answered (with keys or a refusal) or the user rebound a key.
    void changed();

private slots:
    void signal(const QDBusMessage& message);
    void portalRestarted();

private:
    struct Binding {
        QString description;
        std::optional<quint16> keyCode;
        quint64 flags = 0;
    };
    void refresh();  // soon, once, for every change of the list
    void open();
    void bindAll(const QString& session);
    void readShortcuts(const QVariant& list);
    void press(const Binding& binding, bool down);
    void deliver(const KeyEvent& event);
    void fail(const QString& why);
    QVariant shortcutList() const;

    QDBusConnection bus_;
    QString token_;
    QString session_;
    QString sentList_;  // what the open session was made with, to skip an unchanged refresh
    bool refreshQueued_ = false;
    int generation_ = 0;  // answers of an earlier refresh are stale
    QString problem_;
    bool answered_ = false;
    QMap<QString, Binding> bindings_;
    QMap<QString, QString> triggers_;
    QSet<QString> held_;
    std::vector<std::weak_ptr<Handler>> handlers_;
    std::shared_ptr<PortalKeyWatcher*> self_;
    QDBusServiceWatcher* owner_ = nullptr;
};
