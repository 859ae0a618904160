#include <gtest/gtest.h>

#include <QColor>
#include <cmath>

#include "input/MicQuality.h"
#include "input/WaveModel.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {

TEST(WaveModelTest, PeaksBecomeBarHeightsOldestFirst) {
    WaveModel wave(Qt::cyan);
    for (double v : wave.levels()) EXPECT_EQ(v, 0.08);
    const struct {
        float peak;
        double height;
    } cases[] = {{0.1f, 0.5},  {0.5f, 1.0},   {0.9f, 1.0}, {0.01f, 0.08},
                 {0.0f, 0.08}, {-0.3f, 0.08}, {NAN, 0.08}, {0.05f, 0.25}};
    for (const auto& c : cases) {
        wave.push(c.peak);
        EXPECT_NEAR(wave.levels().back(), c.height, 1e-6) << c.peak;
    }
    // Eight pushes went in: the oldest surviving start value is first, then the first push.
    EXPECT_EQ(wave.levels()[0], 0.08);
    EXPECT_NEAR(wave.levels()[1], 0.5, 1e-6);
    EXPECT_EQ(wave.levels().size(), 9u);
}

class MicQualityTest : public HomeTest {
protected:
    ManualClock clock;
    MicQuality mic;
    void report(double dB) {
        mic.push(float(std::pow(10.0, dB / 20.0)));
        mic.drain();
    }
};

TEST_F(MicQualityTest, TheFirstReportIsJudgedAgainstAFloorOfAtMostMinus55) {
    mic.setListening(true);
    report(-40);
    EXPECT_EQ(mic.recent().size(), 1u);
    EXPECT_TRUE(mic.heardVoice());
    EXPECT_NEAR(mic.quality(), 0.075, 1e-6);  // score (-40 + 55 - 6) / 18 = 0.5, smoothed
    EXPECT_EQ(mic.count(), 1);
    EXPECT_EQ(MicQuality::decibels(0), -120);
}

TEST_F(MicQualityTest, VoiceMustStandMoreThanSixDecibelsAboveTheBackground) {
    mic.setListening(true);
    for (int i = 0; i < 10; ++i) report(-70);
    EXPECT_FALSE(mic.heardVoice());
    // The 15th percentile of the eleven values (the new one included) is -70.
    report(-64);
    EXPECT_FALSE(mic.heardVoice());
    EXPECT_EQ(mic.quality(), 0);
    EXPECT_EQ(mic.count(), 0);
    report(-63.9);
    EXPECT_TRUE(mic.heardVoice());
    EXPECT_EQ(mic.count(), 1);
}

TEST_F(MicQualityTest, AQuietVoiceNeverScoresAboveThreeTenths) {
    mic.setListening(true);
    for (int i = 0; i < 12; ++i) report(-100);
    for (int i = 0; i < 8; ++i) report(-53);
    EXPECT_EQ(mic.count(), 8);
    EXPECT_NEAR(mic.sum(), 8 * 0.3, 1e-9);
}

TEST_F(MicQualityTest, ClosingGivesTheFinalPercentageAndOneLogLine) {
    // Six reports at -38.2 dB each score (−38.2 + 55 − 6) / 18 = 0.6.
    mic.setListening(true);
    for (int i = 0; i < 6; ++i) report(-38.2);
    EXPECT_NEAR(mic.sum(), 3.6, 1e-4);
    mic.setListening(false);
    EXPECT_FALSE(mic.active());
    EXPECT_EQ(mic.final(), 60);
    EXPECT_NEAR(mic.shown(), 0.6, 1e-9);
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("mic quality 60% (voice -38 dB, background -55 dB)")))
        << qPrintable(TestHome::logLines().join(QLatin1Char('\n')));
}

TEST_F(MicQualityTest, FiveVoicedReportsAreTooFewForAFinalPercentage) {
    mic.setListening(true);
    for (int i = 0; i < 5; ++i) report(-38.2);
    mic.setListening(false);
    EXPECT_EQ(mic.final(), std::nullopt);
    EXPECT_EQ(mic.shown(), 0);
    EXPECT_TRUE(TestHome::logLines().filter(QStringLiteral("mic quality")).isEmpty());
}

TEST_F(MicQualityTest, ASecondStartKeepsTheRunningMeasurement) {
    mic.setListening(true);
    report(-40);
    report(-40);
    mic.setListening(true);
    EXPECT_EQ(mic.recent().size(), 2u);
    EXPECT_EQ(mic.count(), 2);
}

TEST_F(MicQualityTest, ReportsCountInTheOrderTheyArrive) {
    mic.push(0.5f);  // while idle: dropped
    mic.setListening(true);
    EXPECT_TRUE(mic.recent().empty());
    mic.push(0.01f);  // arrives before the close, so it counts
    mic.setListening(false);
    EXPECT_EQ(mic.recent().size(), 1u);
    // A new measurement starts clean and clears the old final percentage.
    for (int i = 0; i < 6; ++i) mic.push(0.01f);
    mic.setListening(true);
    EXPECT_TRUE(mic.recent().empty());
    // The event loop's tick delivers reports without anyone calling drain().
    mic.push(0.01f);
    clock.advance(0.05);
    EXPECT_EQ(mic.recent().size(), 1u);
}

TEST_F(MicQualityTest, BandsAndWords) {
    const struct {
        double x;
        MicQuality::Band band;
        const char* word;
    } cases[] = {{0.72, MicQuality::Band::Clear, "Clear"},  {0.7, MicQuality::Band::Clear, "Clear"},
                 {0.55, MicQuality::Band::OK, "OK"},        {0.4, MicQuality::Band::OK, "OK"},
                 {0.399, MicQuality::Band::Faint, "Faint"}, {0.30, MicQuality::Band::Faint, "Faint"}};
    for (const auto& c : cases) {
        EXPECT_EQ(MicQuality::band(c.x), c.band) << c.x;
        EXPECT_EQ(MicQuality::word(c.band), QString::fromLatin1(c.word));
    }
    EXPECT_EQ(MicQuality::pct({}, 0.5), -60);
    EXPECT_EQ(MicQuality::pct({3, 1, 2, 5, 4}, 0.85), 4);  // index ⌊0.85 × 4⌋ = 3 of 1…5
}
}  // namespace
