#pragma once
// The window list through EWMH: _NET_CLIENT_LIST_STACKING (reversed, so the top comes first), each
// window's type, state, desktop, process and place with its _NET_FRAME_EXTENTS.
#include "platform/ScreenWindows.h"

struct _XDisplay;

class X11ScreenWindows final : public ScreenWindows {
public:
    X11ScreenWindows() = default;
    ~X11ScreenWindows() override;
    std::optional<QList<ScreenWindow>> windows() override;
    std::optional<long> currentDesktop() override;

private:
    bool ready();
    _XDisplay* display_ = nullptr;
    bool tried_ = false;
};
