// The real program on the desktop rig: the notepad left open at the last quit comes back at launch
// without taking the focus, on every desktop, shows the list, and closes on Escape once the user clicks
// into it.
#include <gtest/gtest.h>

#include <QDate>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "support/Desktop.h"
#include "support/ParluneApp.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"
#include "support/XWindowState.h"

namespace {

QString notepadWindow(Desktop& rig) {
    QByteArray out;
    rig.run("xdotool", {"search", "--onlyvisible", "--name", "^To-do list$"}, &out);
    return QString::fromUtf8(out).trimmed().section(QLatin1Char('\n'), 0, 0);
}

TEST(NotepadDesktopTest, ReopensAtLaunchWithoutTheFocusAndClosesOnEscape) {
    TestHome::renew();
    Settings::shared().set("setupDone", true);
    Settings::shared().set("todoPadOpen", true);
    Settings::shared().sync();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QByteArray list =
        QStringLiteral(
            R"([{"id":"A0B1C2D3-E4F5-4A6B-8C7D-9E0F1A2B3C4D","text":"Buy milk","day":"%1","done":false,"created":1},)"
            R"({"id":"B0B1C2D3-E4F5-4A6B-8C7D-9E0F1A2B3C4D","text":"Call Anna","day":"%1","done":true,"doneDay":"%1","created":2}])")
            .arg(today)
            .toUtf8();
    ASSERT_TRUE(Files::writeAtomic(Paths::file(QStringLiteral("todos.json")), list));
    Desktop& rig = *Desktop::current();
    TargetApp* target = rig.target();
    ASSERT_TRUE(target) << rig.error().toStdString();
    ASSERT_TRUE(waitServing([&] { return rig.activate(target->pid()) && rig.activePid() == target->pid(); }, 15));

    ParluneApp parlune;
    ASSERT_TRUE(parlune.start({}, true)) << ParluneApp::logText().toStdString();
    ASSERT_TRUE(ParluneApp::waitForLine(QStringLiteral("today: notepad opened (1 left)"), 30))
        << ParluneApp::logText().toStdString();
    QString window;
    ASSERT_TRUE(waitServing([&] { return !(window = notepadWindow(rig)).isEmpty(); }, 15));
    // Shown in front without taking the keyboard (the main window may come forward at launch; the
    // notepad itself never does).
    QByteArray active;
    rig.run("xdotool", {"getactivewindow"}, &active);
    EXPECT_NE(QString::fromUtf8(active).trimmed(), window);
    // It follows the user to every desktop and floats above the others.
    XWindowState x;
    const Window id = Window(window.toULong());
    EXPECT_TRUE(waitServing([&] { return x.everywhere(id) && x.hasState(id, "_NET_WM_STATE_ABOVE"); }, 10));

    // The main window comes forward at launch; then the user clicks into the notepad.
    ASSERT_TRUE(waitServing([] { return ParluneApp::logText().contains(" bring forward Parlune: "); }, 30));
    ASSERT_TRUE(waitServing(
        [&] {
            XDriver::xdotool({"windowactivate", window});
            QByteArray now;
            rig.run("xdotool", {"getactivewindow"}, &now);
            return QString::fromUtf8(now).trimmed() == window;
        },
        15));
    ASSERT_TRUE(XDriver::xdotool({"key", "Escape"}));
    ASSERT_TRUE(waitServing([&] { return notepadWindow(rig).isEmpty(); }, 15));
    Settings::shared().sync();
    ASSERT_TRUE(waitServing(
        [] {
            Settings::shared().resetForTests();
            return !Settings::shared().boolean("todoPadOpen", true);
        },
        15));
}

TEST(NotepadDesktopTest, UnpinnedStaysOnEveryDesktopAtTheNormalLevel) {
    TestHome::renew();
    Settings::shared().set("setupDone", true);
    Settings::shared().set("todoPadOpen", true);
    Settings::shared().set("todoPadOnTop", false);
    Settings::shared().sync();
    Desktop& rig = *Desktop::current();
    ParluneApp parlune;
    ASSERT_TRUE(parlune.start({}, true)) << ParluneApp::logText().toStdString();
    ASSERT_TRUE(ParluneApp::waitForLine(QStringLiteral("today: notepad opened (0 left)"), 30))
        << ParluneApp::logText().toStdString();
    QString window;
    ASSERT_TRUE(waitServing([&] { return !(window = notepadWindow(rig)).isEmpty(); }, 15));
    XWindowState x;
    const Window id = Window(window.toULong());
    ASSERT_TRUE(waitServing([&] { return x.everywhere(id); }, 10));
    EXPECT_FALSE(x.hasState(id, "_NET_WM_STATE_ABOVE"));
}

}  // namespace
