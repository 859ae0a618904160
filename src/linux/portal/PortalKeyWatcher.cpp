/*
 * Turns the desktop's global shortcuts into the single key events that a keyboard would give.
 * bindShortcut() records a chord and queues refresh(); open() then makes a portal session for the
 * whole list if it changed, and bindAll() binds it there. The portal's Activated and Deactivated
 * reach signal(), which tracks the held shortcuts and has press() spell out the chord, event by
 * event, for deliver() to hand to the live handlers. Each rebuild raises generation_, so a late
 * answer about an earlier list is ignored.
 */
#include "linux/portal/PortalKeyWatcher.h"

#include <xkbcommon/xkbcommon.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QTimer>
#include <algorithm>

#include "core/Log.h"
#include "linux/portal/PortalRequest.h"
#include "platform/KeyTable.h"
#include "platform/Keys.h"

namespace {
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
constexpr int answerMs = 10000;  // no dialog on the way: a portal that answers at all answers at once

// One entry of the portal's shortcut lists, a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
}  // namespace

// Has to stand at global scope because it specialises a Qt template, which is why the unnamed
// namespace is closed and opened again around it.
Q_DECLARE_METATYPE(PortalShortcut)

namespace {
// Writes the structure (sa{sv}); the reading operator below must take the fields in the same
// order.
QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcut& shortcut) {
    out.beginStructure();
    out << shortcut.id << shortcut.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcut& shortcut) {
    in.beginStructure();
    in >> shortcut.id >> shortcut.properties;
    in.endStructure();
    return in;
}

// Has to run before a shortcut list goes into a message, since QtDBus can only marshal custom
// types that are registered. The static limits it to one run per process.
void registerTypes() {
    static const bool once = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    (void)once;
}

// The modifier keys of a chord, in the order they go down, with the flag each adds.
struct Modifier {
    quint64 flag;
    quint16 key;
    const char* portalName;
};
constexpr Modifier modifiers[] = {{KeyFlag::Control, Keys::Control, "CTRL"},
                                  {KeyFlag::Option, Keys::Option, "ALT"},
                                  {KeyFlag::Shift, Keys::Shift, "SHIFT"},
                                  {KeyFlag::Command, Keys::Command, "LOGO"}};
}  // namespace

namespace Portal {
// Control and Shift with the space key give CTRL+SHIFT+space, in the order of the table above and
// not of the caller. A chord of modifiers alone, or a key without a symbol, gives an empty string,
// and shortcutList() then states no preferred trigger.
QString trigger(std::optional<quint16> keyCode, quint64 flags) {
    if (!keyCode) return {};
    const std::optional<quint32> keysym = KeyTable::keysym(*keyCode);
    if (!keysym) return {};
    char name[64] = {};
    if (xkb_keysym_get_name(*keysym, name, sizeof name) <= 0) return {};
    QStringList parts;
    for (const Modifier& modifier : modifiers)
        if (flags & modifier.flag) parts << QString::fromLatin1(modifier.portalName);
    parts << QString::fromLatin1(name);
    return parts.join(QLatin1Char('+'));
}
}  // namespace Portal

PortalKeyWatcher::PortalKeyWatcher(QDBusConnection bus, QString token)
    : bus_(std::move(bus)), token_(std::move(token)), self_(std::make_shared<PortalKeyWatcher*>(this)) {
    registerTypes();
    if (!bus_.isConnected()) return;
    for (const QString& name :
         {QStringLiteral("Activated"), QStringLiteral("Deactivated"), QStringLiteral("ShortcutsChanged")})
        bus_.connect(Portal::service, Portal::path, shortcutsInterface, name, this, SLOT(signal(QDBusMessage)));
    // A portal that ended and came back knows nothing of the session: open it again.
    owner_ = new QDBusServiceWatcher(Portal::service, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(owner_, &QDBusServiceWatcher::serviceRegistered, this, &PortalKeyWatcher::portalRestarted);
}

PortalKeyWatcher::~PortalKeyWatcher() {
    // Goes first, so that the weak pointers in binding handles and in pending portal answers
    // expire; those that outlive the watcher then do nothing.
    self_.reset();
    if (!session_.isEmpty())
        bus_.send(QDBusMessage::createMethodCall(Portal::service, session_, QStringLiteral("org.freedesktop.portal.Session"),
                                                 QStringLiteral("Close")));
}

bool PortalKeyWatcher::offered(const QDBusConnection& bus) { return Portal::version(bus, shortcutsInterface) > 0; }

// fail() sets the problem, and a successful bind or a portal restart clears it. A watcher still
// waiting for its first answer therefore counts as available.
bool PortalKeyWatcher::available() { return bus_.isConnected() && problem_.isEmpty(); }

// The list is read through weak pointers, so the returned handle is what keeps the handler alive;
// dropping it ends the watch.
KeyWatch::Handle PortalKeyWatcher::watch(Handler handler) {
    auto shared = std::make_shared<Handler>(std::move(handler));
    handlers_.push_back(shared);
    return shared;
}

// The shortcuts portal reports no mouse clicks, so the handle merely owns the handler and nothing
// calls it.
KeyWatch::Handle PortalKeyWatcher::watchClicks(std::function<void(int)> handler) {
    return std::make_shared<std::function<void(int)>>(std::move(handler));
}

// Worked out from the shortcuts now held, not from the keyboard, so keys outside the bound chords
// do not show. A chord flagged with the right Option lists that key in place of the left one.
KeyboardState PortalKeyWatcher::state() {
    KeyboardState now;
    for (const QString& id : held_) {
        const Binding& binding = bindings_.value(id);
        now.flags |= binding.flags;
        if (binding.keyCode) now.keys.insert(*binding.keyCode);
        for (const Modifier& modifier : modifiers)
            if (binding.flags & modifier.flag)
                now.keys.insert(modifier.flag == KeyFlag::Option && (binding.flags & KeyFlag::RightOption)
                                    ? Keys::RightOption
                                    : modifier.key);
    }
    return now;
}

// Succeeds only for a chord that is already bound here, comparing nothing but its key and Chord
// bits. The handle is a mere token: dropping it changes nothing.
KeyWatch::Handle PortalKeyWatcher::swallow(quint16 keyCode, quint64 flags) {
    for (const Binding& binding : bindings_)
        if (binding.keyCode == keyCode && (binding.flags & KeyFlag::Chord) == (flags & KeyFlag::Chord))
            return std::make_shared<int>(0);
    return nullptr;
}

KeyWatch::Handle PortalKeyWatcher::bindShortcut(const QString& id, const QString& description,
                                                std::optional<quint16> keyCode, quint64 flags) {
    // Binding an id again replaces its entry. Flag bits outside these masks are dropped here, so
    // they cannot make two equal chords look different later.
    bindings_.insert(id, {description, keyCode, flags & (KeyFlag::Chord | KeyFlag::RightOption)});
    refresh();
    std::weak_ptr<PortalKeyWatcher*> weak = self_;
    // The handle's end unbinds, unless the same id was bound again since (a changed chord).
    auto binding = std::make_shared<Binding>(bindings_.value(id));
    // The deleter keeps the copy alive through its capture; the raw pointer only makes the handle
    // non-null and is not deleted by it.
    return std::shared_ptr<void>(binding.get(), [weak, id, binding](void*) {
        auto self = weak.lock();
        if (!self) return;
        PortalKeyWatcher* watcher = *self;
        const auto it = watcher->bindings_.constFind(id);
        // If the id went from Control+Space to Option+Space, the old handle's copy no longer
        // matches and its end leaves the new chord bound.
        if (it == watcher->bindings_.cend() || it->keyCode != binding->keyCode || it->flags != binding->flags) return;
        watcher->bindings_.remove(id);
        watcher->refresh();
    });
}

QString PortalKeyWatcher::triggerOf(const QString& id) const { return triggers_.value(id); }

QVariant PortalKeyWatcher::shortcutList() const {
    QList<PortalShortcut> list;
    for (auto it = bindings_.cbegin(); it != bindings_.cend(); ++it) {
        QVariantMap properties{{QStringLiteral("description"), it->description}};
        const QString wanted = Portal::trigger(it->keyCode, it->flags);
        // This is only a wish: the desktop may choose other keys or none, and readShortcuts()
        // takes what it reports.
        if (!wanted.isEmpty()) properties.insert(QStringLiteral("preferred_trigger"), wanted);
        list.append({it.key(), properties});
    }
    return QVariant::fromValue(list);
}

// Gathers all binds and unbinds made in one turn of the event loop into one open(), as each
// changed list costs a new session.
void PortalKeyWatcher::refresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before open() runs, so a change made from there on queues a refresh of its own.
        refreshQueued_ = false;
        open();
    });
}

void PortalKeyWatcher::portalRestarted() {
    // The old session ended with the portal, so there is nothing to close. With it empty, open()
    // goes on even though the bindings are unchanged.
    session_.clear();
    sentList_.clear();
    problem_.clear();
    held_.clear();
    refresh();
}

void PortalKeyWatcher::open() {
    if (!bus_.isConnected()) return;
    // The flags are listed beside the trigger because the trigger says ALT for either Option key;
    // a change from left to right would otherwise look like the same list.
    QStringList described;
    for (auto it = bindings_.cbegin(); it != bindings_.cend(); ++it)
        described << it.key() + QLatin1Char('=') + Portal::trigger(it->keyCode, it->flags) + QLatin1Char('/') +
                         QString::number(it->flags);
    const QString list = described.join(QLatin1Char(';'));
    // The same list is skipped only while a session exists, so after a failure the next refresh
    // tries it again.
    if (!session_.isEmpty() && list == sentList_) return;
    // A session keeps the list it was made with: a changed list needs a new one, with the same token.
    if (!session_.isEmpty())
        bus_.call(QDBusMessage::createMethodCall(Portal::service, session_, QStringLiteral("org.freedesktop.portal.Session"),
                                                 QStringLiteral("Close")),
                  QDBus::Block, 2000);
    // The Close above was waited for, because the next session is asked for with the same token.
    session_.clear();
    held_.clear();
    sentList_ = list;
    answered_ = false;
    // If the list changes twice quickly, the requests carry, say, 1 and 2; the answer to 1 then
    // finds generation_ at 2 and is dropped.
    const int generation = ++generation_;
    // Without bindings no session is wanted. The generation has already moved on, so a late answer
    // for the former list cannot bring one back.
    if (bindings_.isEmpty()) return;
    Portal::Request::start(
        bus_, shortcutsInterface, QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), token_}, {QStringLiteral("shortcuts"), shortcutList()}}, answerMs,
        [this, generation, guard = std::weak_ptr<PortalKeyWatcher*>(self_)](const Portal::Response& answer) {
            // The guard is tested first, since generation_ is a member and must not be read once
            // the watcher is gone.
            if (guard.expired() || generation != generation_) return;
            if (!answer.ok()) {
                fail(answer.code == 1 ? QStringLiteral("the desktop refused the shortcut")
                                      : QStringLiteral("the desktop's shortcut portal failed (%1)").arg(answer.error));
                return;
            }
            const QString session = Portal::sessionHandle(answer.results);
            if (session.isEmpty()) {
                fail(QStringLiteral("the desktop's shortcut portal gave no session"));
                return;
            }
            // Set before the shortcuts are bound, so signal() already accepts reports for this
            // session while BindShortcuts is pending.
            session_ = session;
            readShortcuts(answer.results.value(QStringLiteral("shortcuts")));
            bindAll(session);
        });
}

void PortalKeyWatcher::bindAll(const QString& session) {
    // Read, not raised: this request belongs to the same list as the open() that led here, and a
    // newer open() cancels both.
    const int generation = generation_;
    Portal::Request::start(
        bus_, shortcutsInterface, QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(session)), shortcutList(), QString()}, {}, answerMs,
        [this, generation, guard = std::weak_ptr<PortalKeyWatcher*>(self_)](const Portal::Response& answer) {
            if (guard.expired() || generation != generation_) return;
            // A desktop that took the list at the session's creation may answer this with nothing new;
            // a refusal here still leaves the keys it gave there.
            if (answer.ok()) readShortcuts(answer.results.value(QStringLiteral("shortcuts")));
            if (!answer.ok() && triggers_.isEmpty()) {
                fail(answer.code == 1 ? QStringLiteral("the desktop refused the shortcut")
                                      : QStringLiteral("the desktop's shortcut portal failed (%1)").arg(answer.error));
                return;
            }
            problem_.clear();
            answered_ = true;
            for (auto it = bindings_.cbegin(); it != bindings_.cend(); ++it) {
                const QString keys = triggers_.value(it.key());
                slog(keys.isEmpty()
                         ? QStringLiteral("keys: the desktop has no key for %1 yet; bind one in its shortcut settings")
                               .arg(it.key())
                         : QStringLiteral("keys: the desktop says %1 is %2").arg(it.key(), keys));
            }
            emit changed();
        });
}

// The list comes either as a raw D-Bus argument or already converted to the registered type. An
// invalid value, such as an answer without the entry, leaves the known triggers alone.
void PortalKeyWatcher::readShortcuts(const QVariant& list) {
    if (!list.isValid()) return;
    QList<PortalShortcut> shortcuts;
    if (list.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument argument = list.value<QDBusArgument>();
        // Checked before extraction, because reading an argument of another shape would not yield
        // valid entries.
        if (argument.currentSignature() != QLatin1String("a(sa{sv})")) return;
        argument >> shortcuts;
    } else if (list.canConvert<QList<PortalShortcut>>()) {
        shortcuts = list.value<QList<PortalShortcut>>();
    }
    // The new list replaces the old one whole, so an id it leaves out then reads as having no key.
    triggers_.clear();
    for (const PortalShortcut& shortcut : shortcuts)
        triggers_.insert(shortcut.id, shortcut.properties.value(QStringLiteral("trigger_description")).toString());
}

void PortalKeyWatcher::fail(const QString& why) {
    problem_ = why;
    answered_ = true;
    // With no session, signal() ignores further reports and the next open() is not stopped by an
    // unchanged list.
    session_.clear();
    slog(QStringLiteral("keys: ") + why + QStringLiteral(", so holding the talk key is off; a key bound to "
                                                         "parlune --talk still works"));
    emit changed();
}

void PortalKeyWatcher::signal(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    // Each of the signals connected here carries the session first, then a shortcut id or, for
    // ShortcutsChanged, the list.
    if (args.size() < 2 || session_.isEmpty()) return;
    if (args.at(0).value<QDBusObjectPath>().path() != session_) return;
    const QString name = message.member();
    if (name == QLatin1String("ShortcutsChanged")) {
        readShortcuts(args.at(1));
        for (auto it = triggers_.cbegin(); it != triggers_.cend(); ++it)
            slog(QStringLiteral("keys: the desktop now says %1 is %2")
                     .arg(it.key(), it.value().isEmpty() ? QStringLiteral("unbound") : it.value()));
        emit changed();
        return;
    }
    const QString id = args.at(1).toString();
    const auto it = bindings_.constFind(id);
    // An id can be unbound while its session still stands, until the queued refresh runs; its
    // reports are dropped here.
    if (it == bindings_.cend()) return;
    // Copied, because a handler run by press() may bind or unbind shortcuts and so invalidate the
    // iterator.
    const Binding binding = *it;
    // Held, the key repeats Activated; the first Deactivated ends it (the portal's timestamps are 0).
    if (name == QLatin1String("Activated")) {
        if (held_.contains(id)) return;
        // Updated before the events go out, as is the removal on release, so a handler that asks
        // state() sees the shortcut's new condition.
        held_.insert(id);
        press(binding, true);
    } else if (name == QLatin1String("Deactivated")) {
        if (!held_.remove(id)) return;
        press(binding, false);
    }
}

void PortalKeyWatcher::press(const Binding& binding, bool down) {
    // The chord's modifiers go down first and up last, each event with the flags held after it, as a
    // keyboard's own events come.
    std::vector<Modifier> held;
    for (const Modifier& modifier : modifiers)
        if (binding.flags & modifier.flag) held.push_back(modifier);
    // Runs along with the events. For Control+Shift+Space, going down gives Control with
    // {Control}, Shift with {Control, Shift}, then Space with both; going up gives Space with
    // both, Shift with {Control}, then Control with none.
    quint64 flags = down ? 0 : binding.flags;
    // The right-hand Alt is its own key, with the device bit beside the Alt flag.
    const bool rightAlt = binding.flags & KeyFlag::RightOption;
    const auto modifierEvent = [&](const Modifier& modifier) {
        const quint64 bits = modifier.flag | (rightAlt && modifier.flag == KeyFlag::Option ? KeyFlag::RightOption : 0);
        flags = down ? flags | bits : flags & ~bits;
        KeyEvent event;
        event.keyCode = rightAlt && modifier.flag == KeyFlag::Option ? Keys::RightOption : modifier.key;
        event.down = down;
        event.flags = flags;
        deliver(event);
    };
    const auto keyEvent = [&] {
        // A chord of modifiers alone has no further key, so its modifier events are all that is
        // sent.
        if (!binding.keyCode) return;
        KeyEvent event;
        event.keyCode = *binding.keyCode;
        event.down = down;
        event.flags = binding.flags;
        deliver(event);
    };
    if (down) {
        for (const Modifier& modifier : held) modifierEvent(modifier);
        keyEvent();
    } else {
        keyEvent();
        for (auto it = held.rbegin(); it != held.rend(); ++it) modifierEvent(*it);
    }
}

void PortalKeyWatcher::deliver(const KeyEvent& event) {
    // A handler may drop its own watch or add another while it runs.
    std::vector<std::shared_ptr<Handler>> live;
    std::erase_if(handlers_, [](const std::weak_ptr<Handler>& h) { return h.expired(); });
    for (const auto& weak : handlers_)
        if (auto handler = weak.lock()) live.push_back(handler);
    // The strong pointers keep each handler alive through the pass: one whose watch is dropped
    // midway still gets this event, and one added midway gets the next event first.
    for (const auto& handler : live) (*handler)(event);
}
