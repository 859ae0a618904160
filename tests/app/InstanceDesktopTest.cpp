// The real program on the desktop rig: one instance, the windows it opens at launch, and the Quit
// command of its menu bar.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>

#include "core/Settings.h"
#include "platform/Accessibility.h"
#include "support/Desktop.h"
#include "support/ParluneApp.h"
#include "support/ShownNames.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

// Holds the helpers that ask the X server about windows through xdotool and xprop. Both tools' ids
// are turned into plain decimal strings, so an id from windows() can be looked up directly in the
// list from stacking(). Windows appear and change places asynchronously, so the tests wrap most of
// these queries in waitServing instead of asking once.
class InstanceDesktopTest : public HomeTest {
protected:
    // Needs a current desktop: the pointer is dereferenced as it stands.
    Desktop& rig() { return *Desktop::current(); }
    // The windows of the window manager's stacking list whose title is exactly `title`, bottom first.
    QStringList windows(const QString& title) {
        QByteArray out;
        // The name is a regular expression, so the anchors matter: without them a search for
        // "Parlune" would also match "Set up Parlune". xdotool exits non-zero when nothing
        // matches, which becomes an empty list here, not an error.
        if (rig().run("xdotool", {"search", "--name", "^" + title + "$"}, &out) != 0) return {};
        QStringList ids;
        for (const QByteArray& line : out.split('\n'))
            if (!line.trimmed().isEmpty()) ids << QString::number(line.trimmed().toULongLong());
        return ids;
    }
    // Window ids as the window manager stacks them, bottom first.
    QStringList stacking() {
        QByteArray out;
        // xprop prints the ids in hex after a '#', separated by commas. An entry of 0x1400003
        // comes out as "20971523", the decimal form windows() returns. If the property is absent
        // there is no '#', the section is empty and so is the list.
        rig().run("xprop", {"-root", "-notype", "_NET_CLIENT_LIST_STACKING"}, &out);
        QStringList ids;
        const QString text = QString::fromLatin1(out).section('#', 1);
        for (const QString& part : text.split(',', Qt::SkipEmptyParts))
            ids << QString::number(part.trimmed().toULongLong(nullptr, 16));
        return ids;
    }
    QString activeTitle() {
        QByteArray out;
        // The two xdotool commands are chained: the first picks the active window and the second
        // prints that window's name. The exit status is not looked at, so a query that prints
        // nothing gives an empty title, which matches none of the expected ones.
        rig().run("xdotool", {"getactivewindow", "getwindowname"}, &out);
        return QString::fromUtf8(out).trimmed();
    }
};

TEST_F(InstanceDesktopTest, SecondLaunchRaisesTheFirstAndEndsWithZero) {
    Settings::shared().set("setupDone", true);
    // The program is a separate process and reads the settings from disk, so they must be written
    // out before it starts.
    Settings::shared().sync();
    ParluneApp first;
    ASSERT_TRUE(first.start({}, true)) << ParluneApp::logText().toStdString();
    // The first instance must have reached the front before the target takes it away. Otherwise
    // its own late arrival there could pass for the raise that the second launch should cause.
    ASSERT_TRUE(waitServing([&] { return rig().activePid() == first.pid(); }, 30));

    TargetApp* target = rig().target();  // another program takes the front
    ASSERT_TRUE(target) << rig().error().toStdString();
    // The activation is asked for again on each poll, and counts only once the desktop reports the
    // target's process as the active one.
    ASSERT_TRUE(waitServing([&] { return rig().activate(target->pid()) && rig().activePid() == target->pid(); }, 15));

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Started as a bare process because it is expected to end by itself: it hands over to the
    // running instance and exits with 0.
    second.start(ParluneApp::binary(), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitServing([&] { return rig().activePid() == first.pid(); }, 15)) << "the first one came forward";
    EXPECT_EQ(activeTitle(), "Parlune");
    // A launch that becomes the running instance logs this line, so a count of one means the
    // second process left before that point.
    EXPECT_EQ(ParluneApp::logText().count(" launch: Parlune started\n"), 1) << "the second never started";
}

TEST_F(InstanceDesktopTest, FirstRunShowsSetupAboveTheMainWindow) {
    // Nothing sets setupDone in this test, which is what makes the launch a first run.
    ParluneApp parlune;
    ASSERT_TRUE(parlune.start({}, true)) << ParluneApp::logText().toStdString();
    ASSERT_TRUE(waitServing([&] { return !windows("Set up Parlune").isEmpty() && !windows("Parlune").isEmpty(); }, 30));
    ASSERT_TRUE(waitServing([&] { return activeTitle() == "Set up Parlune"; }, 15)) << activeTitle().toStdString();
    // Each window raises itself once more a moment after it opens, so the order settles after that.
    qsizetype setup = -1, main = -1;
    // The outcome is stored, not asserted at once, so that the checks below can tell a window
    // missing from the stack (-1) from two windows in the wrong order.
    const bool above = waitServing(
        [&] {
            const QStringList stack = stacking();
            // The window manager's list holds managed windows only; a title may also name unmapped helpers.
            const auto place = [&stack](const QStringList& ids) {
                // Takes the first id that is in the stack and gives its index. As the stack runs
                // from the bottom up, main at 0 and setup at 1 means setup is above.
                for (const QString& id : ids)
                    if (stack.contains(id)) return stack.indexOf(id);
                // The cast keeps both return statements of the lambda at the same type, which its
                // deduced return type requires.
                return qsizetype(-1);
            };
            setup = place(windows("Set up Parlune"));
            main = place(windows("Parlune"));
            return setup >= 0 && main >= 0 && setup > main;
        },
        15);
    ASSERT_GE(setup, 0);
    ASSERT_GE(main, 0);
    EXPECT_TRUE(above) << "the setup window is above the main window: " << setup << " vs " << main;
}

TEST_F(InstanceDesktopTest, AfterSetupOnlyTheMainWindowOpens) {
    Settings::shared().set("setupDone", true);
    Settings::shared().sync();
    ParluneApp parlune;
    ASSERT_TRUE(parlune.start({}, true)) << ParluneApp::logText().toStdString();
    ASSERT_TRUE(waitServing([&] { return activeTitle() == "Parlune"; }, 30)) << activeTitle().toStdString();
    // Looked at only after the main window is active, so the launch has had time to open its
    // windows.
    EXPECT_TRUE(windows("Set up Parlune").isEmpty());
}

TEST_F(InstanceDesktopTest, QuitFromTheMenuBarEndsInOrder) {
    Settings::shared().set("setupDone", true);
    Settings::shared().sync();
    ParluneApp parlune;
    ASSERT_TRUE(parlune.start({}, true)) << ParluneApp::logText().toStdString();
    ASSERT_TRUE(waitServing([&] { return rig().activePid() == parlune.pid(); }, 30));
    // The key press goes to whichever window has the focus, hence the wait for the program to be
    // active first. Modifiers that happen to be held are released for the press.
    ASSERT_EQ(rig().run("xdotool", {"key", "--clearmodifiers", "ctrl+q"}), 0);
    EXPECT_EQ(parlune.waitForExit(30), 0);
    EXPECT_TRUE(ParluneApp::logged("quit: bye")) << ParluneApp::logText().toStdString();
}

// A PDF named on the command line opens on the Sign page; one named to a later launch opens there too.
TEST_F(InstanceDesktopTest, APdfOnTheCommandLineOpensOnTheSignPage) {
    Settings::shared().set("setupDone", true);
    Settings::shared().sync();
    Accessibility::shared().setTimeout(5.0);
    const auto pdf = [](const QString& name) {
        const QString path = QDir(TestHome::root()).filePath(name);
        QPdfWriter writer(path);
        // Declared after the writer and so destroyed before it: painting ends first, then the
        // writer closes, and the PDF is complete by the time the path is returned.
        QPainter painter(&writer);
        painter.drawText(QPointF(200, 200), QStringLiteral("Sign here"));
        return path;
    };
    const QString lease = pdf("lease.pdf");
    const QString invoice = pdf("invoice.pdf");
    const auto opened = [](qint64 pid, const QString& name) {
        return waitServing(
            [&] {
                // The list must hold this text as a whole entry, starting with the file's name, so
                // a page still showing the other PDF does not count.
                return ShownNames::names(pid).contains(
                    name + QStringLiteral(" · click where your signature, initials, name or date go"));
            },
            30);
    };
    QProcessEnvironment env;
    // Makes Qt expose its accessibility tree even when no assistive technology is detected. The
    // test reads the page's texts from outside the process, and needs that tree.
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    ParluneApp parlune;
    ASSERT_TRUE(parlune.start(env, true, {lease})) << ParluneApp::logText().toStdString();
    ASSERT_TRUE(waitServing([&] { return rig().activePid() == parlune.pid(); }, 30));
    EXPECT_TRUE(opened(parlune.pid(), "lease.pdf")) << ShownNames::names(parlune.pid()).join(" | ").toStdString();

    QProcess later;
    later.setProcessChannelMode(QProcess::ForwardedChannels);
    later.start(ParluneApp::binary(), {invoice});
    ASSERT_TRUE(later.waitForFinished(30000));
    EXPECT_EQ(later.exitCode(), 0);
    // The names are read from the first process, not from the later one, which has already ended:
    // the path must have travelled to the running instance.
    EXPECT_TRUE(opened(parlune.pid(), "invoice.pdf")) << ShownNames::names(parlune.pid()).join(" | ").toStdString();
}

}  // namespace
