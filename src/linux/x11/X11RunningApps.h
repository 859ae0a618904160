#pragma once
// The windows the window manager manages (_NET_CLIENT_LIST, in its order) with each one's WM_CLASS and
// the name of its process (_NET_WM_PID, then the process's own name from /proc).
#include "platform/RunningApps.h"

struct _XDisplay;

class X11RunningApps final : public RunningApps {
public:
    X11RunningApps() = default;
    ~X11RunningApps() override;
    QList<AppWindow> windows() override;

    // The kernel's name of process `pid` ("zoom"); empty when it is gone or unreadable.
    static QString processName(qint64 pid);

private:
    bool ready();
    _XDisplay* display_ = nullptr;
    bool tried_ = false;
};
