#pragma once
// The accessibility service on AT-SPI 2, spoken over the accessibility bus by the accessibility thread
// alone (no library that dispatches the bus on a main loop, no event listener). The focused element
// is found by walking an application's shown objects level by level (its active window first) for the
// one whose state says focused, within a budget of objects; this process itself is never asked (a call
// to ourselves would wait out the time-out).
#include <QString>
#include <optional>

#include "platform/Accessibility.h"
#include "linux/atspi/AtspiBus.h"

class AtspiAccessibility final : public Accessibility {
public:
    bool trusted() override;
    AxFocus focused(qint64 pid) override;
    bool hasFocusedWindow(qint64 pid) override;
    AxRef systemFocused() override;
    AxRef activeWindow(qint64 pid) override;
    void setTimeout(double seconds) override;
    void post(std::function<void()> work, double seconds) override;
    void stop() override;
    double timeout() const override;

    // The application with an active window: its process, its name on the bus and the window's title.
    // How the program in front is known where the window system tells no other program (Wayland).
    struct ActiveApp {
        qint64 pid = 0;
        QString name;
        QString title;
    };
    std::optional<ActiveApp> activeApplication();
};
