/*
 * Drives the key watcher with real key events, made by xdotool or by the program's own sender, and
 * checks what it reports. The fixture's watch appends each event to one list, and the tests wait
 * until an entry matches, then use its index to read it or to start a later search. The list is
 * not cleared within a test, so a second press of the same key has to be told from the first by a
 * later start index or by its repeat flag. Swallowed and refused chords are covered too, as is a
 * watch that has been dropped.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <vector>

#include "platform/Keys.h"
#include "linux/x11/X11KeySender.h"
#include "linux/x11/X11KeyWatcher.h"
#include "support/KeyBox.h"
#include "support/TestHome.h"
#include "support/XDriver.h"

// X11 last: its macros (Bool, Status) break Qt headers included after it.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "support/WaitFor.h"
using XDriver::xdotool;

namespace {

class KeyWatcherTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_TRUE(watcher().available());
        handle_ = watcher().watch([this](const KeyEvent& event) { events_.push_back(event); });
    }
    // Held keys live in the X server and outlast the test. They are released here so that a test
    // which stopped at a failed assertion leaves no modifier down for the next one.
    void TearDown() override { xdotool({"keyup", "shift", "super", "ctrl", "alt", "space"}); }
    static X11KeyWatcher& watcher() { return X11KeyWatcher::instance(); }

    void showBox() {
        box_.resize(400, 200);
        ASSERT_TRUE(XDriver::activate(box_));
        box_.setFocus();
    }
    // Index of the first event at or after `from` matching `match`, or -1 once 60 s have passed.
    int waitForEvent(const std::function<bool(const KeyEvent&)>& match, size_t from = 0) {
        // An int so that -1 can stand for no match. Callers must check for it before they index
        // events_ with the result.
        int found = -1;
        // Each try scans again from `from`, since new events are appended between tries. The scan
        // stops at the first match, so later matches do not move the index.
        waitServing([&] {
            for (size_t i = from; i < events_.size() && found < 0; ++i)
                if (match(events_[i])) found = int(i);
            return found >= 0;
        });
        return found;
    }
    static std::function<bool(const KeyEvent&)> key(quint16 code, bool down) {
        return [=](const KeyEvent& e) { return e.keyCode == code && e.down == down; };
    }

    std::vector<KeyEvent> events_;
    // Declared after events_ and so destroyed before it: the watch's callback writes to events_
    // and must end first.
    KeyWatch::Handle handle_;
    KeyBox box_;
};

TEST_F(KeyWatcherTest, ReportsKeysOfOtherProgramsWithTheirModifiers) {
    ASSERT_TRUE(xdotool({"keydown", "shift+super"}));
    const int command = waitForEvent(key(Keys::Command, true));
    ASSERT_GE(command, 0);
    const int shift = waitForEvent(key(Keys::Shift, true));
    ASSERT_GE(shift, 0);
    // The order of the two presses is left open, and the later one must carry both flags. With
    // Command at 0 and Shift at 1, events_[1] is read. The reference holds only until events_
    // grows, so it is used before events are served again.
    const KeyEvent& last = events_[std::max(command, shift)];
    EXPECT_EQ(last.flags, KeyFlag::Shift | KeyFlag::Command);
    EXPECT_TRUE(last.modifier());
    EXPECT_FALSE(last.ours);

    const KeyboardState held = watcher().state();
    EXPECT_EQ(held.flags, KeyFlag::Shift | KeyFlag::Command);
    EXPECT_TRUE(held.keys.contains(Keys::Shift));

    ASSERT_TRUE(xdotool({"keyup", "shift+super"}));
    const int up = waitForEvent(key(Keys::Command, false));
    ASSERT_GE(up, 0);
    // A release is reported with the flags that remain after it, without the flag of the released
    // key.
    EXPECT_EQ(events_[up].flags & KeyFlag::Command, 0u);
    EXPECT_TRUE(waitServing([] { return X11KeyWatcher::instance().state().flags == 0; }));
}

TEST_F(KeyWatcherTest, ReportsOrdinaryKeysWithTheirText) {
    ASSERT_TRUE(xdotool({"key", "ctrl+k"}));
    const int k = waitForEvent(key(Keys::K, true));
    ASSERT_GE(k, 0);
    // The text is the key's letter even with Control held, not the control character that Ctrl+K
    // stands for.
    EXPECT_EQ(events_[k].text, QStringLiteral("k"));
    EXPECT_EQ(events_[k].flags, KeyFlag::Control);
    EXPECT_FALSE(events_[k].modifier());
    ASSERT_GE(waitForEvent(key(Keys::K, false), k), 0);
}

TEST_F(KeyWatcherTest, TellsOurOwnKeysFromOtherPrograms) {
    // The tag given here comes back in the reported event. A send without one, and a key from
    // another program, both report 0.
    ASSERT_TRUE(X11KeySender::instance().send(Keys::J, KeyFlag::Control, 4242));
    const int ours = waitForEvent(key(Keys::J, true));
    ASSERT_GE(ours, 0);
    EXPECT_TRUE(events_[ours].ours);
    EXPECT_EQ(events_[ours].tag, 4242u);
    EXPECT_EQ(events_[ours].flags, KeyFlag::Control);
    const int control = waitForEvent(key(Keys::Control, true));
    ASSERT_GE(control, 0);
    EXPECT_TRUE(events_[control].ours);
    // Our Control does not count as held by the user.
    EXPECT_EQ(events_[control].flags, KeyFlag::Control);
    ASSERT_GE(waitForEvent(key(Keys::Control, false), control), 0);

    ASSERT_TRUE(X11KeySender::instance().send(Keys::J));
    // Starts past the tagged press, which would otherwise be found again.
    const int untagged = waitForEvent(key(Keys::J, true), ours + 1);
    ASSERT_GE(untagged, 0);
    EXPECT_TRUE(events_[untagged].ours);
    EXPECT_EQ(events_[untagged].tag, 0u);

    // The size is the index the next event will get, so the search below cannot find either of our
    // own presses of J.
    const size_t before = events_.size();
    ASSERT_TRUE(xdotool({"key", "j"}));
    const int theirs = waitForEvent(key(Keys::J, true), before);
    ASSERT_GE(theirs, 0);
    EXPECT_FALSE(events_[theirs].ours);
    EXPECT_EQ(events_[theirs].tag, 0u);
}

TEST_F(KeyWatcherTest, HeldKeyRepeatsAsRepeatedPresses) {
    ASSERT_TRUE(xdotool({"keydown", "space"}));
    const int first = waitForEvent(key(Keys::Space, true));
    ASSERT_GE(first, 0);
    EXPECT_FALSE(events_[first].repeat);
    // Another press of a key already down is what auto-repeat looks like.
    ASSERT_TRUE(xdotool({"keydown", "space"}));
    // The first press has repeat false, so it cannot match even though the search starts at 0.
    const int again = waitForEvent([](const KeyEvent& e) { return e.keyCode == Keys::Space && e.repeat; });
    ASSERT_GE(again, 0);
    ASSERT_TRUE(xdotool({"keyup", "space"}));
    const int up = waitForEvent(key(Keys::Space, false));
    ASSERT_GE(up, 0);
    EXPECT_FALSE(events_[up].repeat);
}

TEST_F(KeyWatcherTest, SwallowedChordReachesNoApplicationButIsStillReported) {
    showBox();
    // The chord is held for as long as this handle lives.
    KeyWatch::Handle grab = watcher().swallow(Keys::Space, KeyFlag::Control | KeyFlag::Option);
    ASSERT_TRUE(grab);
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+space"}));
    ASSERT_GE(waitForEvent(key(Keys::Space, false)), 0);
    // With Caps Lock on the chord is still taken.
    ASSERT_TRUE(xdotool({"key", "Caps_Lock", "ctrl+alt+space", "Caps_Lock"}));
    // The same key without the chord's modifiers still types.
    ASSERT_TRUE(xdotool({"type", "a b"}));
    // The typed text comes after both chords, so once it has arrived a chord that leaked through
    // would already have been counted.
    EXPECT_TRUE(waitServing([&] { return box_.toPlainText() == QStringLiteral("a b"); }))
        << box_.toPlainText().toStdString();
    // Space was pressed three times by now: in two chords and once in the typed text.
    EXPECT_EQ(box_.presses.count(Qt::Key_Space), 1) << "only the plain space reached the box";

    grab.reset();
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+space"}));
    EXPECT_TRUE(waitServing([&] { return box_.presses.count(Qt::Key_Space) == 2; }));
}

TEST_F(KeyWatcherTest, AChordAnotherProgramHoldsIsRefused) {
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    // X lets one client grab a given key and modifier combination on a window. This grab, made
    // over a second connection, stands for the other program's.
    XGrabKey(other, XKeysymToKeycode(other, XK_F5), ControlMask, DefaultRootWindow(other), False, GrabModeAsync,
             GrabModeAsync);
    // Xlib buffers requests. Without the sync the grab could reach the server after the watcher's
    // own, which would then succeed.
    XSync(other, False);
    EXPECT_FALSE(watcher().swallow(Keys::F5, KeyFlag::Control));
    EXPECT_TRUE(TestHome::logLines().join('\n').contains(QStringLiteral("another program holds it")));
    // Other modifiers on the same key are free.
    EXPECT_TRUE(watcher().swallow(Keys::F5, KeyFlag::Shift));
    XCloseDisplay(other);
}

TEST_F(KeyWatcherTest, DroppedWatchHearsNothingMore) {
    std::vector<KeyEvent> second;
    KeyWatch::Handle extra = watcher().watch([&](const KeyEvent& e) { second.push_back(e); });
    ASSERT_TRUE(xdotool({"key", "q"}));
    ASSERT_GE(waitForEvent(key(Keys::Q, false)), 0);
    EXPECT_FALSE(second.empty());
    // Dropped before the list is cleared, so that anything found in it at the end was heard after
    // the drop.
    extra.reset();
    second.clear();
    const size_t before = events_.size();
    ASSERT_TRUE(xdotool({"key", "w"}));
    // The fixture's own watch has seen the whole key press by now, so an empty `second` means not
    // heard rather than not yet.
    ASSERT_GE(waitForEvent(key(Keys::W, false), before), 0);
    EXPECT_TRUE(second.empty());
}

}  // namespace
