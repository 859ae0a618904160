#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>

#include "input/Hotkey.h"
#include "platform/KeySender.h"
#include "platform/Keys.h"
#include "support/KeyBox.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"
using XDriver::xdotool;

namespace {

class HotkeyDesktopTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        box_.resize(400, 200);
        ASSERT_TRUE(XDriver::activate(box_));
        box_.setFocus();
        hotkey_.onDown = [this] { ++downs_; };
        hotkey_.onUp = [this] { ++ups_; };
        hotkey_.onOtherKey = [this](quint16 code) { others_ << code; };
    }
    void TearDown() override { xdotool({"keyup", "shift", "super", "ctrl", "alt", "Alt_R", "space"}); }
    // Lets every event already sent arrive (a key of our own goes through the server after them).
    void settle() {
        const int before = others_.size();
        ASSERT_TRUE(xdotool({"key", "F12"}));
        ASSERT_TRUE(waitServing([&] { return others_.size() > before && others_.last() == Keys::F12; }));
    }

    KeyBox box_;
    Hotkey hotkey_;
    int downs_ = 0, ups_ = 0;
    QList<quint16> others_;
};

TEST_F(HotkeyDesktopTest, ShiftSuperFromAnotherProgramGoesDownAndUp) {
    hotkey_.install();
    ASSERT_TRUE(xdotool({"keydown", "shift+super"}));
    ASSERT_TRUE(waitServing([&] { return downs_ == 1; }));
    EXPECT_TRUE(hotkey_.isDown());
    ASSERT_TRUE(xdotool({"keyup", "shift+super"}));
    ASSERT_TRUE(waitServing([&] { return ups_ == 1; }));
    settle();
    EXPECT_EQ(downs_, 1);
    EXPECT_EQ(ups_, 1);
}

TEST_F(HotkeyDesktopTest, RightAltAloneIsTheRightOptionChord) {
    hotkey_.setKey(TalkKey(QStringLiteral("rightOption")));
    ASSERT_TRUE(xdotool({"keydown", "Alt_L"}));
    ASSERT_TRUE(xdotool({"keyup", "Alt_L"}));
    settle();
    EXPECT_EQ(downs_, 0);
    ASSERT_TRUE(xdotool({"keydown", "Alt_R"}));
    ASSERT_TRUE(waitServing([&] { return downs_ == 1; }));
    ASSERT_TRUE(xdotool({"keyup", "Alt_R"}));
    ASSERT_TRUE(waitServing([&] { return ups_ == 1; }));
}

TEST_F(HotkeyDesktopTest, SwallowedChordTypesNothingAndRepeatsGiveOneDownOneUp) {
    hotkey_.setKey(TalkKey(QStringLiteral("custom|786432|49|Space")));
    ASSERT_TRUE(xdotool({"keydown", "ctrl+alt+space"}));
    ASSERT_TRUE(waitServing([&] { return downs_ == 1; }));
    // The key held down: further presses of it are what the server's auto-repeat sends.
    ASSERT_TRUE(xdotool({"keydown", "space"}));
    ASSERT_TRUE(xdotool({"keydown", "space"}));
    ASSERT_TRUE(xdotool({"keyup", "space"}));
    ASSERT_TRUE(waitServing([&] { return ups_ == 1; }));
    ASSERT_TRUE(xdotool({"keyup", "ctrl+alt"}));
    ASSERT_TRUE(xdotool({"type", "ok"}));
    ASSERT_TRUE(waitServing([&] { return box_.toPlainText() == QStringLiteral("ok"); }))
        << box_.toPlainText().toStdString();
    settle();
    EXPECT_EQ(downs_, 1);
    EXPECT_EQ(ups_, 1);
    EXPECT_FALSE(box_.presses.contains(Qt::Key_Space));
    EXPECT_FALSE(others_.contains(Keys::Space));
    // Space on its own is not the chord: it types and is not another key either.
    ASSERT_TRUE(xdotool({"key", "space"}));
    ASSERT_TRUE(waitServing([&] { return box_.toPlainText() == QStringLiteral("ok "); }));
    EXPECT_EQ(downs_, 1);
}

TEST_F(HotkeyDesktopTest, OurOwnModifierKeysDoNotCompleteTheChord) {
    hotkey_.install();
    ASSERT_TRUE(xdotool({"keydown", "shift"}));
    ASSERT_TRUE(KeySender::shared().key(Keys::Command, true));
    ASSERT_TRUE(KeySender::shared().key(Keys::Command, false));
    settle();
    EXPECT_EQ(downs_, 0);
    // The user's own Super does.
    ASSERT_TRUE(xdotool({"keydown", "super"}));
    ASSERT_TRUE(waitServing([&] { return downs_ == 1; }));
}

TEST_F(HotkeyDesktopTest, ReportsOtherKeysIncludingOurs) {
    hotkey_.install();
    ASSERT_TRUE(xdotool({"key", "b"}));
    ASSERT_TRUE(KeySender::shared().send(Keys::J, KeyFlag::Control));
    settle();
    EXPECT_TRUE(others_.contains(Keys::B));
    EXPECT_TRUE(others_.contains(Keys::J));
    EXPECT_EQ(downs_, 0);
}

}  // namespace
