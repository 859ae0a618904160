#pragma once
// Typing access on Linux: the accessibility bus says it is enabled (org.a11y.Status IsEnabled on the
// session bus) and the X server has the XTest extension that synthetic keys need. The bus's answer is
// kept until the launcher reports a change of the property or its name changes owner, so the 1.5 s
// refresh asks nothing of an unchanged bus; where changes cannot be followed, every check asks afresh.
#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "platform/TypingAccess.h"

class QDBusServiceWatcher;

class AtspiTypingAccess final : public TypingAccess {
public:
    // `bus` is where the accessibility bus launcher answers: the session bus, or a test's own. Made and
    // asked on the event loop's thread, where the bus's change reports arrive.
    explicit AtspiTypingAccess(QDBusConnection bus = QDBusConnection::sessionBus());
    ~AtspiTypingAccess() override;
    bool allowed() override;
    // Where keys reach other programs some other way than XTest (a Wayland session's remote-control
    // portal), whether they can be sent now stands in for the X server's XTest.
    void setKeysCheck(std::function<bool()> keys) { keys_ = std::move(keys); }

    // IsEnabled of the accessibility bus; false when there is no bus or no answer.
    bool accessibilityEnabled();
    // Whether the X server has XTest; none when no X server can be reached.
    static std::optional<bool> hasXTest();
    // How many times the bus was asked, for the tests of the kept answer.
    int asked() const { return asked_; }

private:
    struct Reading {
        bool enabled = false;
        bool settled = false;  // an answer, or the bus's word that nobody owns the name: worth keeping
    };
    static Reading enabledOn(QDBusConnection bus);

    QDBusConnection bus_;
    std::function<bool()> keys_;
    std::optional<bool> xtest_;          // fixed for the X server's life, so asked once it answered
    std::unique_ptr<QObject> listener_;  // takes the launcher's change reports; none when they cannot be had
    QDBusServiceWatcher* owner_ = nullptr;
    std::optional<bool> enabled_;  // the kept answer, dropped on every change report
    int asked_ = 0;
};
