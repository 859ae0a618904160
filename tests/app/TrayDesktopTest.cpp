// The real program on the desktop rig: a tap of the talk key opens the tool tray over the application
// in front, and a tray letter picks a tool that the controller carries out.
#include <gtest/gtest.h>

#include "core/Settings.h"
#include "support/AudioRig.h"
#include "support/Desktop.h"
#include "support/ParluneApp.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"

namespace {

TEST(TrayDesktopTest, ATapOfTheTalkKeyOpensTheTrayAndALetterPicksATool) {
    TestHome::renew();
    Settings::shared().set("setupDone", true);
    Settings::shared().sync();
    Desktop& rig = *Desktop::current();
    // A tap opens the tray only once the microphone started: the rig's virtual one.
    ASSERT_TRUE(rig.audio()) << rig.error().toStdString();
    ParluneApp parlune;
    ASSERT_TRUE(parlune.start({}, true)) << ParluneApp::logText().toStdString();
    ASSERT_TRUE(ParluneApp::waitForLine(QStringLiteral("input monitoring (letters): allowed"), 30));
    // The main window comes forward at launch; then another program takes the front.
    ASSERT_TRUE(waitServing([&] { return rig.activePid() == parlune.pid(); }, 30));
    ASSERT_TRUE(waitServing([] { return ParluneApp::logText().contains(" bring forward Parlune: "); }, 30));
    TargetApp* target = rig.target();
    ASSERT_TRUE(target) << rig.error().toStdString();
    ASSERT_TRUE(waitServing([&] { return rig.activate(target->pid()) && rig.activePid() == target->pid(); }, 15));

    ASSERT_TRUE(XDriver::xdotool({"key", "shift+super"}));
    ASSERT_TRUE(waitServing([] { return ParluneApp::logText().contains(" tool tray opened"); }, 30))
        << ParluneApp::logText().toStdString();
    // The tray never takes the focus from the application in front.
    EXPECT_EQ(rig.activePid(), target->pid()) << [&] {
        QByteArray out;
        rig.run("xdotool", {"getactivewindow", "getwindowname"}, &out);
        return out.toStdString();
    }();

    ASSERT_TRUE(XDriver::xdotool({"key", "c"}));
    ASSERT_TRUE(ParluneApp::waitForLine(QStringLiteral("pill letter 8: picked"), 15))
        << ParluneApp::logText().toStdString();
    ASSERT_TRUE(ParluneApp::waitForLine(QStringLiteral("tool tray: crux"), 15));
    // The letter went to the tray, not into the box.
    EXPECT_FALSE(target->state().box.contains(QLatin1Char('c')));
}

TEST(TrayDesktopTest, AClickOnTheCornerPillOpensTheTray) {
    TestHome::renew();
    Settings::shared().set("setupDone", true);
    Settings::shared().sync();
    ParluneApp parlune;
    ASSERT_TRUE(parlune.start({}, true)) << ParluneApp::logText().toStdString();
    ASSERT_TRUE(ParluneApp::waitForLine(QStringLiteral("launch: Parlune started"), 30));
    // The rig's screen is 1280 × 800 with no panels: the resting pill's middle is 24 + 28 px in from the
    // right and 2 + 20 px up. The pointer comes over it first, which grows it (and its cut shape).
    ASSERT_TRUE(XDriver::xdotool(
        {"mousemove", "1100", "700", "sleep", "0.3", "mousemove", "1228", "778", "sleep", "0.5", "click", "1"}));
    ASSERT_TRUE(waitServing([] { return ParluneApp::logText().contains(" tool tray opened"); }, 30))
        << ParluneApp::logText().toStdString();
}

}  // namespace
