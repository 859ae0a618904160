#include <gtest/gtest.h>

#include "pill/Arsenal.h"
#include "pill/DockPill.h"
#include "pill/HowTos.h"
#include "pill/PillFixture.h"
#include "pill/PillTour.h"

namespace {

class DockPillTest : public PillFixture {
protected:
    void SetUp() override {
        PillFixture::SetUp();
        pill_.makePanel = [this](DockPill&) {
            auto panel = std::make_unique<ScriptedPanel>();
            panel_ = panel.get();
            return panel;
        };
    }
    DockPill pill_;
    ScriptedPanel* panel_ = nullptr;
};

TEST_F(DockPillTest, SitsInTheWorkAreaCornerOfThePointersScreenAndFollowsIt) {
    screens_.frames = {QRect(0, 0, 1280, 770), QRect(1280, 24, 1920, 1056)};
    pill_.start();
    ASSERT_TRUE(panel_);
    EXPECT_TRUE(panel_->shown);
    EXPECT_EQ(panel_->at, QRect(1280 - 326, 770 - 42, 320, 40));
    screens_.cursor = QPoint(2000, 500);
    clock_.advance(1.5);
    EXPECT_EQ(panel_->at, QRect(1280 + 1920 - 326, 24 + 1056 - 42, 320, 40));
}

TEST_F(DockPillTest, OffItStaysHiddenAndIgnoresNudges) {
    put(QStringLiteral("pillAlwaysShow"), false);
    pill_.start();
    EXPECT_EQ(panel_, nullptr);
    pill_.suggest(QStringLiteral("Proofread or Massage this · "), 4);
    EXPECT_EQ(pill_.nudge(), std::nullopt);
    put(QStringLiteral("pillAlwaysShow"), true);
    pill_.start();
    ASSERT_TRUE(panel_);
    EXPECT_TRUE(panel_->shown);
    put(QStringLiteral("pillAlwaysShow"), false);
    pill_.start();
    EXPECT_FALSE(panel_->shown);
    EXPECT_EQ(clock_.pendingTimers(), 0);
}

TEST_F(DockPillTest, ANewerNudgeRestartsTheTime) {
    pill_.start();
    pill_.suggest(QStringLiteral("first"), 4);
    clock_.advance(2);
    pill_.suggest(QStringLiteral("second"), 4);
    clock_.advance(3);
    EXPECT_EQ(pill_.nudge(), QStringLiteral("second"));
    clock_.advance(1);
    EXPECT_EQ(pill_.nudge(), std::nullopt);
}

class PillTourTest : public PillFixture {
protected:
    void SetUp() override {
        PillFixture::SetUp();
        tray_.makePanel = [](Arsenal&) { return std::make_unique<ScriptedPanel>(); };
        PillTour::shared().arsenal = &tray_;
        PillTour::shared().open = [this] {
            tray_.setKeyName(QStringLiteral("Shift + Super"));
            tray_.show(Arsenal::list(massage_, std::nullopt, QStringLiteral("Shift + Super"), false), QString());
        };
    }
    PillTour& tour() { return PillTour::shared(); }
    bool massage_ = true;
    Arsenal tray_;
};

TEST_F(PillTourTest, VisitsEveryToolBandByBandAndClosesTheTray) {
    tour().start();
    EXPECT_TRUE(tray_.touring());
    EXPECT_EQ(tour().ids(), (QStringList{"talk", "translate", "meetings", "proofread", "crux", "massage", "words",
                                         "shot", "grab", "screenrec", "sign", "print", "save"}));
    EXPECT_EQ(tray_.caption(), QStringLiteral("Welcome to the pill · everything Parlune does, under one roof"));
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("pill tour: started (13 tools)")));
    clock_.advance(2.4);
    EXPECT_EQ(tray_.hovered(), QStringLiteral("talk"));
    EXPECT_EQ(tray_.caption(), QStringLiteral("Record · hold Shift + Super, talk, let go. It's typed and tidied in "
                                              "whatever app you're in."));
    EXPECT_EQ(tour().currentName(), QStringLiteral("Record"));
    clock_.advance(2.8 * 13);
    EXPECT_EQ(tray_.caption(),
              QStringLiteral("That's the lot · click the pill in the corner or tap Shift + Super any time"));
    EXPECT_TRUE(tray_.showing());  // longer than the automatic close
    clock_.advance(3.4);
    EXPECT_FALSE(tour().running());
    EXPECT_TRUE(tray_.hiding());
}

TEST_F(PillTourTest, NextDuringTheClosingWordsNeverReadsPastTheList) {
    massage_ = false;
    tour().start();
    EXPECT_EQ(tour().ids().size(), 12);
    for (int i = 0; i < 15; ++i) tour().next();
    EXPECT_TRUE(tour().running());
    EXPECT_EQ(tour().currentName(), std::nullopt);
    EXPECT_EQ(tray_.hovered(), std::nullopt);
    clock_.advance(3.4);
    EXPECT_FALSE(tour().running());
}

TEST_F(PillTourTest, StopsWhenTheUserClosedTheTrayAndStopCloseOnlyClosesARunningTour) {
    tour().start();
    tray_.hide();
    clock_.advance(2.4);
    EXPECT_FALSE(tour().running());
    clock_.advance(1);
    tour().open();
    tour().stop(true);
    EXPECT_TRUE(tray_.showing());
}

TEST_F(PillTourTest, RestartGoesBackToTheWelcomeWithoutClosing) {
    tour().start();
    clock_.advance(2.4 + 2.8);
    tour().start();
    EXPECT_TRUE(tray_.showing());
    EXPECT_EQ(tour().index(), -1);
    EXPECT_EQ(tray_.caption(), QStringLiteral("Welcome to the pill · everything Parlune does, under one roof"));
}

TEST(HowTosTest, GuidesWriteInTheCurrentKeys) {
    TestHome::renew();
    EXPECT_EQ(HowTos::get(QStringLiteral("today")), std::nullopt);
    EXPECT_EQ(HowTos::get(QStringLiteral("ask")), std::nullopt);
    EXPECT_EQ(HowTos::get(QString()), std::nullopt);
    EXPECT_EQ(HowTos::talk(), QStringLiteral("Shift + Super"));
    EXPECT_EQ(HowTos::get(QStringLiteral("talk"))->line,
              QStringLiteral("Hold Shift + Super and talk · let go and it types"));
    EXPECT_EQ(HowTos::get(QStringLiteral("pill"))->line, QStringLiteral("Click the pill or tap Shift + Super"));
    const auto proofread = HowTos::get(QStringLiteral("proofread"));
    EXPECT_EQ(proofread->line, QStringLiteral("Highlight text, then your shortcut (set one on Pill tools)"));
    EXPECT_EQ(proofread->steps[1].title, QStringLiteral("Press your shortcut (set one on Pill tools)"));
    Settings::shared().set(QStringLiteral("toolKey.proofread"), QStringLiteral("rcmd|35|P"));
    EXPECT_EQ(HowTos::get(QStringLiteral("proofread"))->line, QStringLiteral("Highlight text, then right Super + P"));
    Settings::shared().set(QStringLiteral("toolKey.proofread"), QStringLiteral("tap|786432"));
    EXPECT_EQ(HowTos::key(QStringLiteral("proofread")), QStringLiteral("Ctrl + Alt"));
    Settings::shared().set(QStringLiteral("hotkey"), QStringLiteral("rightOption"));
    EXPECT_EQ(HowTos::talk(), QStringLiteral("Right Alt"));
    const QStringList all = {"pill", "talk",     "proofread", "crux",  "massage", "translate", "shot",
                             "grab", "meetings", "screenrec", "print", "save",    "sign",      "words"};
    for (const QString& id : all) {
        const auto guide = HowTos::get(id);
        ASSERT_TRUE(guide) << id.toStdString();
        EXPECT_GE(guide->steps.size(), 2);
        EXPECT_LE(guide->steps.size(), 4);
        EXPECT_TRUE(guide->tip);
    }
}

}  // namespace
