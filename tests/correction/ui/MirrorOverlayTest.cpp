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

TEST_F(MirrorOverlayTest, WithoutACompositorTheRadarIsCutToItsWaves) {
    // The test screen has no compositor: the radar still shows, its window cut to the strokes it draws
    // so that the rest of the screen stays in view.
    overlay.reach(scanOf("Acme"), QRect(300, 400, 80, 30));
    QWidget* radar = overlay.radar();
    ASSERT_NE(radar, nullptr);
    EXPECT_TRUE(radar->isVisible());
    EXPECT_FALSE(radar->mask().isEmpty());  // never uncut, even before the first wave
    const auto area = [](const QRegion& region) {
        qint64 sum = 0;
        for (const QRect& r : region) sum += qint64(r.width()) * r.height();
        return sum;
    };
    const qint64 screen = qint64(radar->width()) * radar->height();
    QList<qint64> seen;
    for (int i = 0; i < 4; ++i) {
        QTest::qWait(250);
        const qint64 cut = area(radar->mask());
        EXPECT_GT(cut, 0);
        EXPECT_LT(cut, screen / 5) << i;
        seen << cut;
    }
    // The cut follows the waves as they spread.
    EXPECT_GT(*std::max_element(seen.begin(), seen.end()), 50 * 4);
    EXPECT_NE(seen.first(), seen.last());
    clock.advance(MirrorOverlay::kShown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !radar->isVisible(); }, 3000));
    EXPECT_FALSE(overlay.model().showing());
}

}  // namespace
