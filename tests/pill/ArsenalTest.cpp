#include <gtest/gtest.h>

#include "pill/Arsenal.h"
#include "pill/ArsenalLayout.h"
#include "pill/PillFixture.h"
#include "pill/PillTools.h"
#include "platform/Keys.h"

namespace {
class ArsenalTest : public PillFixture {
protected:
    void SetUp() override {
        PillFixture::SetUp();
        tray_ = std::make_unique<Arsenal>();
        tray_->makePanel = [this](Arsenal&) {
            auto panel = std::make_unique<ScriptedPanel>();
            panel_ = panel.get();
            return panel;
        };
        tray_->onPick = [this](const QString& id) { picks_ << id; };
        tray_->onOpenChange = [this](bool open) { opens_ << open; };
    }
    void TearDown() override {
        tray_.reset();
        Arsenal::setRecorderActive(nullptr);
        PillFixture::TearDown();
    }
    QList<ArsenalTool> catalogue() { return Arsenal::list(true, std::nullopt, QStringLiteral("Shift + Super"), false); }
    void open() { tray_->show(catalogue(), QStringLiteral("Notes · 3 words highlighted")); }
    static QStringList ids(const QList<ArsenalTool>& tools) {
        QStringList out;
        for (const ArsenalTool& t : tools) out << t.id;
        return out;
    }

    std::unique_ptr<Arsenal> tray_;
    ScriptedPanel* panel_ = nullptr;
    QStringList picks_;
    QList<bool> opens_;
};

TEST_F(ArsenalTest, CatalogueFollowsTheSituationAndTheSettings) {
    QList<ArsenalTool> tools = catalogue();
    EXPECT_EQ(ids(tools), (QStringList{"proofread", "talk", "crux", "shot", "grab", "massage", "translate", "meetings",
                                       "screenrec", "print", "save", "sign", "words"}));
    EXPECT_EQ(tools[1].hint, QStringLiteral("hold Shift + Super"));
    EXPECT_EQ(tools[6].detail, QStringLiteral("Talk in one language, type in another"));

    put(QStringLiteral("pillTool.grab"), false);
    put(QStringLiteral("toolKey.talk"), QStringLiteral("tap|786432"));
    put(QStringLiteral("toolUse.words"), 3);
    put(QStringLiteral("toolUse.sign"), 3);
    Arsenal::setRecorderActive([] { return true; });
    tools = Arsenal::list(false, QStringLiteral("French"), QStringLiteral("Shift + Super"), true);
    EXPECT_EQ(ids(tools), (QStringList{"sign", "words", "proofread", "talk", "crux", "shot", "translate", "meetings",
                                       "screenrec", "print", "save"}));
    EXPECT_EQ(tools[3].hint, QStringLiteral("Ctrl + Alt"));
    EXPECT_EQ(tools[6].detail, QStringLiteral("Choose the language"));
    EXPECT_EQ(tools[7].name, QStringLiteral("Stop"));
    EXPECT_EQ(tools[8].name, QStringLiteral("Stop recording"));
}

TEST_F(ArsenalTest, BandsOrderHeightAndTheMoreGroup) {
    const QList<ArsenalTool> tools = catalogue();
    const auto groups = ArsenalLayout::grouped(tools);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].name, QStringLiteral("Capture"));
    EXPECT_EQ(ids(ArsenalLayout::ordered(tools)).mid(6, 1), QStringList{"proofread"});
    EXPECT_EQ(ArsenalLayout::height(tools), 620);
    EXPECT_EQ(ArsenalLayout::height({}), 172);
    put(QStringLiteral("pillTool.today"), false);
    EXPECT_EQ(ArsenalLayout::height({}), 120);
    QList<ArsenalTool> odd = {{"scratch", "Scratch", "", "", "", true}, tools[0]};
    const auto more = ArsenalLayout::grouped(odd);
    ASSERT_EQ(more.size(), 2);
    EXPECT_EQ(more[0].name, QStringLiteral("More"));
}

TEST_F(ArsenalTest, OpensInTheWorkAreaCornerAndUnfoldsStepByStep) {
    screens_.frames = {QRect(0, 0, 1280, 770), QRect(1280, 0, 1920, 1050)};
    screens_.cursor = QPoint(1500, 300);
    tray_->setSuggested(QStringLiteral("shot"));
    open();
    ASSERT_TRUE(panel_);
    EXPECT_EQ(panel_->at, QRect(1280 + 1920 - 356 - 16, 1050 - 8 - 620, 356, 620));
    EXPECT_EQ(tray_->hovered(), QStringLiteral("shot"));
    EXPECT_EQ(opens_, QList<bool>{true});
    EXPECT_EQ(tray_->currentStep(), 1);
    clock_.advance(0.22);
    EXPECT_EQ(tray_->currentStep(), 5);
    clock_.advance(1);
    EXPECT_EQ(tray_->currentStep(), 5);
    // A short screen limits the height.
    tray_->hide();
    clock_.advance(1);
    screens_.frames = {QRect(0, 0, 800, 500)};
    open();
    EXPECT_EQ(panel_->at.height(), 480);
}

TEST_F(ArsenalTest, ASwitchedOffSuggestionHighlightsTheLastTool) {
    put(QStringLiteral("pillTool.shot"), false);
    tray_->setSuggested(QStringLiteral("shot"));
    open();
    EXPECT_EQ(tray_->hovered(), QStringLiteral("meetings"));
}

TEST_F(ArsenalTest, PickFoldsClosesAndHandsTheIdOverOnce) {
    open();
    clock_.advance(1);
    tray_->pick(QStringLiteral("crux"));
    EXPECT_EQ(PillTools::uses(QStringLiteral("crux")), 1);
    EXPECT_TRUE(picks_.isEmpty());
    clock_.advance(0.15);
    EXPECT_EQ(picks_, QStringList{"crux"});
    clock_.advance(1);
    EXPECT_FALSE(panel_->shown);
    EXPECT_EQ(opens_, (QList<bool>{true, false}));
    EXPECT_TRUE(tray_->tools().isEmpty());
    EXPECT_EQ(picks_.size(), 1);
    tray_->pick(QStringLiteral("crux"));  // closed: nothing
    clock_.advance(1);
    EXPECT_EQ(picks_.size(), 1);
}

TEST_F(ArsenalTest, LettersPickOnlyEnabledToolsOfTheOpenTray) {
    put(QStringLiteral("pillTool.grab"), false);
    EXPECT_FALSE(tray_->pickLetter(Keys::C));  // not open
    open();
    EXPECT_FALSE(tray_->pickLetter(Keys::X));  // Grab text is off
    EXPECT_FALSE(tray_->pickLetter(Keys::H));
    EXPECT_TRUE(tray_->pickLetter(Keys::C));
    EXPECT_FALSE(tray_->pickLetter(Keys::F));  // closing
    clock_.advance(0.2);
    EXPECT_EQ(picks_, QStringList{"crux"});
}

TEST_F(ArsenalTest, StepWrapsBothWays) {
    open();
    const QStringList order = ids(tray_->tools());
    tray_->setHovered(order.last());
    tray_->step(1);
    EXPECT_EQ(tray_->hovered(), order.first());
    tray_->step(-1);
    EXPECT_EQ(tray_->hovered(), order.last());
    tray_->setHovered(std::nullopt);
    tray_->step(-1);
    EXPECT_EQ(tray_->hovered(), order.last());
    tray_->setHovered(std::nullopt);
    tray_->step(1);
    EXPECT_EQ(tray_->hovered(), order.first());
}

TEST_F(ArsenalTest, ClosesByItselfAfterAtLeastSixSecondsButNeverUnderThePointer) {
    put(QStringLiteral("pillBarStay"), 2);
    open();
    clock_.advance(5.9);
    EXPECT_TRUE(tray_->showing());
    screens_.cursor = panel_->at.center();
    clock_.advance(20);
    EXPECT_TRUE(tray_->showing());
    screens_.cursor = QPoint(5, 5);
    clock_.advance(6.1);
    EXPECT_FALSE(tray_->showing());
}

TEST_F(ArsenalTest, EscapeAndClicksElsewhereCloseItWithTheGraceWhenClickAwayIsOff) {
    open();
    keys_.tap(Keys::Escape);
    EXPECT_TRUE(tray_->hiding());
    clock_.advance(1);

    put(QStringLiteral("pillCloseOnClickAway"), false);
    open();
    clock_.advance(0.1);
    pointer_.click(1, QPoint(100, 100));
    EXPECT_TRUE(tray_->showing());
    pointer_.click(1, panel_->at.center());  // on the tray itself
    clock_.advance(0.3);
    EXPECT_TRUE(tray_->showing());
    pointer_.click(3, QPoint(100, 100));
    EXPECT_TRUE(tray_->hiding());
    clock_.advance(1);

    put(QStringLiteral("pillCloseOnClickAway"), true);
    open();
    pointer_.click(1, QPoint(100, 100));
    EXPECT_TRUE(tray_->hiding());
}

TEST_F(ArsenalTest, TouringIgnoresEscapeClicksAndTheTimeout) {
    open();
    tray_->setTouring(true);
    keys_.tap(Keys::Escape);
    pointer_.click(1, QPoint(100, 100));
    tray_->openToday();
    clock_.advance(60);
    EXPECT_TRUE(tray_->showing());
    EXPECT_TRUE(picks_.isEmpty());
    tray_->hide();
    EXPECT_FALSE(tray_->touring());
}

TEST_F(ArsenalTest, ShowDuringTheFoldKeepsTheTray) {
    open();
    clock_.advance(1);
    tray_->hide();
    clock_.advance(0.1);
    open();
    clock_.advance(2);
    EXPECT_TRUE(tray_->showing());
    EXPECT_TRUE(panel_->shown);
    EXPECT_EQ(tray_->currentStep(), 5);
    EXPECT_EQ(opens_, (QList<bool>{true, true}));
}

TEST_F(ArsenalTest, WithEveryToolOffItOpensWithNoBandsAndStepsDoNothing) {
    for (const PillTools::Tool& t : PillTools::all()) put(QStringLiteral("pillTool.") + t.id, false);
    open();
    EXPECT_TRUE(tray_->tools().isEmpty());
    EXPECT_EQ(tray_->hovered(), std::nullopt);
    tray_->step(1);
    EXPECT_EQ(tray_->hovered(), std::nullopt);
    EXPECT_FALSE(tray_->pickLetter(Keys::C));
    clock_.advance(1);
    EXPECT_EQ(tray_->currentStep(), 2);
}

TEST_F(ArsenalTest, OpenTodayHandsTodayOver) {
    open();
    tray_->openToday();
    clock_.advance(0.2);
    EXPECT_EQ(picks_, QStringList{"today"});
    EXPECT_EQ(PillTools::uses(QStringLiteral("today")), 1);
}

}  // namespace
