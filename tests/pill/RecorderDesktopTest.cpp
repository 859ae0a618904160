#include <gtest/gtest.h>

#include "core/Settings.h"
#include "input/Hotkey.h"
#include "pill/RightCommand.h"
#include "pill/ToolKeyRecording.h"
#include "pill/ToolKeys.h"
#include "platform/KeyWatch.h"
#include "linux/x11/X11Display.h"
#include "settings/TalkKeyRecording.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"
#include "hotkeys/GlobalShortcut.h"
using XDriver::xdotool;

// X11 last: its macros break Qt headers included after it.
#include <X11/Xlib.h>

namespace {

class RecorderDesktopTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        RightCommand::resetForTests();
        ASSERT_TRUE(KeyWatch::shared().available());
    }
    void TearDown() override {
        xdotool({"keyup", "ctrl", "alt", "super", "shift", "t"});
        for (qsizetype i = 0; i < ToolKeys::all().size(); ++i) GlobalShortcut::unregister(ToolKeys::firstHotKey + i);
        RightCommand::resetForTests();
        Hotkey::setPaused(false);
    }
    static QString setting(const QString& key) { return Settings::shared().string(key); }
};

TEST_F(RecorderDesktopTest, AChordRecordedFromTheKeyboardFiresOnceRecordingEnds) {
    QStringList fired;
    ToolKeys::registerAll([&](const QString& id) { fired << id; });
    ToolKeyRecording r(QStringLiteral("proofread"));
    r.start();
    ASSERT_TRUE(xdotool({"keydown", "ctrl", "keydown", "alt", "sleep", "0.1", "keyup", "alt", "keyup", "ctrl"}));
    ASSERT_TRUE(waitServing([&] { return !r.recording(); }));
    EXPECT_EQ(setting(QStringLiteral("toolKey.proofread")), QStringLiteral("tap|786432"));
    EXPECT_TRUE(fired.isEmpty());  // recording it ran nothing
    // As the controller does on the announcement; the watchers come back a moment later.
    ToolKeys::registerAll([&](const QString& id) { fired << id; });
    ASSERT_TRUE(waitServing([] { return !RightCommand::shared().paused; }, 5));
    ASSERT_TRUE(xdotool({"keydown", "ctrl", "keydown", "alt", "sleep", "0.1", "keyup", "alt", "keyup", "ctrl"}));
    ASSERT_TRUE(waitServing([&] { return !fired.isEmpty(); }));
    EXPECT_EQ(fired, QStringList{"proofread"});
}

TEST_F(RecorderDesktopTest, ATalkKeyAnotherClientHasGrabbedIsRefused) {
    XDisplayPtr other = X11Display::open();
    ASSERT_TRUE(other);
    const int code = XKeysymToKeycode(other, XStringToKeysym("t"));
    XGrabKey(other, code, ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    TalkKeyRecording r;
    r.start();
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+t"}));
    ASSERT_TRUE(waitServing([&] { return r.warning().has_value(); }));
    EXPECT_EQ(r.warning(), TalkKeyRecording::takenRefused);
    EXPECT_TRUE(r.recording());
    EXPECT_FALSE(Settings::shared().contains(QStringLiteral("hotkey")));
    XCloseDisplay(other);
    // Once nobody holds it, the same chord is taken.
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+t"}));
    ASSERT_TRUE(waitServing([&] { return !r.recording(); }));
    EXPECT_EQ(setting(QStringLiteral("hotkey")), QStringLiteral("custom|786432|17|T"));
}

}  // namespace
