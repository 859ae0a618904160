#pragma once
// The windows the controller opens, and the feedback outbox that starts with them: the main window
// (built once, kept when closed, with the main menu bar) and the first-run setup window. Its own
// interface, so the controller's tests can count what was opened.
#include <QObject>
#include <QWidget>
#include <functional>

#include "settings/ui/SetupWindow.h"

class AppWindows {
public:
    virtual ~AppWindows() = default;
    // The main window, 980 × 640, titled "Parlune"; the caller owns it.
    virtual QWidget* makeMain() = 0;
    // Builds the setup window once and brings it forward; finishing it sets `setupDone` and closes it.
    virtual void showSetup() = 0;
    virtual QWidget* setupWindow() const = 0;
    virtual void startFeedback() = 0;
    // The setup pages' requests for microphone and typing access.
    std::function<void()> askMic, askAX;
};

// The real ones: MainWindow, SetupWindow and the feedback outbox.
class DesktopWindows final : public AppWindows {
public:
    DesktopWindows();
    QWidget* makeMain() override;
    void showSetup() override;
    QWidget* setupWindow() const override;
    void startFeedback() override;

private:
    // The setup goes with the controller that opened it, as the main window does.
    SetupWindow setup_;
};
