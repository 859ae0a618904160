#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "look/Theme.h"
#include "pill/HowToCenter.h"
#include "pill/PillFixture.h"
#include "pill/ui/HowToOverlay.h"

namespace {
class HowToOverlayTest : public PillFixture {
protected:
    void SetUp() override {
        PillFixture::SetUp();
        HowToCenter::resetForTests();
        window.resize(1000, 700);
        overlay = new HowToOverlay(HowToCenter::shared(), &window);
        window.show();
    }
    void TearDown() override {
        HowToCenter::resetForTests();
        PillFixture::TearDown();
    }
    bool settles() {
        return QTest::qWaitFor([this] { return overlay->presence() == 1 && !overlay->leavingPanel(); }, 2000);
    }
    QWidget window;
    HowToOverlay* overlay = nullptr;
    HowToCenter& c = HowToCenter::shared();
};

TEST_F(HowToOverlayTest, TheCardSpringsInBreathesAndEasesOutBeforeItGoes) {
    c.show({"crux"});
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_LT(overlay->presence(), 1);
    EXPECT_LT(overlay->cardOpacity(), 1);
    EXPECT_GE(overlay->cardScale(), 0.95);
    EXPECT_LT(overlay->cardScale(), 1);
    EXPECT_TRUE(overlay->breathing());

    ASSERT_TRUE(settles());
    EXPECT_EQ(overlay->cardOpacity(), 1);
    EXPECT_EQ(overlay->cardScale(), 1);
    EXPECT_TRUE(overlay->breathing());  // for as long as the card is shown

    c.close();
    EXPECT_TRUE(overlay->closing());
    EXPECT_TRUE(overlay->isVisible());  // still fading
    EXPECT_TRUE(overlay->card()->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_TRUE(QTest::qWaitFor([this] { return overlay->isHidden(); }, 2000));
    EXPECT_EQ(overlay->card(), nullptr);
    EXPECT_EQ(overlay->presence(), 0);
    EXPECT_FALSE(overlay->moving());
}

TEST_F(HowToOverlayTest, OpeningWhileItFadesOutTurnsTheCardBack) {
    c.show({"crux"});
    ASSERT_TRUE(settles());
    c.close();
    c.show({"pill"});
    EXPECT_FALSE(overlay->closing());
    EXPECT_GT(overlay->presence(), 0);  // from where it had got to, not from nothing
    ASSERT_TRUE(settles());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->caption(), QStringLiteral("STEP 1 OF 3"));
}

TEST_F(HowToOverlayTest, AnotherStepOrGuideCrossFadesThePanel) {
    c.show({"pill", "talk"});
    ASSERT_TRUE(settles());
    EXPECT_EQ(overlay->leavingPanel(), nullptr);  // the first step comes in with the card

    overlay->forwardButton()->click();
    ASSERT_NE(overlay->leavingPanel(), nullptr);
    EXPECT_EQ(overlay->caption(), QStringLiteral("STEP 2 OF 3"));
    ASSERT_TRUE(settles());

    c.pickTool(1);
    EXPECT_NE(overlay->leavingPanel(), nullptr);
    ASSERT_TRUE(settles());
    EXPECT_EQ(overlay->stepTitle(), QStringLiteral("Click where you want to write"));
    EXPECT_EQ(overlay->presence(), 1);  // the card itself did not move
}

// Jumping to the third step: the first marker starts as it was (the current step's green) and eases to a
// passed step's pale green with its check.
TEST_F(HowToOverlayTest, TheStepMarkersEaseFromHowTheyStoodAtTheStepBefore) {
    c.show({"pill"});
    ASSERT_TRUE(settles());
    const QColor green = Theme::accent().resolve();
    auto middle = [](QAbstractButton* b) { return b->grab().toImage().pixelColor(3, 10); };
    EXPECT_EQ(middle(overlay->markers()[0]).rgb(), green.rgb());

    overlay->markers()[2]->click();
    EXPECT_EQ(middle(overlay->markers()[0]).rgb(), green.rgb());  // where it stood
    ASSERT_TRUE(settles());
    EXPECT_NE(middle(overlay->markers()[0]).rgb(), green.rgb());
    EXPECT_EQ(middle(overlay->markers()[2]).rgb(), green.rgb());  // now the current one
}

TEST_F(HowToOverlayTest, NothingMovesWhileTheWindowIsHidden) {
    c.show({"pill"});
    overlay->forwardButton()->click();
    ASSERT_TRUE(overlay->moving());
    window.hide();
    EXPECT_FALSE(overlay->moving());
    EXPECT_EQ(overlay->presence(), 1);  // at its end state
    EXPECT_EQ(overlay->leavingPanel(), nullptr);

    window.show();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->breathing());

    // Hidden half-way out, it is closed when the window comes back.
    c.close();
    window.hide();
    EXPECT_FALSE(overlay->moving());
    EXPECT_EQ(overlay->card(), nullptr);
    window.show();
    EXPECT_FALSE(overlay->isVisible());
}
}  // namespace
