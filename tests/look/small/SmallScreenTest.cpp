// The window and the setup on a screen smaller than their least size: the tests' screen here is 640 × 400,
// a 1280 × 800 laptop's at a scale factor of 2.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "settings/ui/SetupView.h"
#include "settings/ui/SetupWindow.h"
#include "support/OffscreenScreen.h"
#include "support/TestHome.h"
#include "window/ui/MainView.h"
#include "window/ui/MainWindow.h"

namespace {

const bool smallScreen = OffscreenScreen::use("small");

using SmallScreenTest = HomeTest;

// The window takes what the screen has and the view, at its own least size, scrolls inside it.
TEST_F(SmallScreenTest, TheWindowFitsTheScreenAndItsViewScrolls) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(640, 400));
    MainWindow window;
    EXPECT_LE(window.minimumSizeHint().width(), area.width());
    EXPECT_LE(window.minimumSizeHint().height(), area.height());
    EXPECT_LE(window.width(), area.width());
    EXPECT_LE(window.height(), area.height());
    window.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(window.geometry())) << window.x() << "," << window.y() << " " << window.width() << "x"
                                                  << window.height();
    EXPECT_GE(window.view()->height(), window.view()->minimumSize().height());
    EXPECT_GE(window.view()->width(), window.view()->minimumSize().width());
    auto* scroll = qobject_cast<QScrollArea*>(window.centralWidget());
    ASSERT_TRUE(scroll);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
}

// The setup's fixed size is the screen's where that is smaller; its pages keep their designed size.
TEST_F(SmallScreenTest, TheSetupFitsTheScreenAndItsPagesScroll) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    SetupWindow setup;
    setup.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(setup.window()->geometry()))
        << setup.window()->width() << "x" << setup.window()->height();
    EXPECT_EQ(setup.view()->size(), QSize(SetupWindow::windowWidth, SetupWindow::windowHeight));
}

}  // namespace
