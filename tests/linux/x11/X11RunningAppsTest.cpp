// The windows of the desktop with their classes and processes, through the window manager on the rig.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

#include "linux/x11/X11RunningApps.h"
#include "support/CallAppWindow.h"
#include "support/Desktop.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"

namespace {

using X11RunningAppsTest = HomeTest;

// The two test windows are opened one after the other, so their places in the list show its order.
TEST_F(X11RunningAppsTest, WindowsComeInTheWindowManagersOrderWithTheirClassAndProcess) {
    ASSERT_NE(Desktop::current(), nullptr);
    TargetApp* target = Desktop::current()->target();
    ASSERT_NE(target, nullptr) << Desktop::current()->error().toStdString();
    CallAppWindow slack, zoom;
    ASSERT_TRUE(slack.open("slack", "Slack"));
    ASSERT_TRUE(zoom.open("zoom", "zoom"));
    X11RunningApps apps;
    QList<AppWindow> rows;
    // A new window is listed only once the window manager has taken it in, so the list is read
    // again until it has at least three rows: the target, slack and zoom.
    ASSERT_TRUE(Desktop::waitFor([&] {
        rows = apps.windows();
        return rows.size() >= 3;
    }));
    // Captures rows by reference and so searches the latest list, also in the wait for the closed
    // window below.
    auto indexOf = [&](const QString& instance) {
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].instance == instance) return i;
        return -1;
    };
    const int first = indexOf("slack"), second = indexOf("zoom");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_LT(first, second) << "the older window first";
    EXPECT_EQ(rows[first].klass, "Slack");

    // Shows that the loop met the target at all. Without it, the checks inside could be skipped
    // unnoticed.
    bool sawTarget = false;
    for (const AppWindow& row : rows)
        if (row.pid == target->pid()) {
            sawTarget = true;
            // The kernel keeps 15 characters of a process's name.
            EXPECT_EQ(row.process, X11RunningApps::processName(target->pid()));
            EXPECT_FALSE(row.process.isEmpty());
        }
    EXPECT_TRUE(sawTarget);

    zoom.close();
    EXPECT_TRUE(Desktop::waitFor([&] {
        // Must be refreshed on each try, or indexOf would go on finding the closed window in the
        // old list.
        rows = apps.windows();
        return indexOf("zoom") < 0;
    })) << "a closed window leaves the list";
    EXPECT_TRUE(X11RunningApps::processName(0).isEmpty());
    EXPECT_TRUE(X11RunningApps::processName(0x7ffffff0).isEmpty()) << "no such process";
}

}  // namespace
