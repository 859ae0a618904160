#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <cmath>

#include "core/Settings.h"
#include "input/ui/HUD.h"
#include "input/ui/MicBadge.h"
#include "input/ui/MicRing.h"
#include "input/ui/WaveBars.h"
#include "look/MassageHands.h"
#include "look/SweepingBroom.h"
#include "look/Theme.h"
#include "support/ManualClock.h"
#include "support/Shots.h"
#include "support/TestHome.h"

namespace {

class HUDTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        hud = std::make_unique<HUD>();
    }
    void TearDown() override { hud.reset(); }

    QRect visible() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    bool panelUp() const { return hud->panel()->isVisible(); }
    bool badgeUp() const { return hud->badge() && hud->badge()->isVisible(); }
    // Loudness reports of a clear voice (about -30 dB over a quiet room).
    void speak(int reports) {
        for (int i = 0; i < reports; ++i) hud->mic().push(0.03f);
        hud->mic().drain();
    }
    QImage shot(const QString& name) {
        hud->ring()->settle();
        if (hud->badgeContent()) hud->badgeContent()->settle();
        hud->bars()->freezeAt(0.25);
        return Shots::take(hud->panel(), QStringLiteral("hud"), name);
    }

    ManualClock clock;
    std::unique_ptr<HUD> hud;
};

TEST_F(HUDTest, ListeningShowsTheBarsAndTheBadgeInTheBottomRightCorner) {
    hud->show(QStringLiteral("Listening"), Theme::ring());
    ASSERT_TRUE(panelUp());
    EXPECT_TRUE(hud->bars()->isVisible());
    EXPECT_FALSE(hud->iconHost()->isVisible());
    EXPECT_TRUE(badgeUp());
    EXPECT_TRUE(hud->wave().listening());
    EXPECT_TRUE(hud->mic().active());
    const QRect frame = hud->panel()->geometry();
    EXPECT_GE(frame.width(), 230);
    EXPECT_EQ(frame.height(), 44);
    EXPECT_EQ(frame.x() + frame.width(), visible().x() + visible().width() - 16);
    EXPECT_EQ(frame.y() + frame.height(), visible().y() + visible().height() - 28);
    const QRect badge = hud->badge()->geometry();
    EXPECT_EQ(badge.width(), 160);
    EXPECT_GE(badge.height(), 30);
    EXPECT_EQ(badge.x() + badge.width(), visible().x() + visible().width() - 16);
    EXPECT_EQ(badge.y() + badge.height(), visible().y() + visible().height() - 74);
    EXPECT_EQ(hud->label()->text(), QStringLiteral("Listening"));
    EXPECT_EQ(hud->label()->x(), 18);
    // The bars sit 12 after the label and are drawn in the colour given.
    EXPECT_EQ(hud->bars()->x(), hud->label()->x() + hud->label()->width() - 1 + 12);
    EXPECT_TRUE(hud->bars()->ticking());  // the bars move only while listening
    const QImage picture = shot(QStringLiteral("listening"));
    EXPECT_GT(Shots::count(picture, Theme::ring(), 30), 30);
    hud->bars()->freezeAt(std::nullopt);
    hud->show(QStringLiteral("Writing it up"), Theme::ring());
    EXPECT_FALSE(hud->bars()->ticking());
}

TEST_F(HUDTest, WhatCountsAsAListeningText) {
    const struct {
        const char* text;
        bool listening;
    } cases[] = {{"Listening", true},  {"Listening…", true},     {"Hands-free · tap to finish", true},
                 {"listening", false}, {"Writing it up", false}, {" Listening", false}};
    for (const auto& c : cases) EXPECT_EQ(HUD::isListening(QString::fromUtf8(c.text)), c.listening) << c.text;
    hud->show(QStringLiteral("Hands-free · tap to finish"), QColor(255, 149, 0));
    EXPECT_TRUE(hud->bars()->isVisible());
    EXPECT_TRUE(badgeUp());
    hud->show(QStringLiteral("listening"), Theme::ring());
    EXPECT_FALSE(hud->bars()->isVisible());
    EXPECT_FALSE(hud->mic().active());
}

TEST_F(HUDTest, AnIconMovesTheLabelAndWidensThePanelBy28) {
    const QString text = QStringLiteral("Making a list of everything said so far");
    hud->show(text, Theme::ring());
    const int plain = hud->panel()->width();
    ASSERT_GT(plain, 230);
    shot(QStringLiteral("text"));
    hud->show(text, Theme::ring(), true, false);
    EXPECT_EQ(hud->labelLead(), 46);
    EXPECT_EQ(hud->label()->x(), 46);
    EXPECT_EQ(hud->panel()->width(), plain + 28);
    EXPECT_TRUE(hud->iconHost()->isVisible());
    auto* broom = hud->iconHost()->findChild<SweepingBroom*>();
    auto* hands = hud->iconHost()->findChild<MassageHands*>();
    ASSERT_TRUE(broom && hands);
    EXPECT_TRUE(broom->isVisible());
    EXPECT_FALSE(hands->isVisible());
    broom->freezeAt(0.1);
    shot(QStringLiteral("sweeping"));
    hud->show(QStringLiteral("Massaging"), Theme::ring(), true, true);  // the hands win
    EXPECT_TRUE(hands->isVisible());
    EXPECT_FALSE(broom->isVisible());
    hands->freezeAt(0.1);
    shot(QStringLiteral("massaging"));
    hud->show(text, Theme::ring());
    EXPECT_EQ(hud->panel()->width(), plain);
    EXPECT_FALSE(hud->iconHost()->isVisible());
}

TEST_F(HUDTest, HideDelaysScaleWithTheMessageStay) {
    const struct {
        double stay;
        double asked;
        double used;
    } cases[] = {{3, 1.6, 1.6},   {6, 1.6, 3.2}, {1, 1.6, 0.8},  {6, 0.15, 0.15},
                 {1, 0.15, 0.15}, {6, 0, 0},     {5, 1, 5.0 / 3}};
    for (const auto& c : cases) {
        Settings::shared().set(QStringLiteral("pillMessageStay"), c.stay);
        EXPECT_NEAR(HUD::scaledDelay(c.asked), c.used, 1e-9) << c.stay << " " << c.asked;
        hud->show(QStringLiteral("Didn't catch that"), Theme::ring());
        hud->hide(c.asked);
        if (c.used > 0) {
            clock.advance(c.used - 0.01);
            EXPECT_TRUE(panelUp()) << c.stay << " " << c.asked;
        }
        clock.advance(0.02);
        EXPECT_FALSE(panelUp()) << c.stay << " " << c.asked;
    }
}

TEST_F(HUDTest, AShowDuringAPendingHideKeepsThePanel) {
    hud->show(QStringLiteral("Listening"), Theme::ring());
    hud->show(QStringLiteral("Writing it up"), Theme::ring());
    hud->hide(1.6);
    clock.advance(1.0);
    hud->show(QStringLiteral("Fixed text copied"), Theme::ring());
    clock.advance(5);
    EXPECT_TRUE(panelUp());   // the panel hide was cancelled ...
    EXPECT_FALSE(badgeUp());  // ... but the badge hide was not: the new text does not listen
    hud->hide(1.6);
    clock.advance(1.0);
    hud->show(QStringLiteral("Listening"), Theme::ring());
    clock.advance(10);
    EXPECT_TRUE(panelUp());
    EXPECT_TRUE(badgeUp());  // a listening text cancels both
}

TEST_F(HUDTest, TheBadgeShowsTheFinalPercentageUntilTwoAndAHalfSecondsAfterThePanelHides) {
    hud->show(QStringLiteral("Listening"), Theme::ring());
    for (int i = 0; i < 12; ++i) hud->mic().push(0.0003f);  // a quiet room first
    speak(20);
    EXPECT_TRUE(hud->mic().heardVoice());
    shot(QStringLiteral("listening-voice"));
    hud->show(QStringLiteral("Listening"), Theme::ring());  // keeps the running measurement
    EXPECT_GT(hud->mic().count(), 0);
    hud->show(QStringLiteral("Writing it up"), Theme::ring(), true);
    ASSERT_TRUE(hud->mic().final().has_value());
    EXPECT_FALSE(hud->mic().active());
    EXPECT_TRUE(badgeUp());
    hud->badgeContent()->settle();
    EXPECT_EQ(hud->badgeContent()->opacity(), 1);
    Shots::take(hud->badge(), QStringLiteral("hud"), QStringLiteral("badge-final"));
    shot(QStringLiteral("final"));
    hud->hide(0.15);
    clock.advance(0.2);
    EXPECT_FALSE(panelUp());
    EXPECT_TRUE(badgeUp());
    EXPECT_TRUE(hud->mic().final().has_value());
    clock.advance(2.4);  // 2.6 s after the hide was asked: the badge stays until 2.65
    EXPECT_TRUE(badgeUp());
    clock.advance(0.1);
    EXPECT_FALSE(badgeUp());
    EXPECT_FALSE(hud->mic().final().has_value());
}

TEST_F(HUDTest, TooFewVoicedReportsLeaveTheBadgeEmpty) {
    hud->show(QStringLiteral("Listening"), Theme::ring());
    speak(3);
    hud->show(QStringLiteral("Didn't catch that"), Theme::ring());
    EXPECT_FALSE(hud->mic().final().has_value());
    EXPECT_FALSE(MicBadge::wanted(hud->mic()));
    hud->badgeContent()->settle();
    EXPECT_EQ(hud->badgeContent()->opacity(), 0);
}

TEST_F(HUDTest, LiveWords) {
    const QString fifty = QStringLiteral("abcdefghij").repeated(5);
    const QString fortySix = fifty.left(46);
    EXPECT_EQ(HUD::liveText(fifty), QStringLiteral("…") + fifty.right(45));
    EXPECT_EQ(HUD::liveText(fortySix), fortySix);
    // Characters as a person counts them: 47 flags are 47 characters, not 94 code units.
    const QString flags = QStringLiteral("🇬🇧").repeated(47);
    EXPECT_EQ(HUD::liveText(flags), QStringLiteral("…") + QStringLiteral("🇬🇧").repeated(45));

    hud->live(QStringLiteral("not listening yet"));
    EXPECT_EQ(hud->label()->text(), QString());
    hud->show(QStringLiteral("Listening"), Theme::ring());
    hud->live(QStringLiteral("   \n  "));
    EXPECT_EQ(hud->label()->text(), QStringLiteral("Listening"));
    hud->live(QStringLiteral("  send the figures \n"));
    EXPECT_EQ(hud->label()->text(), QStringLiteral("send the figures"));
    hud->live(fifty);
    EXPECT_EQ(hud->label()->text(), QStringLiteral("…") + fifty.right(45));
    shot(QStringLiteral("live"));
    Settings::shared().set(QStringLiteral("liveWords"), false);
    hud->live(QStringLiteral("hidden words"));
    EXPECT_EQ(hud->label()->text(), QStringLiteral("…") + fifty.right(45));
    Settings::shared().set(QStringLiteral("liveWords"), QStringLiteral("sometimes"));  // not a Boolean: on
    hud->live(QStringLiteral("shown words"));
    EXPECT_EQ(hud->label()->text(), QStringLiteral("shown words"));
}

TEST_F(HUDTest, APanelWithNoNewsHidesItselfBetween90And95Seconds) {
    hud->show(QStringLiteral("Writing it up"), Theme::ring());
    EXPECT_TRUE(hud->watching());
    clock.advance(90);
    EXPECT_TRUE(panelUp());
    clock.advance(5);
    EXPECT_FALSE(panelUp());
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("hud: nothing new for 90 s, hiding")));
    clock.advance(5);
    EXPECT_FALSE(hud->watching());  // the watch ends with the panel; the next show starts a new one
    hud->show(QStringLiteral("Listening"), Theme::ring());
    EXPECT_TRUE(hud->watching());
}

TEST_F(HUDTest, LevelReportsKeepTheWatchQuiet) {
    hud->show(QStringLiteral("Listening"), Theme::ring());
    for (int second = 0; second < 200; ++second) {
        hud->level(0.2f);  // from the audio thread in the app; the panel picks it up on its tick
        clock.advance(1);
    }
    EXPECT_TRUE(panelUp());
    EXPECT_NEAR(hud->wave().levels().back(), 1.0, 1e-9);
    EXPECT_TRUE(TestHome::logLines().filter(QStringLiteral("hud:")).isEmpty());
}

TEST_F(HUDTest, BarHeights) {
    for (int i = 0; i < 9; ++i)
        for (double t : {0.0, 0.13, 1.7, 12.3}) {
            EXPECT_GE(WaveBars::barHeight(i, 0.08, t), 4.0);
            EXPECT_LE(WaveBars::barHeight(i, 0.08, t), 4.8 + 1e-9);
            EXPECT_GE(WaveBars::barHeight(i, 1.0, t), 12.0 - 1e-9);
            EXPECT_LE(WaveBars::barHeight(i, 1.0, t), 24.0 + 1e-9);
        }
}

TEST_F(HUDTest, TheRingGlowsFrom85PercentUp) {
    // Six reports at one level L close at a final percentage of (L + 49) / 18.
    const auto ringAt = [&](double dB, const QString& name) {
        hud->show(QStringLiteral("Listening"), Theme::ring());
        for (int i = 0; i < 6; ++i) {
            hud->mic().push(float(std::pow(10.0, dB / 20.0)));
            hud->mic().drain();
        }
        hud->show(QStringLiteral("Writing it up"), Theme::ring());
        hud->ring()->settle();
        const QImage image = Shots::take(hud->ring(), QStringLiteral("hud"), name);
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0;
        return painted;
    };
    const int plain = ringAt(-34.6, QStringLiteral("ring-80"));
    ASSERT_EQ(hud->mic().final(), 80);
    const int glowing = ringAt(-32.8, QStringLiteral("ring-90"));
    ASSERT_EQ(hud->mic().final(), 90);
    EXPECT_GT(glowing, plain * 2);  // the glow spreads round the arcs
}

TEST_F(HUDTest, TheRingAndTheBadgeFollowTheShownValue) {
    // Idle without a final percentage: no ring at all.
    hud->show(QStringLiteral("Didn't catch that"), Theme::ring());
    const QImage idle = shot(QStringLiteral("ring-idle"));
    const QColor faint = MicBadge::bandColor(MicQuality::Band::Faint);
    EXPECT_EQ(Shots::count(idle, faint, 20), 0);
    EXPECT_EQ(Shots::count(idle, Theme::ring(), 20), 0);

    const struct {
        double x;
        const char* percent;
        MicQuality::Band band;
    } cases[] = {{0.72, "72%", MicQuality::Band::Clear},
                 {0.55, "55%", MicQuality::Band::OK},
                 {0.30, "30%", MicQuality::Band::Faint}};
    for (const auto& c : cases) {
        EXPECT_EQ(MicBadge::percent(c.x), QString::fromLatin1(c.percent));
        EXPECT_EQ(MicQuality::band(c.x), c.band);
    }
    EXPECT_EQ(MicBadge::bandColor(MicQuality::Band::Clear), Theme::ring());

    // The quarter runs from the middle of the top edge to the middle of the right end.
    const QPainterPath q = MicRing::quarterFromTop(QRectF(0, 0, 230, 44));
    EXPECT_NEAR(q.pointAtPercent(0).x(), 115, 1e-6);
    EXPECT_NEAR(q.pointAtPercent(0).y(), 1.5, 1e-6);
    EXPECT_NEAR(q.pointAtPercent(1).x(), 228.5, 1e-6);
    EXPECT_NEAR(q.pointAtPercent(1).y(), 22, 1e-6);
    const QPainterPath half = MicRing::trimmed(q, 0.5);
    EXPECT_NEAR(half.length(), q.length() / 2, 0.5);
}
}  // namespace
