#pragma once
// Driving the real program's main window on the desktop rig: started with its widgets on the
// accessibility bus and its main window in front, and clicked where it shows something. Header only.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QRect>

#include "support/Desktop.h"
#include "support/ParluneApp.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"

namespace MainWindowDriver {

// A pointer click at the middle of `frame` (screen coordinates).
inline bool click(const QRect& frame) {
    const QPoint at = frame.center();
    return XDriver::xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// Starts `parlune` and waits until its main window has come forward.
inline ::testing::AssertionResult start(ParluneApp& parlune, Desktop& rig) {
    QProcessEnvironment env;
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    if (!parlune.start(env, true)) return ::testing::AssertionFailure() << ParluneApp::logText().toStdString();
    if (!waitServing([] { return ParluneApp::logText().contains(" bring forward Parlune: "); }, 60))
        return ::testing::AssertionFailure() << "the main window never came forward";
    if (!waitServing([&] { return rig.activePid() == parlune.pid(); }, 30))
        return ::testing::AssertionFailure() << "the main window is not in front";
    return ::testing::AssertionSuccess();
}

}  // namespace MainWindowDriver
