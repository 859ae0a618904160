// The screen-word overlay's panels: shown for a scan, faded out after their time, and never ordered out
// by an older cycle's fade once a newer scan owns them.
#include <gtest/gtest.h>

#include <QTest>

#include "correction/ui/MirrorOverlay.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {

MirrorScan scanOf(const QString& word) {
    MirrorScan scan;
    scan.terms = {{word, {}}};
    scan.window = QRect(100, 100, 400, 300);
    return scan;
}

class MirrorOverlayTest : public HomeTest {
protected:
    ManualClock clock;
    MirrorOverlay overlay;
};

TEST_F(MirrorOverlayTest, TheHaloShowsForTheScanAndFadesAfterItsTime) {
    overlay.reach(scanOf("Acme"), QRect(600, 700, 80, 30));
    ASSERT_NE(overlay.halo(), nullptr);
    EXPECT_TRUE(overlay.halo()->isVisible());
    clock.advance(MirrorOverlay::kShown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay.halo()->isVisible(); }, 3000));
}

TEST_F(MirrorOverlayTest, AnOlderCyclesFadeLeavesANewerCyclesPanelsUp) {
    overlay.reach(scanOf("Acme"), QRect(600, 700, 80, 30));
    clock.advance(MirrorOverlay::kShown);  // the first cycle's fade starts
    overlay.reach(scanOf("Sarah"), QRect(600, 700, 80, 30));
    QTest::qWait(int(MirrorOverlay::kFade * 1000) + 300);  // the old fade has run its course
    EXPECT_TRUE(overlay.halo()->isVisible());
    EXPECT_EQ(overlay.model().generation(), 2);
    // The newer cycle's own close still puts the halo away.
    clock.advance(MirrorOverlay::kShown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay.halo()->isVisible(); }, 3000));
}

}  // namespace
