/*
 * Checks the arithmetic behind picking a part of the screen, using only numbers and no real
 * display. Points start in root coordinates, move to a space whose origin is the primary screen's
 * corner, and end as device pixels of one screen's picture. Drags, labels and window picking are
 * checked along the way, mostly at the values where an answer flips.
 */
#include <gtest/gtest.h>

#include "screenshots/ShotGeometry.h"

namespace {

using namespace ShotGeometry;

TEST(ShotGeometry, TopLeftSpaceIsMeasuredFromThePrimaryScreen) {
    // Primary screen at (1280, 0) in root coordinates, a secondary one left of it.
    const QPointF primary(1280, 0);
    // Only the primary screen's corner is subtracted: 1530 - 1280 = 250. Anything left of that
    // screen gets a negative x, as 100 - 1280 = -1180 does below.
    EXPECT_EQ(toTopLeft(QPointF(1530, 120), primary), QPointF(250, 120));
    EXPECT_EQ(toTopLeft(QRectF(100, 50, 20, 10), primary), QRectF(-1180, 50, 20, 10));
    EXPECT_EQ(toGlobal(QRectF(-1180, 50, 20, 10), primary), QRectF(100, 50, 20, 10));
    EXPECT_EQ(readout(toTopLeft(QPointF(1530.9, 120.7), primary)), "250\n120");
    // Fractions are cut towards zero, so -10.5 reads -10; rounding down would give -11.
    EXPECT_EQ(readout(QPointF(-10.5, -3.2)), "-10\n-3");
}

TEST(ShotGeometry, ADragSpansTheSameRectangleEitherWayAndMustBeFourByFour) {
    EXPECT_EQ(spanned(QPointF(100, 200), QPointF(300, 300)), QRectF(100, 200, 200, 100));
    EXPECT_EQ(spanned(QPointF(300, 300), QPointF(100, 200)), QRectF(100, 200, 200, 100));
    // The limit is inclusive and holds for both sides: 4 by 4 passes, while 3 by 40 fails despite
    // its length.
    EXPECT_TRUE(isPick(spanned(QPointF(0, 0), QPointF(4, 4))));
    EXPECT_FALSE(isPick(spanned(QPointF(0, 0), QPointF(3, 40))));
    EXPECT_FALSE(isPick(spanned(QPointF(0, 0), QPointF(40, 3))));
    EXPECT_FALSE(isPick(spanned(QPointF(5, 5), QPointF(5, 5))));
}

TEST(ShotGeometry, TheSizeLabelHangsBelowTheCornerButStaysOnScreen) {
    EXPECT_EQ(sizeLabel(QSizeF(640.7, 480)), "640 × 480");
    const QSizeF text(60, 14);
    const QRectF below = labelBox(QRectF(100, 100, 200, 100), text, 800);
    // This works out to x 230, y 206, 68 by 18. The box is the text plus 8 across and 4 down, its
    // top is 6 below the selection's bottom at 200, and its right edge at 298 is 2 inside the
    // selection's.
    EXPECT_EQ(below, QRectF(300 - 60 - 10, 210 + 14 - 18 - 0, 68, 18).translated(0, 0));
    // Near the bottom edge: its bottom sits 4 above the edge.
    const QRectF low = labelBox(QRectF(100, 700, 200, 98), text, 800);
    // The selection ends at 798, so 6 below it the box would run from 804 to 822, past the screen
    // height of 800.
    EXPECT_DOUBLE_EQ(low.bottom(), 796);
}

TEST(ShotGeometry, WindowModePicksTheFrontmostOrdinaryWindowUnderThePoint) {
    const qint64 own = 4242;
    // The defaults describe a window that qualifies: another process, ordinary, visible, on
    // desktop 0. Each case then changes only the property it is about.
    auto window = [](QRect frame, qint64 pid = 1, bool ordinary = true, bool hidden = false,
                     std::optional<long> desktop = 0) {
        return ScreenWindow{frame, pid, ordinary, hidden, desktop};
    };
    const QPointF primary(0, 0);
    struct Case {
        const char* name;
        QList<ScreenWindow> windows;
        std::optional<QRectF> picked;
    };
    // Contains the probed point (100, 100), so placed second it shows that the search goes on past
    // a rejected front window instead of giving up.
    const QRect big(0, 0, 500, 400);
    const QList<Case> cases = {
        {"front one wins", {window(QRect(50, 50, 100, 100)), window(big)}, QRectF(50, 50, 100, 100)},
        {"40 wide is too narrow", {window(QRect(50, 50, 40, 200)), window(big)}, QRectF(big)},
        {"41 × 31 qualifies", {window(QRect(90, 90, 41, 31)), window(big)}, QRectF(90, 90, 41, 31)},
        {"our own windows are skipped", {window(QRect(50, 50, 100, 100), own), window(big)}, QRectF(big)},
        {"no pid is not ours", {window(QRect(50, 50, 100, 100), 0)}, QRectF(50, 50, 100, 100)},
        {"docks and menus are skipped", {window(QRect(50, 50, 100, 100), 1, false), window(big)}, QRectF(big)},
        {"hidden ones are skipped", {window(QRect(50, 50, 100, 100), 1, true, true)}, std::nullopt},
        {"other desktops are skipped", {window(QRect(50, 50, 100, 100), 1, true, false, 1)}, std::nullopt},
        {"sticky windows show everywhere",
         {window(QRect(50, 50, 100, 100), 1, true, false, -1)},
         QRectF(50, 50, 100, 100)},
        {"the desktop picks nothing", {window(QRect(300, 300, 100, 100))}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(windowAt(c.windows, QPointF(100, 100), own, 0, primary), c.picked) << c.name;
    // Frames come back in top-left space.
    EXPECT_EQ(windowAt({window(QRect(1300, 10, 100, 100))}, QPointF(50, 50), own, 0, QPointF(1280, 0)),
              QRectF(20, 10, 100, 100));
}

TEST(ShotGeometry, TheCropIsCutFromTheScreensOwnPictureInDevicePixels) {
    EXPECT_EQ(cropIn(QRectF(0, 0, 1280, 800), QRectF(100, 200, 300, 100), 1), QRect(100, 200, 300, 100));
    // The screen's origin comes off before scaling: (1380 - 1280) × 2 = 200 and 10 × 2 = 20.
    // Scaling first would shift the crop on every screen that does not start at zero.
    EXPECT_EQ(cropIn(QRectF(1280, 0, 1280, 800), QRectF(1380, 10, 50, 20), 2), QRect(200, 20, 100, 40));
    // Across two screens each gives its own part.
    EXPECT_EQ(cropIn(QRectF(0, 0, 1280, 800), QRectF(1200, 0, 200, 50), 1), QRect(1200, 0, 80, 50));
    EXPECT_TRUE(cropIn(QRectF(0, 0, 1280, 800), QRectF(2000, 0, 10, 10), 1).isEmpty());
}

TEST(ShotGeometry, LoggedRectanglesCutTheirFractions) {
    EXPECT_EQ(logRect(QRectF(10.7, 20.2, 300.9, 200.5)), "10,20,300,200");
}

}  // namespace
