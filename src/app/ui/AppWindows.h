#pragma once
// The windows the controller opens: the main window and the first-run setup window, and the feedback
// outbox that starts with them. Each is built once by its caller and kept. Until the settings and main
// window subsystems are linked in, `PlainWindows` gives a plain frame of each (right title and size).
#include <QWidget>
#include <functional>

class AppWindows {
public:
    virtual ~AppWindows() = default;
    // The main window, 980 × 640, titled "Parlune".
    virtual QWidget* makeMain() = 0;
    // The setup window, 620 × 560, titled "Set up Parlune"; `finish` runs when the user completes it.
    virtual QWidget* makeSetup(std::function<void()> finish) = 0;
    virtual void startFeedback() {}
};

class PlainWindows final : public AppWindows {
public:
    QWidget* makeMain() override;
    QWidget* makeSetup(std::function<void()> finish) override;
};
