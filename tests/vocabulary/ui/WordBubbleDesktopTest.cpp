// The word bubble on a real X server with a window manager: where it lands, that it floats above on
// every desktop, that the application in front keeps the focus and gets the clicks, and that it goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>

#include "core/Settings.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"
#include "support/XWindowState.h"
#include "vocabulary/ui/WordBubble.h"

namespace {

// The application in front: a window over the whole work area that counts the clicks it gets.
class Front : public QWidget {
public:
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

class WordBubbleDesktop : public HomeTest {};

TEST_F(WordBubbleDesktop, FloatsBottomRightAboveEverythingWithoutTakingFocusOrClicks) {
    XWindowState x;
    ASSERT_TRUE(x.display());
    ASSERT_TRUE(waitServing([&] { return x.windowManagerRuns(); })) << "no window manager";
    Settings::shared().set(QStringLiteral("pillMessageStay"), 0.6);  // a 1 s stay

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Front front;
    front.setGeometry(area);
    ASSERT_TRUE(XDriver::activate(front));
    const Window frontWindow = Window(front.winId());

    WordBubble bubble;
    bubble.show({{"lucid", 1, "clear"}});
    QWidget* panel = bubble.panel();
    const Window shown = Window(panel->winId());
    ASSERT_TRUE(waitServing([&] { return x.everywhere(shown) && x.hasState(shown, "_NET_WM_STATE_ABOVE"); }))
        << "the window manager was not asked to keep the bubble sticky and above";
    EXPECT_TRUE(x.refusesInput(shown));
    ASSERT_TRUE(waitServing([&] {
        int rx = 0, ry = 0;
        x.origin(shown, &rx, &ry);
        return rx + panel->width() == area.right() + 1 - 16 && ry + panel->height() == area.bottom() + 1 - 84;
    })) << "the bubble is not 16 from the right and 84 above the bottom of the work area";

    // A click on the bubble, once it has faded in, lands in the window below; the focus never moved.
    ASSERT_TRUE(waitServing([&] { return panel->windowOpacity() >= 1.0; }, 20));
    const QPoint middle = panel->geometry().center();
    ASSERT_TRUE(
        XDriver::xdotool({"mousemove", QString::number(middle.x()), QString::number(middle.y()), "click", "1"}));
    EXPECT_TRUE(waitServing([&] { return front.clicks == 1; }, 20)) << "the click did not pass through";
    EXPECT_EQ(x.active(), frontWindow);

    // A second show replaces the first at once.
    bubble.show({{"terse", 2, ""}, {"lucid", 2, "clear"}});
    QWidget* second = bubble.panel();
    ASSERT_NE(second, panel);
    EXPECT_TRUE(waitServing([&] { return !x.viewable(shown); }, 20));
    const Window secondWindow = Window(second->winId());
    ASSERT_TRUE(waitServing([&] { return x.viewable(secondWindow); }, 20));
    EXPECT_EQ(x.active(), frontWindow);

    // Gone after its stay and fade.
    EXPECT_TRUE(waitServing([&] { return !x.viewable(secondWindow); }, 20));
    EXPECT_EQ(x.active(), frontWindow);
}

}  // namespace
