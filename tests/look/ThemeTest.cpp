#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPalette>

#include "look/Card.h"
#include "look/Theme.h"
#include "support/Shots.h"
#include "support/TestHome.h"

namespace {
QColor rgbF(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// Switches the application's appearance for one test and puts it back.
class Appearance {
public:
    explicit Appearance(bool dark) : saved_(QApplication::palette()) {
        QPalette p = saved_;
        p.setColor(QPalette::Window, dark ? QColor(30, 30, 32) : QColor(240, 240, 240));
        p.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        QApplication::setPalette(p);
    }
    ~Appearance() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

using ThemeTest = HomeTest;

TEST_F(ThemeTest, CardFollowsTheAppearance) {
    {
        Appearance dark(true);
        EXPECT_TRUE(Theme::isDark());
        EXPECT_EQ(Theme::card().resolve(), rgbF(0.165, 0.165, 0.18));
        EXPECT_EQ(Theme::line().resolve(), rgbF(0.26, 0.26, 0.28));
        EXPECT_EQ(Theme::accent().resolve(), rgbF(0.36, 0.76, 0.71));
    }
    Appearance light(false);
    EXPECT_FALSE(Theme::isDark());
    EXPECT_EQ(Theme::card().resolve(), QColor(Qt::white));
    EXPECT_EQ(Theme::line().resolve(), rgbF(0.9, 0.89, 0.86));
    EXPECT_EQ(Theme::accent().resolve(), rgbF(0.06, 0.42, 0.4));
}

TEST_F(ThemeTest, FixedColoursIgnoreTheAppearance) {
    for (bool dark : {false, true}) {
        Appearance a(dark);
        EXPECT_EQ(Theme::ring(), rgbF(0.36, 0.76, 0.71));
        EXPECT_EQ(Theme::ringNS(), Theme::ring());
        EXPECT_EQ(Theme::deepNS(), rgbF(0.06, 0.42, 0.4));
    }
}

TEST_F(ThemeTest, DynamicColoursOfOurOwnResolveAtDrawTime) {
    const DynamicColor paper = Theme::dyn(QColor(250, 240, 200), QColor(60, 50, 20));
    Appearance light(false);
    EXPECT_EQ(paper.resolve(), QColor(250, 240, 200));
    {
        Appearance dark(true);
        EXPECT_EQ(paper.resolve(), QColor(60, 50, 20));
    }
    EXPECT_EQ(paper.resolve(), QColor(250, 240, 200));
}

TEST_F(ThemeTest, CardAddsNoPaddingAndRedrawsInTheOtherAppearance) {
    Appearance light(false);
    auto* label = new QLabel(QStringLiteral("Inside"));
    label->setStyleSheet(QStringLiteral("background: transparent"));
    std::unique_ptr<CardBox> card(Card::wrap(label));
    card->resize(120, 60);
    card->show();
    QApplication::processEvents();
    EXPECT_EQ(label->geometry(), card->rect());  // the content touches the stroke

    const QImage lightShot = Shots::take(card.get(), QStringLiteral("look"), QStringLiteral("card-light"));
    EXPECT_EQ(lightShot.pixelColor(60, 30).name(), QColor(Qt::white).name());
    EXPECT_EQ(lightShot.pixelColor(60, 0).name(), rgbF(0.9, 0.89, 0.86).name());  // hairline over the content

    Appearance dark(true);
    QApplication::processEvents();
    const QImage darkShot = Shots::take(card.get(), QStringLiteral("look"), QStringLiteral("card-dark"));
    EXPECT_EQ(darkShot.pixelColor(60, 30).name(), rgbF(0.165, 0.165, 0.18).name());
    // Rounded corners: the very corner is not filled.
    EXPECT_NE(darkShot.pixelColor(0, 0).name(), rgbF(0.165, 0.165, 0.18).name());
}
}  // namespace
