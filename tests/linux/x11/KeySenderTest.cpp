/*
 * Sends key events to the X server and checks them at both ends: the text that appears in a
 * focused Qt box, and the sender's own record of what it sent. The sender is one shared instance,
 * so its record can already hold entries from earlier tests; the tests therefore look at its tail
 * or compare its size before and after.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/Keys.h"
#include "linux/x11/X11KeySender.h"
#include "support/TestHome.h"
#include "support/XDriver.h"

namespace {

class KeySenderTest : public HomeTest {
protected:
    // The window has to be active before the box takes the focus, as the keys go to whatever has
    // the focus.
    void SetUp() override {
        HomeTest::SetUp();
        box_.resize(400, 200);
        ASSERT_TRUE(XDriver::activate(box_));
        box_.setFocus();
    }
    bool waitForText(const QString& text) {
        // The wait runs the event loop, without which the box would never handle the keys; it ends
        // as soon as the text matches.
        return QTest::qWaitFor([&] { return box_.toPlainText() == text; }, 60000);
    }
    QPlainTextEdit box_;
};

TEST_F(KeySenderTest, TypesKeysAndChordsIntoTheFocusedBox) {
    X11KeySender& sender = X11KeySender::instance();
    ASSERT_TRUE(sender.send(Keys::H, KeyFlag::Shift));
    ASSERT_TRUE(sender.send(Keys::I));
    ASSERT_TRUE(sender.send(Keys::Digit1, KeyFlag::Shift));
    ASSERT_TRUE(sender.send(Keys::Space));
    ASSERT_TRUE(sender.send(Keys::Digit7));
    EXPECT_TRUE(waitForText(QStringLiteral("Hi! 7"))) << box_.toPlainText().toStdString();
    // Control+A then a letter replaces everything: the modifier really reached the box.
    ASSERT_TRUE(sender.send(Keys::A, KeyFlag::Control));
    ASSERT_TRUE(sender.send(Keys::X));
    EXPECT_TRUE(waitForText(QStringLiteral("x"))) << box_.toPlainText().toStdString();
}

TEST_F(KeySenderTest, KeepsARecordOfWhatItSent) {
    X11KeySender& sender = X11KeySender::instance();
    ASSERT_TRUE(sender.send(Keys::V, KeyFlag::Control, 77));
    const QList<SentKey> sent = sender.sent();
    ASSERT_GE(sent.size(), 4);
    // One chord leaves four entries: Control down, V down, V up, Control up. All four carry the
    // chord's tag and flags, Control's own included.
    const QList<SentKey> last = sent.mid(sent.size() - 4);
    const quint16 codes[] = {Keys::Control, Keys::V, Keys::V, Keys::Control};
    const bool downs[] = {true, true, false, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(last[i].keyCode, codes[i]);
        EXPECT_EQ(last[i].down, downs[i]);
        EXPECT_EQ(last[i].tag, 77u);
        EXPECT_EQ(last[i].flags, KeyFlag::Control);
    }
}

TEST_F(KeySenderTest, ClaimsEachSentEventOnce) {
    X11KeySender& sender = X11KeySender::instance();
    // Different tags, 5 and 6, show later which of the two events a claim returned.
    ASSERT_TRUE(sender.key(Keys::Shift, true, 5));
    ASSERT_TRUE(sender.key(Keys::Shift, false, 6));
    // The keycode is the live keymap's; find it through the claim of the press.
    int shift = 0;
    // X keycodes run from 8 to 255; the loop stops at the first one whose press is claimed as
    // Shift.
    for (int code = 8; code < 256 && !shift; ++code) {
        if (auto press = sender.claim(code, true); press && press->keyCode == Keys::Shift) {
            EXPECT_EQ(press->tag, 5u);
            shift = code;
        }
    }
    ASSERT_NE(shift, 0);
    // The loop already took this press, so a second claim finds nothing, while the release is
    // still there to claim.
    EXPECT_FALSE(sender.claim(shift, true));
    const auto release = sender.claim(shift, false);
    ASSERT_TRUE(release);
    EXPECT_EQ(release->tag, 6u);
    EXPECT_FALSE(sender.claim(shift, false));
}

TEST_F(KeySenderTest, RefusesAKeyTheLayoutLacks) {
    X11KeySender& sender = X11KeySender::instance();
    const int before = sender.sent().size();
    EXPECT_FALSE(sender.send(Keys::Function));
    // A refused key leaves no entry, not even a press without its release.
    EXPECT_EQ(sender.sent().size(), before);
    EXPECT_TRUE(TestHome::logLines().join('\n').contains(QStringLiteral("not on this keyboard layout")));
}

}  // namespace
