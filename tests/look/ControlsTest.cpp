/*
 * Checks the small drawn controls: two brooms, massaging hands, a key cap and an on/off switch.
 * The animated ones compute a frame from a time and a size in a static function, so their geometry
 * is compared with plain numbers and needs no timer. Widgets are then made to check sizes,
 * accessible names and when they tick, and the switch is clicked to check its value, signal and
 * accessible state. The picture tests count pixels close to a colour instead of comparing whole
 * images.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include "look/BroomIcon.h"
#include "look/KeyCap.h"
#include "look/MassageHands.h"
#include "look/OnOffSwitch.h"
#include "look/SweepingBroom.h"
#include "support/Shots.h"
#include "support/TestHome.h"

namespace {
using ControlsTest = HomeTest;

TEST_F(ControlsTest, BroomHandleNeverThinnerThanTheMinimum) {
    // At 40 the width is 0.11 × 40 = 4.4. At 10 the same share would be 1.1, so the minimum of 1.4
    // applies.
    EXPECT_DOUBLE_EQ(BroomIcon::handleWidth(10), 1.4);
    EXPECT_DOUBLE_EQ(BroomIcon::handleWidth(40), 4.4);
    BroomIcon broom(16);
    EXPECT_EQ(broom.size(), QSize(16, 16));
    EXPECT_EQ(broom.accessibleName(), QStringLiteral("Groom"));
}

TEST_F(ControlsTest, SweepingBroomFrames) {
    const double size = 20;
    // t = 0.1: sin(2π·0.14) > 0, so the dust drifts left as it rises (x falls with the phase).
    const SweepingBroom::Frame up = SweepingBroom::frame(0.1, size);
    // The sign of the swing decides which way the dust drifts, so the positions below hold only if
    // this does.
    ASSERT_GT(up.swing, 0);
    EXPECT_DOUBLE_EQ(up.rotation, 20 * up.swing);
    EXPECT_DOUBLE_EQ(up.shiftX, 0.12 * size * up.swing);
    const double f0 = 0.14;  // fractional part of 1.4 × 0.1
    // 20 × (0.25 - 0.45 × 0.14) = 3.74, a little left of the starting point at 5.
    EXPECT_NEAR(up.dots[0].x, size * (0.25 - 0.45 * f0), 1e-9);
    EXPECT_NEAR(up.dots[0].y, -0.35 * size * f0, 1e-9);
    EXPECT_NEAR(up.dots[0].opacity, 0.55 * (1 - f0), 1e-9);
    EXPECT_DOUBLE_EQ(up.dots[0].diameter, 0.13 * size);
    EXPECT_NEAR(up.dots[1].y, -0.35 * size * (f0 + 1.0 / 3), 1e-9);  // a third of a cycle on

    // t = 0.5: sin(2π·0.7) < 0, so the dots drift right: x grows with the phase.
    const SweepingBroom::Frame down = SweepingBroom::frame(0.5, size);
    ASSERT_LT(down.swing, 0);
    const double f = 0.7;
    // The phase is 1.4 × 0.5 = 0.7, so x = 20 × (0.25 + 0.45 × 0.7) = 11.3.
    EXPECT_NEAR(down.dots[0].x, size * (0.25 + 0.45 * f), 1e-9);
    EXPECT_GT(down.dots[0].x, size * 0.25);

    SweepingBroom broom(16);
    EXPECT_EQ(broom.size(), QSize(23, 16));  // 1.4 × 16 rounded up
    EXPECT_EQ(broom.accessibleName(), QStringLiteral("Grooming"));
}

TEST_F(ControlsTest, RestingHandsLeanOutwardsAndDoNotAnimate) {
    // With moving false the time must have no effect, whatever it is.
    const MassageHands::Frame rest = MassageHands::frame(123.45, 16, false);
    EXPECT_EQ(rest.first.rotation, -25);
    EXPECT_EQ(rest.second.rotation, 25);
    EXPECT_EQ(rest.first.shiftY, 0);
    EXPECT_EQ(rest.second.shiftY, 0);
    EXPECT_TRUE(rest.second.mirrored);

    const MassageHands::Frame moving = MassageHands::frame(0.1, 16, true);
    EXPECT_GT(moving.bob, 0);
    EXPECT_DOUBLE_EQ(moving.first.shiftY, -moving.second.shiftY);  // opposite vertical phase
    // The moving hand swings by up to 6 degrees for each unit of bob around its resting angle of
    // -25.
    EXPECT_DOUBLE_EQ(moving.first.rotation, 6 * moving.bob - 25);

    // The timer runs only while the hands are both visible and moving: shown but still does not
    // tick, and hiding stops it with moving still set.
    MassageHands hands(16, false);
    hands.show();
    EXPECT_FALSE(hands.ticking());
    hands.setMoving(true);
    EXPECT_TRUE(hands.ticking());
    hands.hide();
    EXPECT_FALSE(hands.ticking());
    EXPECT_EQ(hands.accessibleName(), QStringLiteral("Massage"));
}

TEST_F(ControlsTest, SwitchFlipsFromTheValueCurrentAtEachPress) {
    OnOffSwitch sw(false);
    sw.show();
    QSignalSpy spy(&sw, &OnOffSwitch::onChanged);
    // Fetched once and read again after each click, so it has to report the switch's present
    // state. Qt owns the interface, so it is not deleted here.
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(&sw);
    EXPECT_EQ(heard->role(), QAccessible::CheckBox);
    EXPECT_FALSE(heard->state().checked);
    QTest::mouseClick(&sw, Qt::LeftButton);
    EXPECT_TRUE(sw.on());
    EXPECT_TRUE(heard->state().checked);
    QTest::mouseClick(&sw, Qt::LeftButton);
    EXPECT_FALSE(sw.on());
    // Must hold before the two entries are read by index.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
    // The caller changing its value is shown, not reported back.
    sw.setOn(true);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(ControlsTest, SwitchLooks) {
    for (bool on : {true, false}) {
        OnOffSwitch sw(on);
        sw.show();
        const QImage shot =
            Shots::take(&sw, QStringLiteral("look"), on ? QStringLiteral("switch-on") : QStringLiteral("switch-off"));
        ASSERT_EQ(shot.size(), QSize(66, 28));
        const QColor track = on ? OnOffSwitch::green() : OnOffSwitch::red();
        // More than 400 of the 66 × 28 = 1848 pixels must be close to the track's colour.
        EXPECT_GT(Shots::count(shot, track, 8), 400);
        // The knob is white at its side: the centre of the knob's place.
        const int knobCentre = int(OnOffSwitch::knobX(on) + 11);
        EXPECT_EQ(shot.pixelColor(knobCentre, 14), QColor(Qt::white));
        // Where the knob would sit in the other state. White here would mean that the knob is
        // drawn on the wrong side.
        const int otherSide = int(OnOffSwitch::knobX(!on) + 11);
        EXPECT_NE(shot.pixelColor(otherSide, 4), QColor(Qt::white));
    }
}

TEST_F(ControlsTest, KeyCapKeepsItsMinimumAndWidensForLongLabels) {
    KeyCap one(QStringLiteral("A"));
    KeyCap longer(QStringLiteral("Right Super + Space"));
    EXPECT_EQ(one.sizeHint().width(), 30 + 8);
    EXPECT_GE(one.sizeHint().height(), 28);
    // The short cap is 38 wide, so the long one must be wider than 98.
    EXPECT_GT(longer.sizeHint().width(), one.sizeHint().width() + 60);
    EXPECT_EQ(longer.accessibleName(), QStringLiteral("Right Super + Space"));
}

TEST_F(ControlsTest, PictureOfTheIcons) {
    QWidget row;
    // The layout makes the widgets children of row, which deletes them when it goes.
    auto* layout = new QHBoxLayout(&row);
    auto* broom = new BroomIcon(32);
    auto* sweeping = new SweepingBroom(32);
    auto* hands = new MassageHands(32, false);
    auto* cap = new KeyCap(QStringLiteral("⇧ Super"));
    // A fixed moment keeps the picture the same from run to run.
    sweeping->freezeAt(0.1);
    // The casts give the list one element type, as the four pointers have different ones.
    for (QWidget* w : {static_cast<QWidget*>(broom), static_cast<QWidget*>(sweeping), static_cast<QWidget*>(hands),
                       static_cast<QWidget*>(cap)})
        layout->addWidget(w);
    row.show();
    // Lets the showing and the layout take effect before pictures are taken.
    QApplication::processEvents();
    const QImage shot = Shots::take(&row, QStringLiteral("look"), QStringLiteral("icons"));
    const QColor ink = row.palette().color(QPalette::WindowText);
    EXPECT_GT(Shots::count(broom->grab().toImage(), ink, 40), 40);
    EXPECT_GT(Shots::count(hands->grab().toImage(), ink, 40), 80);
    EXPECT_FALSE(sweeping->ticking());  // a frozen frame needs no timer
}
}  // namespace
