#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "look/Motion.h"

namespace {

// A spring ends at 1 by its settling time; only an under-damped one swings past it on the way.
TEST(MotionTest, SpringsSettleAndOnlyUnderDampedOnesOvershoot) {
    struct Case {
        double response, damping;
        bool overshoots;
    };
    for (const Case c : {Case{0.3, 0.85, true}, Case{0.35, 1.0, false}, Case{0.25, 0.6, true}}) {
        SCOPED_TRACE(c.damping);
        const double settle = Motion::springMs(c.response, c.damping) / 1000.0;
        EXPECT_NEAR(Motion::spring(c.response, c.damping, settle), 1, 1e-3);
        EXPECT_EQ(Motion::spring(c.response, c.damping, 0), 0);
        double peak = 0;
        for (double t = 0; t <= settle; t += 0.001) peak = std::max(peak, Motion::spring(c.response, c.damping, t));
        EXPECT_EQ(peak > 1 + 1e-6, c.overshoots) << peak;
    }
}

// A value that has arrived and is sent on again moves from where it stands: it never shows its new end, or
// its old start, before it sets off.
TEST(MotionTest, ATweenSentOnAgainSetsOffFromWhereItStands) {
    Tween t(0);
    t.setCurve(60, Motion::easeOut());
    t.to(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.moving(); }, 1000));
    EXPECT_EQ(t.at(), 1);
    QList<double> seen;
    QObject::connect(&t, &Tween::moved, [&](double at) { seen << at; });
    t.to(0);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.moving(); }, 1000));
    EXPECT_EQ(t.at(), 0);
    for (qsizetype i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i], seen[i - 1]);

    // Settled half-way, it stands at its target; a breath rests at 0.
    t.to(1);
    t.settle();
    EXPECT_EQ(t.at(), 1);
    EXPECT_FALSE(t.moving());
    t.breathe(50, Motion::easeInOut());
    EXPECT_TRUE(t.moving());
    t.settle();
    EXPECT_FALSE(t.moving());
    EXPECT_EQ(t.at(), 0);
}
}  // namespace
