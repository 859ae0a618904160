/*
 * Sends real key presses to an X server with xdotool and checks which hot keys and tapped chords
 * fire. The first fixture follows keys through GlobalShortcut, the second also through
 * RightCommand and KeyWatch. Events can arrive after xdotool returns, so a test sends a marker key
 * and serves events until it is seen, then checks a count. This matters most where nothing should
 * fire: without the marker such a check could pass before the keys had arrived.
 */
#include <gtest/gtest.h>

#include "core/Settings.h"
#include "pill/RightCommand.h"
#include "pill/ToolKeys.h"
#include "platform/KeyWatch.h"
#include "platform/Keys.h"
#include "linux/x11/X11Display.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"
#include "hotkeys/GlobalShortcut.h"
using XDriver::xdotool;

// X11 last: its macros break Qt headers included after it.
#include <X11/Xlib.h>

namespace {

constexpr quint32 ctrlAlt = GlobalShortcut::Mod::control | GlobalShortcut::Mod::option;

class ShortcutDesktopTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        RightCommand::resetForTests();
        // F12 marks the end of what a test sent: once its hot key fired, every earlier key has arrived.
        GlobalShortcut::registerKey(199, Keys::F12, 0, [this] { ++marks_; });
    }
    void TearDown() override {
        // Lets go of whatever a test that ended early left down, since held keys stay held on the
        // server for the next test.
        xdotool({"keyup", "ctrl", "alt", "super", "shift", "p"});
        // The callbacks refer to the fixture or to a test's locals, so they must be gone before
        // the next test serves events.
        for (quint32 id : {101u, 102u, 103u, 199u}) GlobalShortcut::unregister(id);
        RightCommand::resetForTests();
    }
    void settle() {
        const int before = marks_;
        ASSERT_TRUE(xdotool({"key", "F12"}));
        // Compares with the count from before the press, so marks of earlier calls do not end the
        // wait.
        ASSERT_TRUE(waitServing([&] { return marks_ > before; }));
    }
    int marks_ = 0;
};

TEST_F(ShortcutDesktopTest, ACombinationFiresOncePerPressHeldOrNotAndNothingAfterUnregistering) {
    int fired = 0;
    GlobalShortcut::registerKey(102, Keys::P, ctrlAlt, [&] { ++fired; });
    ASSERT_TRUE(GlobalShortcut::live(102));
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+p"}));
    settle();
    EXPECT_EQ(fired, 1);
    // Held for a second: the server's auto-repeat sends the key again and again.
    ASSERT_TRUE(xdotool({"keydown", "ctrl+alt+p", "sleep", "1", "keyup", "p", "keyup", "ctrl+alt"}));
    settle();
    EXPECT_EQ(fired, 2);
    GlobalShortcut::unregister(102);
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+p"}));
    settle();
    EXPECT_EQ(fired, 2);
}

TEST_F(ShortcutDesktopTest, ACombinationAnotherClientHoldsIsRefusedWithTheXError) {
    // A connection of its own makes this a second client; X refuses a grab of the same keys only
    // to another client.
    XDisplayPtr other = X11Display::open();
    ASSERT_TRUE(other);
    const int code = XKeysymToKeycode(other, XStringToKeysym("t"));
    // Control and Mod1 (Alt) on the rig's keymap.
    XGrabKey(other, code, ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    // XGrabKey only queues its request. XSync waits until the server has handled it, so the grab
    // is in place before registerKey asks for the same keys.
    XSync(other, False);
    int fired = 0;
    GlobalShortcut::registerKey(103, Keys::T, ctrlAlt, [&] { ++fired; });
    EXPECT_FALSE(GlobalShortcut::live(103));
    // 10 is the X error BadAccess.
    EXPECT_TRUE(
        TestHome::logLines().contains(QStringLiteral("shortcut 103 not registered (10); another app may own it")));
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+t"}));
    settle();
    EXPECT_EQ(fired, 0);
    XCloseDisplay(other);
}

TEST_F(ShortcutDesktopTest, ToolKeysRegisteredFromSettingsFireTheirTool) {
    Settings::shared().set(QStringLiteral("toolKey.proofread"), QStringLiteral("custom|786432|35|P"));
    QStringList fired;
    ToolKeys::registerAll([&](const QString& id) { fired << id; });
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+p"}));
    settle();
    EXPECT_EQ(fired, QStringList{"proofread"});
}

class TapDesktopTest : public ShortcutDesktopTest {
protected:
    void SetUp() override {
        ShortcutDesktopTest::SetUp();
        Settings::shared().set(QStringLiteral("toolKey.proofread"), QStringLiteral("tap|786432"));
        Settings::shared().set(QStringLiteral("toolKey.crux"), QStringLiteral("twice|524288"));
        RightCommand::shared().set({}, [this](const QString& id) { fired_ << id; });
        // F12 goes through GlobalShortcut and tells nothing about the watcher, so F11 is the
        // marker on this second path.
        watch_ = KeyWatch::shared().watch([this](const KeyEvent& e) {
            if (e.down && e.keyCode == Keys::F11) ++seen_;
        });
        ASSERT_TRUE(KeyWatch::shared().available());
    }
    // Every key sent so far has reached the watcher.
    void arrived() {
        const int before = seen_;
        ASSERT_TRUE(xdotool({"key", "F11"}));
        ASSERT_TRUE(waitServing([&] { return seen_ > before; }));
    }
    QStringList fired_;
    KeyWatch::Handle watch_;
    int seen_ = 0;
};

TEST_F(TapDesktopTest, AChordTappedQuicklyFiresAndHeldTooLongDoesNot) {
    ASSERT_TRUE(xdotool({"keydown", "ctrl", "keydown", "alt", "sleep", "0.1", "keyup", "alt", "keyup", "ctrl"}));
    ASSERT_TRUE(waitServing([&] { return !fired_.isEmpty(); }));
    EXPECT_EQ(fired_, QStringList{"proofread"});
    // Held for 0.7 s instead of 0.1 s, the chord is past its limit and the count stays at 1.
    ASSERT_TRUE(xdotool({"keydown", "ctrl", "keydown", "alt", "sleep", "0.7", "keyup", "alt", "keyup", "ctrl"}));
    arrived();
    EXPECT_EQ(fired_.size(), 1);
}

TEST_F(TapDesktopTest, ADoubleTapFiresOnceAndSoDoThreeTaps) {
    ASSERT_TRUE(xdotool({"key", "alt", "sleep", "0.1", "key", "alt"}));
    ASSERT_TRUE(waitServing([&] { return !fired_.isEmpty(); }));
    EXPECT_EQ(fired_, QStringList{"crux"});
    // The second's pause keeps these taps apart from the first pair. Taps one and two fire and the
    // third does not pair with the second, so the count goes from 1 to 2.
    ASSERT_TRUE(xdotool({"sleep", "1", "key", "alt", "sleep", "0.1", "key", "alt", "sleep", "0.1", "key", "alt"}));
    arrived();
    EXPECT_EQ(fired_.size(), 2);
}

}  // namespace
