// The status panel on a real X server with a window manager: where it lands, how the window manager
// is asked to keep it, that it takes no focus, and what is really on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <QThread>

#include "input/ui/HUD.h"
#include "look/Theme.h"
#include "support/Shots.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XWindowState.h"

namespace {
// This test needs no session bus. Without an address, Qt's first look for the accessibility bus makes
// libdbus start a bus of its own for the X display (and wait on it): give it one that fails at once.
// Set before main(), so before the QApplication exists.
const bool noSessionBus = [] {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/parlune-no-bus");
    return true;
}();

using Xlib = XWindowState;

class HUDDesktop : public HomeTest {};

TEST_F(HUDDesktop, ThePanelFloatsOnEveryDesktopAboveTheOthersWithoutTakingFocus) {
    Xlib x;
    ASSERT_TRUE(x.display());
    // The window manager must have taken the screen before the first window maps.
    ASSERT_TRUE(waitServing([&] {
        return !x.property(DefaultRootWindow(x.display()), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
    })) << "no window manager";
    HUD hud;
    hud.show(QStringLiteral("Listening"), Theme::ring());
    const Window panel = Window(hud.panel()->winId());
    ASSERT_TRUE(waitServing([&] { return x.everywhere(panel) && x.hasState(panel, "_NET_WM_STATE_ABOVE"); }))
        << "the window manager was not asked to keep the panel sticky and above";
    // It is never made the active window, and tells the window manager it takes no input.
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_NE(x.active(), panel);
    EXPECT_EQ(QGuiApplication::focusWindow(), nullptr);
    XWMHints* hints = XGetWMHints(x.display(), panel);
    ASSERT_TRUE(hints);
    EXPECT_TRUE((hints->flags & InputHint) && !hints->input);
    XFree(hints);

    // Where it really is: bottom right of the screen, 16 in and 28 up.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(waitServing([&] {
        Window child;
        int rx = 0, ry = 0;
        XTranslateCoordinates(x.display(), panel, DefaultRootWindow(x.display()), 0, 0, &rx, &ry, &child);
        return rx + hud.panel()->width() == screen.right() + 1 - 16 && ry + 44 == screen.bottom() + 1 - 28;
    })) << "the panel is not in the bottom-right corner";

    // What is on the screen there: the panel's own drawing, with the bars in the ring colour.
    const QRect frame = hud.panel()->geometry();
    QImage onScreen;
    ASSERT_TRUE(waitServing([&] {
        onScreen = QGuiApplication::primaryScreen()
                       ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                       .toImage();
        return Shots::count(onScreen, Theme::ring(), 30) > 20;
    })) << "the panel is not drawn on the screen";
    onScreen.save(QStringLiteral(PARLUNE_BINARY_DIR "/shots/hud/xvfb-listening.png"));
    const QImage badge =
        QGuiApplication::primaryScreen()
            ->grabWindow(0, hud.badge()->x(), hud.badge()->y(), hud.badge()->width(), hud.badge()->height())
            .toImage();
    badge.save(QStringLiteral(PARLUNE_BINARY_DIR "/shots/hud/xvfb-badge.png"));

    hud.hide(0);
    ASSERT_TRUE(waitServing([&] { return !hud.panel()->isVisible(); }));
    XWindowAttributes attributes;
    XGetWindowAttributes(x.display(), panel, &attributes);
    EXPECT_NE(attributes.map_state, IsViewable);

    // Shown again, it is kept sticky and above again.
    hud.show(QStringLiteral("Fixed text copied"), Theme::ring());
    EXPECT_TRUE(waitServing([&] {
        XGetWindowAttributes(x.display(), panel, &attributes);
        return attributes.map_state == IsViewable && x.everywhere(panel) && x.hasState(panel, "_NET_WM_STATE_ABOVE");
    }));
}
}  // namespace
