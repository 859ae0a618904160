#include <gtest/gtest.h>

#include <QList>

#include "look/OnScreen.h"

TEST(OnScreen, AFrameMovesTheLeastToLieInsideTheArea) {
    const QRect area(0, 0, 1280, 800);
    struct Case {
        QRect frame, placed;
    };
    const QList<Case> cases = {
        {{100, 100, 380, 128}, {100, 100, 380, 128}},    // already inside
        {{1232, 622, 380, 128}, {900, 622, 380, 128}},   // past the right edge
        {{-40, -1220, 300, 200}, {0, 0, 300, 200}},      // above and left of it (scale factor 2)
        {{500, 700, 300, 200}, {500, 600, 300, 200}},    // below
        {{10, 10, 1400, 900}, {0, 0, 1280, 800}},        // larger: cut to the area
    };
    for (const Case& c : cases) EXPECT_EQ(OnScreen::inside(c.frame, area), c.placed) << c.frame.x() << "," << c.frame.y();
    // An area that is not at the origin (a second screen, a panel along the top).
    EXPECT_EQ(OnScreen::inside(QRect(0, 0, 100, 100), QRect(1280, 32, 1920, 1048)), QRect(1280, 32, 100, 100));
}
