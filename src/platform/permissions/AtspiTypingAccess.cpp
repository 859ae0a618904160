#include "platform/permissions/AtspiTypingAccess.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include "platform/Accessibility.h"
#include "platform/x11/X11Display.h"

// X11 last: its macros break Qt headers included after it.
#include <X11/Xlib.h>

namespace {
constexpr int busTimeoutMs = 500;  // a healthy bus answers in well under a millisecond
}

AtspiTypingAccess::AtspiTypingAccess(QDBusConnection bus) : bus_(std::move(bus)) {}

bool AtspiTypingAccess::allowed() {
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
    // Asked on the accessibility thread with every other accessibility question, within its time-out.
    return Accessibility::shared().ask<bool>([bus = bus_] { return enabledOn(bus); }).value_or(false);
}

bool AtspiTypingAccess::enabledOn(QDBusConnection bus) {
    QDBusMessage get =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = bus.call(get, QDBus::Block, busTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    return value.metaType() == QMetaType::fromType<bool>() && value.toBool();
}
