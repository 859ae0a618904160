#pragma once
// The windows on the desktop, front to back, as the window manager lists them, for picking one with
// the mouse. Frames are in the X root window's coordinates and include the window manager's frame.
#include <QList>
#include <QRect>
#include <QtGlobal>
#include <optional>

struct ScreenWindow {
    QRect frame;
    qint64 pid = 0;               // 0 when the window does not say
    bool ordinary = true;         // a normal or dialog window (not a dock, menu, tooltip, desktop, …)
    bool hidden = false;          // minimised or otherwise not shown
    std::optional<long> desktop;  // none when the window does not say; -1 on every desktop
};

class ScreenWindows {
public:
    virtual ~ScreenWindows() = default;
    // Front to back; none when the list cannot be read.
    virtual std::optional<QList<ScreenWindow>> windows() = 0;
    // The desktop shown now; none when the window manager does not say.
    virtual std::optional<long> currentDesktop() = 0;

    // The service in use (EWMH on X11 unless a test installed another).
    static ScreenWindows& shared();
    // Installs `windows` (not owned); nullptr goes back to the X11 service.
    static void setShared(ScreenWindows* windows);
};
