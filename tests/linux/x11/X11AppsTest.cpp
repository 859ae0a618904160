// The application in front and bringing one back, through the window manager on the desktop rig.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "linux/x11/X11Apps.h"
#include "support/Desktop.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"

namespace {

// The tests expect the rig's target program to be in front when SetUp ends, and read it with
// frontmost() before they activate anything else.
class X11AppsTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // Must hold before the next line follows the pointer.
        ASSERT_NE(Desktop::current(), nullptr);
        target_ = Desktop::current()->target();
        ASSERT_NE(target_, nullptr) << Desktop::current()->error().toStdString();
    }
    TargetApp* target_ = nullptr;
    X11Apps apps_;
};

TEST_F(X11AppsTest, TheFrontmostApplicationIsTheActiveWindowsProcessAndClass) {
    const std::optional<RunningApp> front = apps_.frontmost();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, target_->pid());
    EXPECT_NE(front->window, 0u);
    EXPECT_FALSE(front->id.isEmpty());
    EXPECT_EQ(front->name, front->id);
    EXPECT_FALSE(Apps::isTerminal(*front));
    EXPECT_TRUE(apps_.isActive(*front));
    EXPECT_FALSE(apps_.describe(0x7fffffff));  // no such window
}

TEST_F(X11AppsTest, ActivateBringsTheApplicationBack) {
    const std::optional<RunningApp> target = apps_.frontmost();
    ASSERT_TRUE(target);
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 15000));
    // Qt can see its window as active before the window manager's record says so. Without this
    // wait, the checks after activate() could pass on the old state.
    ASSERT_TRUE(Desktop::waitFor([&] { return !apps_.isActive(*target); }));

    ASSERT_TRUE(apps_.activate(*target));
    EXPECT_TRUE(Desktop::waitFor([&] { return apps_.isActive(*target); }));
    // The target's own report is checked as well as the window manager's.
    EXPECT_TRUE(target_->waitFor([](const TargetState& s) { return s.active; }));

    // A window that is gone is replaced by another window of the same process.
    RunningApp stale = *target;
    // Only the window is changed. The process id still names the target, so activate() has to find
    // its window through that.
    stale.window = 1;
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 15000));
    ASSERT_TRUE(apps_.activate(stale));
    EXPECT_TRUE(Desktop::waitFor([&] { return apps_.isActive(*target); }));
    // A default RunningApp names no application to bring back, so the call must report failure.
    EXPECT_FALSE(apps_.activate(RunningApp{}));
}

// Needs no desktop, as the answer depends only on the fields of RunningApp. Containing the word is
// not enough: "Gnome-terminal" is a terminal and "Terminal-notes" is not.
TEST(AppsTerminalTest, TerminalsAreKnownByEitherPartOfTheirClass) {
    struct Case {
        const char* id;
        bool terminal;
    };
    const Case cases[] = {{"XTerm", true},
                          {"Gnome-terminal", true},
                          {"org.gnome.Console", true},
                          {"konsole", true},
                          {"kitty", true},
                          {"Alacritty", true},
                          {"Xfce4-terminal", true},
                          {"firefox", false},
                          {"Terminal-notes", false},
                          {"", false}};
    for (const Case& c : cases) {
        RunningApp app;
        app.id = QString::fromLatin1(c.id);
        EXPECT_EQ(Apps::isTerminal(app), c.terminal) << c.id;
    }
    // The id is not a known terminal, so the name alone has to decide.
    RunningApp byName;
    byName.id = QStringLiteral("Unknown");
    byName.name = QStringLiteral("urxvt");
    EXPECT_TRUE(Apps::isTerminal(byName));
}

}  // namespace
