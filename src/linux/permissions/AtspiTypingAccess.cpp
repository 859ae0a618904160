#include "linux/permissions/AtspiTypingAccess.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QVariant>
#include <functional>

#include "platform/Accessibility.h"
#include "linux/x11/X11Display.h"

namespace {

const QString launcher = QStringLiteral("org.a11y.Bus");
const QString launcherPath = QStringLiteral("/org/a11y/bus");
const QString status = QStringLiteral("org.a11y.Status");

// Takes the launcher's PropertiesChanged reports on the thread it was made on.
class StatusListener final : public QObject {
    Q_OBJECT
public:
    explicit StatusListener(std::function<void()> changed) : changed_(std::move(changed)) {}

public slots:
    void propertiesChanged(const QString& interface, const QVariantMap&, const QStringList&) {
        if (interface == status) changed_();
    }

private:
    std::function<void()> changed_;
};

}  // namespace
#include "AtspiTypingAccess.moc"

// X11 last: its macros break Qt headers included after it.
#include <X11/Xlib.h>

namespace {
constexpr int busTimeoutMs = 500;  // a healthy bus answers in well under a millisecond
}  // namespace

AtspiTypingAccess::AtspiTypingAccess(QDBusConnection bus) : bus_(std::move(bus)) {
    if (!bus_.isConnected()) return;
    auto listener = std::make_unique<StatusListener>([this] { enabled_.reset(); });
    // A launcher that starts, ends or is replaced takes its answer with it.
    owner_ = new QDBusServiceWatcher(launcher, bus_, QDBusServiceWatcher::WatchForOwnerChange, listener.get());
    QObject::connect(owner_, &QDBusServiceWatcher::serviceOwnerChanged, listener.get(), [this] { enabled_.reset(); });
    if (bus_.connect(launcher, launcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("PropertiesChanged"), QStringLiteral("sa{sv}as"), listener.get(),
                     SLOT(propertiesChanged(QString, QVariantMap, QStringList))))
        listener_ = std::move(listener);
}

AtspiTypingAccess::~AtspiTypingAccess() = default;

bool AtspiTypingAccess::allowed() {
    if (keys_) return keys_() && accessibilityEnabled();
    if (!xtest_) xtest_ = hasXTest();
    return xtest_.value_or(false) && accessibilityEnabled();
}

std::optional<bool> AtspiTypingAccess::hasXTest() {
    XDisplayPtr display = X11Display::open();
    if (!display) return std::nullopt;
    int opcode = 0, event = 0, error = 0;
    const bool found = XQueryExtension(display, "XTEST", &opcode, &event, &error) != 0;
    XCloseDisplay(display);
    return found;
}

bool AtspiTypingAccess::accessibilityEnabled() {
    if (!bus_.isConnected()) return false;
    if (enabled_) return *enabled_;
    ++asked_;
    // Asked on the accessibility thread with every other accessibility question, within its time-out.
    const std::optional<Reading> reading =
        Accessibility::shared().ask<Reading>([bus = bus_] { return enabledOn(bus); });
    if (!reading) return false;
    // Kept only while the reports that would drop it can arrive.
    if (reading->settled && listener_) enabled_ = reading->enabled;
    return reading->enabled;
}

AtspiTypingAccess::Reading AtspiTypingAccess::enabledOn(QDBusConnection bus) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        launcher, launcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << status << QStringLiteral("IsEnabled");
    const QDBusMessage reply = bus.call(get, QDBus::Block, busTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Nobody owning the name stays so until the owner watch says otherwise; a slow or failing bus
        // is asked again next time.
        const bool nobody = QDBusError(reply).type() == QDBusError::ServiceUnknown ||
                            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
        return {false, nobody};
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    return {value.metaType() == QMetaType::fromType<bool>() && value.toBool(), true};
}
