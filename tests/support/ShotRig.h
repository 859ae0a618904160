#pragma once
// What the screenshot tests on the desktop rig share: where another program's window is, and a drag
// of the left button from one point to another as a user's hand would make it (through xdotool).
#include <QPoint>
#include <QRect>
#include <QString>

#include "platform/ScreenWindows.h"
#include "support/XDriver.h"

namespace ShotRig {
// The frame of the shown ordinary window of process `pid`, root coordinates; empty when there is none.
inline QRect windowOf(qint64 pid) {
    if (const auto windows = ScreenWindows::shared().windows())
        for (const ScreenWindow& w : *windows)
            if (w.pid == pid && w.ordinary && !w.hidden) return w.frame;
    return {};
}

inline bool drag(QPoint from, QPoint to) {
    const auto n = [](int v) { return QString::number(v); };
    const QPoint middle = (from + to) / 2;
    return XDriver::xdotool({"sleep",       "0.2",         "mousemove", n(from.x()), n(from.y()), "sleep",
                             "0.1",         "mousedown",   "1",         "sleep",     "0.1",       "mousemove",
                             n(middle.x()), n(middle.y()), "sleep",     "0.1",       "mousemove", n(to.x()),
                             n(to.y()),     "sleep",       "0.1",       "mouseup",   "1"});
}
}  // namespace ShotRig
