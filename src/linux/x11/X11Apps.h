#pragma once
// Running applications through the window manager's EWMH properties: the active window
// (_NET_ACTIVE_WINDOW), its process (_NET_WM_PID) and class (WM_CLASS), and activation by a
// _NET_ACTIVE_WINDOW request.
#include "platform/Apps.h"

struct _XDisplay;

class X11Apps final : public Apps {
public:
    X11Apps() = default;
    ~X11Apps() override;
    std::optional<RunningApp> frontmost() override;
    bool isActive(const RunningApp& app) override;
    bool activate(const RunningApp& app) override;
    bool isFrontWindow(const RunningApp& app) override;
    std::optional<RunningApp> windowTitled(const RunningApp& app, const QString& title) override;

    // The application behind a top-level window, or none when the window is gone.
    std::optional<RunningApp> describe(quint64 window);
    // A window's title (_NET_WM_NAME, else WM_NAME); empty when it has none.
    QString title(quint64 window);

private:
    bool ready();
    quint64 activeWindow();
    // `app`'s window when it is still managed, else another managed window of its process; 0 for none.
    quint64 windowOf(const RunningApp& app);

    _XDisplay* display_ = nullptr;
    bool tried_ = false;
};
