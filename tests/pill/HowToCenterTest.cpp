#include <gtest/gtest.h>

#include "pill/HowToCenter.h"
#include "support/TestHome.h"

namespace {
class HowToCenterTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        HowToCenter::resetForTests();
    }
    HowToCenter& c = HowToCenter::shared();
};

TEST_F(HowToCenterTest, IdsWithoutAGuideDrawNothing) {
    c.show({});
    EXPECT_FALSE(c.guide());
    c.show({"today", "scratch"});
    EXPECT_FALSE(c.guide());
    EXPECT_EQ(c.showing().size(), 2);  // kept until the next show or close
    c.show({"today", "crux"});
    ASSERT_TRUE(c.guide());
    EXPECT_EQ(c.guide()->id, QStringLiteral("crux"));
}

TEST_F(HowToCenterTest, WalksThroughEveryGuideForwardAndBack) {
    c.show({"pill", "talk"});
    const int pillSteps = int(c.guide()->steps.size());
    for (int i = 0; i + 1 < pillSteps; ++i) {
        EXPECT_EQ(c.forwardLabel(), QStringLiteral("Next"));
        c.forward();
    }
    EXPECT_TRUE(c.lastStep());
    EXPECT_EQ(c.forwardLabel(), QStringLiteral("Next: Record"));
    c.back();
    EXPECT_EQ(c.shownStep(), pillSteps - 2);
    c.forward();
    c.forward();
    EXPECT_EQ(c.guide()->id, QStringLiteral("talk"));
    EXPECT_EQ(c.shownStep(), 0);
    c.back();  // nothing before the first step
    EXPECT_EQ(c.shownStep(), 0);
    c.pickStep(int(c.guide()->steps.size()) - 1);
    EXPECT_EQ(c.forwardLabel(), QStringLiteral("Got it"));
    c.forward();
    EXPECT_TRUE(c.showing().isEmpty());
}

TEST_F(HowToCenterTest, ShowStartsAtTheTopAndIndicesPastTheEndReadAsTheLast) {
    c.show({"pill", "talk"});
    c.pickTool(1);
    c.pickStep(99);
    EXPECT_EQ(c.shownStep(), int(c.guide()->steps.size()) - 1);
    EXPECT_EQ(c.step(), 99);  // drawn clamped, not corrected
    c.pickTool(7);
    EXPECT_EQ(c.guide()->id, QStringLiteral("talk"));
    c.close();
    c.show({"pill", "talk"});
    EXPECT_EQ(c.tool(), 0);
    EXPECT_EQ(c.step(), 0);
}
}  // namespace
