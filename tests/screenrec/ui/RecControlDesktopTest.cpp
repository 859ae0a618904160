// The control panel on a real X display with a tray to dock into: while the program's windows step
// aside for a recording, the tray icon stays, and the panel's Stop still ends the recording.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QSystemTrayIcon>

#include "core/Settings.h"
#include "core/Workers.h"
#include "screenrec/RecordingStore.h"
#include "screenrec/ScreenRecorder.h"
#include "screenrec/ui/RecControl.h"
#include "support/ScriptedScreenCapture.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

// Last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace {

// A tray as panels have one: the owner of the tray selection, announced to the clients on the screen.
class TrayOwner {
public:
    TrayOwner() : x_(XOpenDisplay(nullptr)) {
        if (!x_) return;
        const Window root = DefaultRootWindow(x_);
        window_ = XCreateSimpleWindow(x_, root, 0, 0, 1, 1, 0, 0, 0);
        const Atom tray = XInternAtom(x_, "_NET_SYSTEM_TRAY_S0", False);
        XSetSelectionOwner(x_, tray, window_, CurrentTime);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = root;
        event.xclient.message_type = XInternAtom(x_, "MANAGER", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = long(tray);
        event.xclient.data.l[2] = long(window_);
        XSendEvent(x_, root, False, StructureNotifyMask, &event);
        XFlush(x_);
    }
    ~TrayOwner() {
        if (!x_) return;
        XDestroyWindow(x_, window_);
        XCloseDisplay(x_);
    }

private:
    Display* x_;
    Window window_ = 0;
};

QWidget* trayWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QSystemTrayIconSys")) return w;
    return nullptr;
}

using RecControlDesktop = HomeTest;

TEST_F(RecControlDesktop, TheTrayIconStaysWhileWindowsStepAsideAndThePanelsStopWorks) {
    TrayOwner owner;
    ASSERT_TRUE(waitServing([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10));
    QPixmap picture(22, 22);
    picture.fill(Qt::darkGreen);
    QSystemTrayIcon icon{QIcon(picture)};
    icon.show();
    ASSERT_TRUE(waitServing([] { return trayWidget() && trayWidget()->isVisible(); }, 10));

    Settings::shared().set(QStringLiteral("screenRecVoice"), false);
    ScriptedScreenCapture screen;
    screen.listed.displays = {{1, QRect(0, 0, 1280, 800)}};
    ScreenRecorder recorder;
    RecControl panel(recorder);
    QWidget mine;
    mine.resize(200, 100);
    mine.show();
    recorder.start(RecTarget::of(screen.listed.displays[0]), 0);
    ASSERT_TRUE(recorder.isActive());
    EXPECT_FALSE(mine.isVisible());
    EXPECT_TRUE(trayWidget() && trayWidget()->isVisible());
    EXPECT_TRUE(panel.isVisible());

    QPushButton* stop = nullptr;
    for (QPushButton* b : panel.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Stop")) stop = b;
    ASSERT_TRUE(stop);
    stop->click();
    EXPECT_FALSE(recorder.isActive());
    Workers::waitForDone();
    EXPECT_TRUE(waitServing([&] { return mine.isVisible(); }, 5));
    EXPECT_TRUE(trayWidget() && trayWidget()->isVisible());
    Workers::waitForDone();
    RecordingStore::resetForTests();
}

}  // namespace
