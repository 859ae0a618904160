/*
 * Checks how the key watcher and the key sender behave without a usable X11 session: requests are
 * refused, nothing is reported as held or sent, and repeated calls leave a single log line.
 */
#include <gtest/gtest.h>

#include "platform/Keys.h"
#include "linux/x11/X11KeySender.h"
#include "linux/x11/X11KeyWatcher.h"
#include "support/TestHome.h"

namespace {

// Under Wayland (or with no X server) the key services say so once and do nothing else.
class NoDisplayTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        qputenv("WAYLAND_DISPLAY", "wayland-0");
    }
};

TEST_F(NoDisplayTest, WatcherLogsOnceAndReportsNothing) {
    X11KeyWatcher& watcher = X11KeyWatcher::instance();
    EXPECT_FALSE(watcher.available());
    int heard = 0;
    KeyWatch::Handle handle = watcher.watch([&](const KeyEvent&) { ++heard; });
    // A watch still gives a valid handle, so callers need no special case, while a chord that
    // cannot be taken gives an empty one.
    EXPECT_TRUE(handle);
    EXPECT_FALSE(watcher.swallow(Keys::Space, KeyFlag::Control));
    EXPECT_EQ(watcher.state().flags, 0u);
    EXPECT_TRUE(watcher.state().keys.isEmpty());
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(TestHome::logLines().filter(QStringLiteral("no X11 session")).size(), 1);
}

TEST_F(NoDisplayTest, SenderRefusesWithOneLogLine) {
    // With DISPLAY unset, Xlib has no default server to connect to.
    qunsetenv("DISPLAY");
    X11KeySender& sender = X11KeySender::instance();
    EXPECT_FALSE(sender.send(Keys::V, KeyFlag::Control));
    EXPECT_FALSE(sender.key(Keys::Shift, true));
    EXPECT_TRUE(sender.sent().isEmpty());
    // Two refused calls, one line.
    EXPECT_EQ(TestHome::logLines().filter(QStringLiteral("no X11 display")).size(), 1);
}

}  // namespace
