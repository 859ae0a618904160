#pragma once
// Typing access on Linux: the accessibility bus says it is enabled (org.a11y.Status IsEnabled on the
// session bus) and the X server has the XTest extension that synthetic keys need.
#include <QDBusConnection>
#include <optional>

#include "platform/TypingAccess.h"

class AtspiTypingAccess final : public TypingAccess {
public:
    // `bus` is where the accessibility bus launcher answers: the session bus, or a test's own.
    explicit AtspiTypingAccess(QDBusConnection bus = QDBusConnection::sessionBus());
    bool allowed() override;

    // IsEnabled of the accessibility bus; false when there is no bus or no answer.
    bool accessibilityEnabled();
    // Whether the X server has XTest; none when no X server can be reached.
    static std::optional<bool> hasXTest();

private:
    static bool enabledOn(QDBusConnection bus);

    QDBusConnection bus_;
    std::optional<bool> xtest_;  // fixed for the X server's life, so asked once it answered
};
