/*
 * Checks the shared ShotsNav object, which carries the wanted page, shot and tool results to the
 * main window and announces changes by signals. A caller fills a field, then the page is set, then
 * parluneOpenMain asks for the window, so whoever answers finds the data in place; an opened shot
 * is the exception and follows the request. The object is shared between tests, so the fixture
 * resets it before each one. The remaining tests cover the setting that decides whether the app
 * opens, and how its window is moved and raised.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QWidget>
#include <QWindow>

#include "core/Log.h"
#include "core/Settings.h"
#include "nav/ShotsNav.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {
class ShotsNavTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ShotsNav::shared().resetForTests();
    }
};

TEST_F(ShotsNavTest, GoSetsThePageThenAsksForTheWindow) {
    ShotsNav& nav = ShotsNav::shared();
    std::optional<Pane> seen;
    int posts = 0;
    // The window's answer: take the page when the request comes, as the main window does.
    QObject::connect(&nav, &ShotsNav::parluneOpenMain, &nav, [&] {
        ++posts;
        seen = nav.pane();
        nav.setPane(std::nullopt);
    });
    ShotsNav::go(Pane::settings);
    // The slot runs inside go(), as everything is on one thread, so the results can be checked at
    // once.
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(seen, Pane::settings);
    EXPECT_FALSE(nav.pane().has_value());
    // The slot captures locals by reference while the navigator lives on: left connected, a later
    // signal would write to variables that are gone.
    QObject::disconnect(&nav, &ShotsNav::parluneOpenMain, &nav, nullptr);
}

TEST_F(ShotsNavTest, OpenOrdersPageNotificationIdentifier) {
    ShotsNav& nav = ShotsNav::shared();
    QStringList order;
    QObject::connect(&nav, &ShotsNav::paneChanged, &nav, [&] { order << QStringLiteral("pane"); });
    QObject::connect(&nav, &ShotsNav::parluneOpenMain, &nav, [&] {
        order << QStringLiteral("post");
        EXPECT_FALSE(nav.openShot().has_value());  // not yet
    });
    QObject::connect(&nav, &ShotsNav::openShotChanged, &nav, [&] { order << QStringLiteral("shot"); });
    const Shot shot = Shot::make();
    ShotsNav::open(shot);
    EXPECT_EQ(order, (QStringList{"pane", "post", "shot"}));
    EXPECT_EQ(nav.pane(), Pane::shots);
    EXPECT_EQ(nav.openShot(), shot.id);

    nav.resetForTests();
    // Cleared after the reset, so that signals sent by the reset itself are not counted.
    order.clear();
    // Without a shot the page and the request still go out, but no shot change is announced.
    ShotsNav::open(std::nullopt);
    EXPECT_EQ(order, (QStringList{"pane", "post"}));
    EXPECT_FALSE(nav.openShot().has_value());
    QObject::disconnect(&nav, nullptr, &nav, nullptr);
}

TEST_F(ShotsNavTest, FollowHonoursToolOpensApp) {
    EXPECT_TRUE(ShotsNav::follow());  // missing
    Settings::shared().set(QStringLiteral("toolOpensApp"), false);
    EXPECT_FALSE(ShotsNav::follow());
    Settings::shared().set(QStringLiteral("toolOpensApp"), true);
    EXPECT_TRUE(ShotsNav::follow());
    Settings::shared().set(QStringLiteral("toolOpensApp"), QStringLiteral("nope"));
    EXPECT_TRUE(ShotsNav::follow());
    // A lenient conversion would turn 0 into false; only a stored boolean may switch this off.
    Settings::shared().set(QStringLiteral("toolOpensApp"), 0);
    EXPECT_TRUE(ShotsNav::follow());  // a number is not a boolean
}

TEST_F(ShotsNavTest, WhereAWindowIsMoved) {
    // Each entry pairs a screen's full area with its visible one: the first loses 30 pixels at the
    // top, the second 44 at the bottom.
    const QList<ShotsNav::Screen> screens = {{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)},
                                             {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 980)}};
    // On the second screen, an 800x600 window centres at x = 1920 + (1280 - 800) / 2 = 2160 and y
    // = (980 - 600) / 2 = 190. A height of 1200 gives y = -220, so the top runs off the screen and
    // the bottom stays visible.
    const QPoint onSecond(2500, 500);
    // Wholly on the first screen: centred on the second one's visible area.
    EXPECT_EQ(ShotsNav::moveTo(QRect(100, 100, 800, 600), screens, onSecond), QPoint(1920 + 640 - 400, 190));
    // Straddling both: stays.
    EXPECT_EQ(ShotsNav::moveTo(QRect(1800, 100, 800, 600), screens, onSecond), std::nullopt);
    // Taller than the visible area: its bottom edge on the visible bottom.
    EXPECT_EQ(ShotsNav::moveTo(QRect(100, 0, 800, 1200), screens, onSecond), QPoint(2160, 980 - 1200));
    // No screen under the mouse: stays.
    EXPECT_EQ(ShotsNav::moveTo(QRect(100, 100, 800, 600), screens, QPoint(-50, -50)), std::nullopt);
}

TEST_F(ShotsNavTest, BringForwardRestoresRaisesAndLogsAfterAQuarterSecond) {
    // Stands in for real time, so the quarter second passes only when the test advances it.
    ManualClock clock;
    ShotsNav::bringForward(nullptr);  // nothing
    QWidget window;
    window.setWindowTitle(QStringLiteral("Parlune"));
    window.setGeometry(10, 20, 300, 200);
    window.showMinimized();
    ShotsNav::bringForward(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    // Flushed before reading, so that a line logged too early would be found.
    SLog::flush();
    EXPECT_FALSE(TestHome::logLines().join('\n').contains(QStringLiteral("bring forward")));
    clock.advance(0.25);
    SLog::flush();
    const QStringList lines = TestHome::logLines();
    ASSERT_FALSE(lines.isEmpty());
    // The frame can include the window manager's decoration and placement, so the expected text is
    // built from the live window and not from the geometry set above.
    const QRect f = window.frameGeometry();
    EXPECT_TRUE(lines.last().endsWith(
        QStringLiteral("bring forward Parlune: visible=true onScreen=") +
        (window.windowHandle()->isExposed() ? "true" : "false") + " frame=" + QString::number(f.x()) + "," +
        QString::number(f.y()) + " " + QString::number(f.width()) + "x" + QString::number(f.height()) +
        " active=" + (QGuiApplication::applicationState() == Qt::ApplicationActive ? "true" : "false")))
        << lines.last().toStdString();
}
}  // namespace

namespace {
TEST_F(ShotsNavTest, ToolResultsWaitInTheirFieldsUntilTaken) {
    ShotsNav& nav = ShotsNav::shared();
    int cruxes = 0;
    QObject::connect(&nav, &ShotsNav::cruxChanged, &nav, [&] { ++cruxes; });
    CruxNotes notes{QStringLiteral("Ship it."), {QStringLiteral("one")}, {}};
    // The producers' pattern: the field, then the page, then the request for the window.
    if (ShotsNav::follow()) {
        nav.setCrux(ShotsNav::Crux{QStringLiteral("long text"), notes});
        ShotsNav::go(Pane::tools);
    }
    ASSERT_TRUE(nav.crux().has_value());
    EXPECT_EQ(nav.crux()->notes, notes);
    // The setter does not compare with the old value; otherwise running a tool twice on the same
    // text would go unnoticed by the page.
    nav.setCrux(ShotsNav::Crux{QStringLiteral("long text"), notes});  // the same again is announced again
    EXPECT_EQ(cruxes, 2);
    nav.setCrux(std::nullopt);  // taken by the page
    EXPECT_FALSE(nav.crux().has_value());

    nav.setTranslate(TranslateRequest{QStringLiteral("Bonjour"), std::nullopt});
    EXPECT_EQ(nav.translate()->text, QStringLiteral("Bonjour"));
    QObject::disconnect(&nav, nullptr, &nav, nullptr);
}
}  // namespace
