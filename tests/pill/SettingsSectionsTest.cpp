#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include "core/AppNotices.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "correction/KeepStore.h"
#include "correction/MirrorStats.h"
#include "look/SmallSwitch.h"
#include "look/Theme.h"
#include "pill/Pill.h"
#include "pill/ui/ContextSection.h"
#include "pill/ui/PillSection.h"
#include "support/TestHome.h"

namespace {
class PillSectionTest : public HomeTest {
protected:
    static void put(const QString& key, const QVariant& v) { Settings::shared().set(key, v); }
    static QStringList values(const PillSection& s) {
        QStringList out;
        for (const auto& slider : s.sliders()) out << slider.value->text();
        return out;
    }
    static double stored(const char* key) { return Settings::shared().number(QString::fromLatin1(key), -1); }
};

TEST_F(PillSectionTest, FreshInstallationShowsNormalTheDefaultsAndEverySwitchOn) {
    PillSection s;
    EXPECT_EQ(s.chips(), (QStringList{"Quick", "Normal", "Relaxed"}));
    EXPECT_TRUE(s.chip("Normal")->isChecked());
    EXPECT_FALSE(s.chip("Quick")->isChecked());
    EXPECT_EQ(values(s), (QStringList{"20s", "7s", "3.0s", "0.7s", "1.4s", "40 words"}));
    for (const char* key :
         {Pill::Key::alwaysShow, Pill::Key::tapForTools, Pill::Key::offerMassage, Pill::Key::flagMisheard,
          Pill::Key::wordBubble, Pill::Key::mirrorMessage, Pill::Key::closeOnClickAway, Pill::Key::closeOnMoveOn})
        EXPECT_TRUE(s.toggle(QString::fromLatin1(key))->isChecked()) << key;
    EXPECT_TRUE(s.massageBarDescription().startsWith(QStringLiteral("Massage is OFF on Home")));
    put(QStringLiteral("massageOn"), true);  // the Home page's switch, changed elsewhere
    EXPECT_TRUE(s.massageBarDescription().startsWith(QStringLiteral("Tone, Warmth and Length dials")));
}

TEST_F(PillSectionTest, APresetMovesTheSlidersAndMovingOneShowsCustom) {
    put(QStringLiteral("pillMassageWords"), 45.0);
    PillSection s;
    s.chip("Quick")->click();
    EXPECT_EQ(stored(Pill::Key::barStay), 8);
    EXPECT_EQ(stored(Pill::Key::askStay), 4);
    EXPECT_EQ(stored(Pill::Key::messageStay), 1.5);
    EXPECT_EQ(stored(Pill::Key::dialWait), 0.4);
    EXPECT_EQ(stored(Pill::Key::doneClose), 0.6);
    EXPECT_EQ(values(s), (QStringList{"8s", "4s", "1.5s", "0.4s", "0.6s", "45 words"}));
    EXPECT_TRUE(s.chip("Quick")->isChecked());
    EXPECT_EQ(s.chips(), (QStringList{"Quick", "Normal", "Relaxed"}));

    QSlider* done = s.sliders()[4].slider;
    done->setValue(done->value() + 2);  // as the user drags it
    EXPECT_EQ(stored(Pill::Key::doneClose), 0.8);
    EXPECT_EQ(s.chips(), (QStringList{"Quick", "Normal", "Relaxed", "Custom"}));
    EXPECT_FALSE(s.chip("Quick")->isChecked());
    EXPECT_TRUE(s.chip("Custom")->isChecked());
    done->setValue(done->value() - 2);  // back onto the preset's value exactly
    EXPECT_EQ(s.chips(), (QStringList{"Quick", "Normal", "Relaxed"}));
    EXPECT_TRUE(s.chip("Quick")->isChecked());

    // The Massage size belongs to no preset.
    QSlider* words = s.sliders()[5].slider;
    words->setValue(words->value() + 1);
    EXPECT_EQ(stored(Pill::Key::massageWords), 50);
    EXPECT_TRUE(s.chip("Quick")->isChecked());
}

// The sliders are drawn in the accent, as the switches beside them: the part of the groove up to the
// handle, and nothing in the style's own highlight blue.
TEST_F(PillSectionTest, TheSlidersAreTintedWithTheAccent) {
    PillSection s;
    s.resize(s.sizeHint());
    s.show();
    const QColor accent = Theme::accent().resolve();
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    ASSERT_NE(accent.rgb(), highlight.rgb());
    const auto near = [](QRgb a, const QColor& b) {
        return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue()) < 40;
    };
    for (const auto& row : s.sliders()) {
        SCOPED_TRACE(row.key.toStdString());
        row.slider->setValue((row.slider->minimum() + row.slider->maximum()) / 2);
        const QImage picture = row.slider->grab().toImage();
        int inAccent = 0, inHighlight = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                inAccent += near(picture.pixel(x, y), accent);
                inHighlight += near(picture.pixel(x, y), highlight);
            }
        EXPECT_GT(inAccent, 40);
        EXPECT_EQ(inHighlight, 0);
    }
}

TEST_F(PillSectionTest, ValuesWrittenElsewhereShowAsTheyStand) {
    put(QStringLiteral("pillBarStay"), 20.7);
    put(QStringLiteral("pillAskStay"), QStringLiteral("soon"));
    PillSection s;
    EXPECT_EQ(values(s).mid(0, 2), (QStringList{"20s", "7s"}));
    EXPECT_EQ(s.chips().last(), QStringLiteral("Custom"));
    EXPECT_FALSE(s.chip("Normal")->isChecked());
    put(QStringLiteral("pillBarStay"), 20.0);
    EXPECT_TRUE(s.chip("Normal")->isChecked());
}

TEST_F(PillSectionTest, MassageBarSwitchDimsAndStopsTheOfferRow) {
    PillSection s;
    QWidget* row = s.sliders()[5].row;
    s.toggle(QStringLiteral("offerMassage"))->click();
    EXPECT_FALSE(Settings::shared().boolean(QStringLiteral("offerMassage"), true));
    EXPECT_FALSE(row->isEnabled());
    EXPECT_DOUBLE_EQ(static_cast<QGraphicsOpacityEffect*>(row->graphicsEffect())->opacity(), 0.5);
    s.toggle(QStringLiteral("offerMassage"))->click();
    EXPECT_TRUE(row->isEnabled());
    EXPECT_DOUBLE_EQ(static_cast<QGraphicsOpacityEffect*>(row->graphicsEffect())->opacity(), 1.0);
    s.toggle(QStringLiteral("pillAlwaysShow"))->click();
    EXPECT_FALSE(Settings::shared().boolean(QStringLiteral("pillAlwaysShow"), true));
}

TEST_F(PillSectionTest, ShowMeAsksForThePreview) {
    PillSection s;
    QSignalSpy preview(&AppNotices::shared(), &AppNotices::parlunePillPreview);
    s.showMe()->click();
    EXPECT_EQ(preview.size(), 1);
}

TEST_F(PillSectionTest, ValueText) {
    EXPECT_EQ(PillSection::valueText(20.7, 1, "s"), "20s");
    EXPECT_EQ(PillSection::valueText(40, 5, " words"), "40 words");
    EXPECT_EQ(PillSection::valueText(3, 0.1, "s"), "3.0s");
    EXPECT_EQ(PillSection::valueText(0.8, 0.1, "s"), "0.8s");
}

class ContextSectionTest : public HomeTest {
protected:
    static QString file(const QString& name) { return Paths::dir() + QLatin1Char('/') + name; }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(ContextSectionTest, MirrorLineFollowsTheLevels) {
    const QString lead = ContextSection::mirrorDetail(0, 0).section(QStringLiteral(". "), 0, -2) + QStringLiteral(". ");
    const auto tail = [&](int t, int s) { return ContextSection::mirrorDetail(t, s).mid(lead.size()); };
    EXPECT_EQ(tail(0, 0), "0 words caught · 0 points · Scout · 10 more to Spotter");
    EXPECT_EQ(tail(9, 1), "9 words caught · 90 points · Scout · 1 more to Spotter");
    EXPECT_EQ(tail(10, 0), "10 words caught · 100 points · Spotter · 30 more to Tracker");
    EXPECT_EQ(tail(12, 3), "12 words caught · 120 points · Spotter · 28 more to Tracker · 3-day streak");
    EXPECT_EQ(tail(299, 2), "299 words caught · 2990 points · Navigator · 1 more to Mirror Master · 2-day streak");
    EXPECT_EQ(tail(300, 1), "300 words caught · 3000 points · Mirror Master");
}

TEST_F(ContextSectionTest, SwitchesWriteTheirSettingsAndTheMirrorGatesThePulse) {
    KeepStore kept(file("kept.json"));
    MirrorStats mirror(file("mirror.json"));
    ContextSection s(kept, mirror);
    for (const char* key : {"useBoxContext", "mirrorOn", "mirrorVisual", "offerOnHighlight"})
        EXPECT_TRUE(s.toggle(QString::fromLatin1(key))->isChecked()) << key;
    s.toggle("useBoxContext")->click();
    s.toggle("offerOnHighlight")->click();
    s.toggle("mirrorVisual")->click();
    EXPECT_FALSE(Settings::shared().boolean("useBoxContext", true));
    EXPECT_FALSE(Settings::shared().boolean("offerOnHighlight", true));
    s.toggle("mirrorOn")->click();
    EXPECT_FALSE(Settings::shared().boolean("mirrorOn", true));
    EXPECT_FALSE(s.toggle("mirrorVisual")->isEnabled());
    EXPECT_FALSE(Settings::shared().boolean("mirrorVisual", true));  // kept as it was
    s.toggle("mirrorOn")->click();
    EXPECT_TRUE(s.toggle("mirrorVisual")->isEnabled());
    EXPECT_FALSE(s.toggle("mirrorVisual")->isChecked());
}

TEST_F(ContextSectionTest, ResetOfKeptWordsDeletesKeptJson) {
    const QString path = file("kept.json");
    write(path, R"({"teh|the":1,"tha|the":1,"fro|for":2})");
    KeepStore kept(path);
    MirrorStats mirror(file("mirror.json"));
    ContextSection s(kept, mirror);
    EXPECT_TRUE(s.keptText().startsWith(QStringLiteral("1 word swaps you said no to")));
    ASSERT_TRUE(s.reset()->isEnabled());
    s.reset()->click();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(s.keptText().startsWith(QStringLiteral("0 ")));
    EXPECT_FALSE(s.reset()->isEnabled());
}
}  // namespace
