#pragma once
// The running applications of a Wayland session, where the compositor tells no other program which
// window is active: the application in front is the one whose window the accessibility bus marks
// active, known by its process; its id is its program's name (what a terminal is recognised by), its
// name the one it gives on the bus. No program may activate another's window there, so activation is
// refused, and every caller then works with the window in front.
#include "linux/atspi/AtspiAccessibility.h"
#include "platform/Apps.h"

class AtspiApps final : public Apps {
public:
    std::optional<RunningApp> frontmost() override;
    bool isActive(const RunningApp& app) override;
    bool activate(const RunningApp& app) override;
    bool isFrontWindow(const RunningApp& app) override;
    std::optional<RunningApp> windowTitled(const RunningApp& app, const QString& title) override;

    // The name of the program process `pid` runs ("gnome-terminal-server"), empty when unknown.
    static QString programOf(qint64 pid);

private:
    AtspiAccessibility accessibility_;
};
