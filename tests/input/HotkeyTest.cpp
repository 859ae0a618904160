#include <gtest/gtest.h>

#include "input/Hotkey.h"
#include "platform/Keys.h"
#include "support/ManualClock.h"
#include "support/ScriptedKeyWatch.h"
#include "support/TestHome.h"

namespace {

const QString missed = QStringLiteral("talk key: release was missed (focus moved?), finishing");

class HotkeyTest : public HomeTest {
protected:
    void start(const QString& raw) {
        hotkey_ = std::make_unique<Hotkey>(keys_);
        hotkey_->onDown = [this] { trail_ << "down"; };
        hotkey_->onUp = [this] { trail_ << "up"; };
        hotkey_->onOtherKey = [this](quint16 code) { trail_ << QString::number(code); };
        hotkey_->setKey(TalkKey(raw));
        hotkey_->install();
    }
    void TearDown() override { Hotkey::setPaused(false); }
    QStringList take() { return std::exchange(trail_, {}); }

    ManualClock clock_;
    ScriptedKeyWatch keys_;
    std::unique_ptr<Hotkey> hotkey_;
    QStringList trail_;
};

TEST_F(HotkeyTest, StartsAsShiftCommandAndUp) {
    Hotkey hotkey(keys_);
    EXPECT_EQ(hotkey.key().raw(), QStringLiteral("shiftCommand"));
    EXPECT_FALSE(hotkey.isDown());
    EXPECT_EQ(hotkey.misses(), 0);
    EXPECT_EQ(keys_.watches(), 0);
    EXPECT_EQ(clock_.pendingTimers(), 0);
}

TEST_F(HotkeyTest, ModifierChordGoesDownWhenExactlyItsModifiersAreHeld) {
    start("shiftCommand");
    keys_.press(Keys::Shift);
    EXPECT_TRUE(take().isEmpty());
    keys_.press(Keys::RightCommand);
    EXPECT_EQ(take(), QStringList{"down"});
    EXPECT_TRUE(hotkey_->isDown());
    // Repeated modifier events report nothing twice; a further modifier reports up, its release down.
    keys_.press(Keys::Shift);
    EXPECT_TRUE(take().isEmpty());
    keys_.press(Keys::Option);
    EXPECT_EQ(take(), QStringList{"up"});
    keys_.release(Keys::Option);
    EXPECT_EQ(take(), QStringList{"down"});
    keys_.release(Keys::Shift);
    EXPECT_EQ(take(), QStringList{"up"});
    keys_.release(Keys::RightCommand);
    EXPECT_TRUE(take().isEmpty());
    EXPECT_EQ(clock_.pendingTimers(), 0);
}

TEST_F(HotkeyTest, RightOptionIgnoresTheLeftOne) {
    start("rightOption");
    keys_.press(Keys::Option);
    keys_.release(Keys::Option);
    EXPECT_TRUE(take().isEmpty());
    keys_.press(Keys::RightOption);
    keys_.release(Keys::RightOption);
    EXPECT_EQ(take(), (QStringList{"down", "up"}));
    // Left Option held while the right one goes down and up still counts.
    keys_.press(Keys::Option);
    keys_.press(Keys::RightOption);
    keys_.release(Keys::RightOption);
    EXPECT_EQ(take(), (QStringList{"down", "up"}));
}

TEST_F(HotkeyTest, FnIsReportedUnavailable) {
    start("fn");
    EXPECT_TRUE(TestHome::logLines().join('\n').contains(QStringLiteral("an Fn talk key never fires")));
    keys_.press(Keys::Control);
    keys_.release(Keys::Control);
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(HotkeyTest, KeyChordIsSwallowedAndRepeatsReportNothing) {
    start("custom|786432|49|Space");
    ASSERT_EQ(keys_.swallowed().size(), 1);
    EXPECT_EQ(keys_.swallowed()[0].keyCode, Keys::Space);
    EXPECT_EQ(keys_.swallowed()[0].flags, KeyFlag::Control | KeyFlag::Option);

    keys_.press(Keys::Control);
    keys_.press(Keys::Option);
    EXPECT_TRUE(take().isEmpty()) << "modifiers alone are not the chord";
    keys_.press(Keys::Space);
    keys_.press(Keys::Space);
    keys_.press(Keys::Space);
    EXPECT_EQ(take(), QStringList{"down"});
    // Other keys while the chord is held are reported; releasing a modifier first does not end it.
    keys_.tap(Keys::K, "k");
    EXPECT_EQ(take(), QStringList{QString::number(Keys::K)});
    keys_.release(Keys::Option);
    EXPECT_TRUE(take().isEmpty());
    keys_.release(Keys::Space);
    EXPECT_EQ(take(), QStringList{"up"});
    // A second release (some drivers send two) changes nothing.
    keys_.release(Keys::Space);
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(HotkeyTest, KeyChordWithOtherModifiersIsNeitherTheChordNorAnotherKey) {
    start("custom|786432|49|Space");
    keys_.tap(Keys::Space);
    keys_.press(Keys::Control);
    keys_.tap(Keys::Space);
    keys_.press(Keys::Option);
    keys_.press(Keys::Shift);
    keys_.tap(Keys::Space);
    EXPECT_TRUE(take().isEmpty());
    keys_.tap(Keys::Return);
    EXPECT_EQ(take(), QStringList{QString::number(Keys::Return)});
}

TEST_F(HotkeyTest, AutoRepeatOfAKeyHeldBeforeTheModifiersIsNotTheChord) {
    start("custom|786432|49|Space");
    keys_.press(Keys::Space);
    keys_.press(Keys::Control);
    keys_.press(Keys::Option);
    keys_.press(Keys::Space);  // a repeat, now with exactly the chord's modifiers
    keys_.release(Keys::Space);
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(HotkeyTest, ModifierChordReportsEveryOtherKeyDown) {
    start("shiftCommand");
    keys_.tap(Keys::Space);
    keys_.press(Keys::A);
    keys_.press(Keys::A);  // auto-repeat: each key-down counts
    keys_.release(Keys::A);
    EXPECT_EQ(take(), (QStringList{"49", "0", "0"}));
}

TEST_F(HotkeyTest, WatchdogFinishesAMissedRelease) {
    start("shiftCommand");
    keys_.press(Keys::Shift);
    keys_.press(Keys::Command);
    ASSERT_EQ(take(), QStringList{"down"});
    // Held for a while: the watchdog keeps quiet, with extra modifiers allowed.
    keys_.press(Keys::Control);
    ASSERT_EQ(take(), QStringList{"up"});
    keys_.release(Keys::Control);
    ASSERT_EQ(take(), QStringList{"down"});
    clock_.advance(1.0);
    EXPECT_TRUE(hotkey_->isDown());

    keys_.releaseUnseen(Keys::Command);
    clock_.advance(0.1);
    EXPECT_TRUE(hotkey_->isDown());
    EXPECT_EQ(hotkey_->misses(), 1);
    clock_.advance(0.1);
    EXPECT_FALSE(hotkey_->isDown());
    EXPECT_EQ(take(), QStringList{"up"});
    EXPECT_TRUE(TestHome::logLines().contains(missed));
    EXPECT_EQ(clock_.pendingTimers(), 0);
}

TEST_F(HotkeyTest, WatchdogNeedsTwoMissesInARow) {
    start("custom|786432|49|Space");
    keys_.press(Keys::Control);
    keys_.press(Keys::Option);
    keys_.press(Keys::Space);
    ASSERT_EQ(take(), QStringList{"down"});
    keys_.releaseUnseen(Keys::Space);
    clock_.advance(0.1);
    EXPECT_EQ(hotkey_->misses(), 1);
    // Held again before the second tick: the count starts over.
    keys_.press(Keys::Space);
    clock_.advance(0.1);
    EXPECT_EQ(hotkey_->misses(), 0);
    keys_.releaseUnseen(Keys::Space);
    clock_.advance(0.2);
    EXPECT_EQ(take(), QStringList{"up"});
    EXPECT_FALSE(TestHome::logLines().filter(missed).isEmpty());
}

TEST_F(HotkeyTest, WatchdogChecksTheRightOptionKeyItself) {
    start("rightOption");
    keys_.press(Keys::Option);
    keys_.press(Keys::RightOption);
    ASSERT_EQ(take(), QStringList{"down"});
    keys_.releaseUnseen(Keys::RightOption);
    clock_.advance(0.25);
    EXPECT_EQ(take(), QStringList{"up"}) << "the left Option key still held is not the right one";
}

TEST_F(HotkeyTest, PausedChordNeitherGoesDownNorIsSwallowed) {
    start("custom|786432|49|Space");
    Hotkey::setPaused(true);
    EXPECT_TRUE(Hotkey::paused());
    EXPECT_TRUE(keys_.swallowed().isEmpty()) << "a recorder must hear the chord";
    keys_.press(Keys::Control);
    keys_.press(Keys::Option);
    keys_.tap(Keys::Space);
    keys_.tap(Keys::K);
    EXPECT_EQ(take(), QStringList{QString::number(Keys::K)});
    Hotkey::setPaused(false);
    EXPECT_EQ(keys_.swallowed().size(), 1);
    keys_.tap(Keys::Space);
    EXPECT_EQ(take(), (QStringList{"down", "up"}));
}

TEST_F(HotkeyTest, PausedModifierChordChangesNothing) {
    start("shiftCommand");
    keys_.press(Keys::Shift);
    keys_.press(Keys::Command);
    ASSERT_EQ(take(), QStringList{"down"});
    Hotkey::setPaused(true);
    keys_.release(Keys::Command);
    EXPECT_TRUE(hotkey_->isDown());
    keys_.tap(Keys::A);
    EXPECT_EQ(take(), QStringList{"0"});
    Hotkey::setPaused(false);
    keys_.release(Keys::Shift);
    EXPECT_EQ(take(), QStringList{"up"});
}

TEST_F(HotkeyTest, AssigningTheKeyReinstallsOnlyWhenItDiffers) {
    start("custom|786432|49|Space");
    const int calls = keys_.swallowCalls;
    hotkey_->setKey(TalkKey(QStringLiteral("custom|786432|49|Space")));
    EXPECT_EQ(keys_.swallowCalls, calls);
    hotkey_->setKey(TalkKey(QStringLiteral("custom|1179648|40|K")));
    EXPECT_EQ(keys_.watches(), 1);
    ASSERT_EQ(keys_.swallowed().size(), 1);
    EXPECT_EQ(keys_.swallowed()[0].keyCode, Keys::K);
    EXPECT_EQ(keys_.swallowed()[0].flags, KeyFlag::Shift | KeyFlag::Command);
    hotkey_->setKey(TalkKey(QStringLiteral("shiftCommand")));
    EXPECT_TRUE(keys_.swallowed().isEmpty());
    EXPECT_EQ(keys_.watches(), 1);
    hotkey_->install();
    hotkey_->install();
    EXPECT_EQ(keys_.watches(), 1);
}

TEST_F(HotkeyTest, ChordThatCannotBeTakenIsLoggedAndNeverGoesDown) {
    keys_.refuseSwallow = true;
    start("custom|786432|49|Space");
    EXPECT_FALSE(TestHome::logLines().filter(QStringLiteral("talk key: couldn't watch keys")).isEmpty());
    keys_.press(Keys::Control);
    keys_.press(Keys::Option);
    keys_.tap(Keys::Space);
    keys_.tap(Keys::K);
    EXPECT_EQ(take(), QStringList{QString::number(Keys::K)}) << "the other-key watch is installed regardless";
    // A later install tries again.
    keys_.refuseSwallow = false;
    hotkey_->install();
    keys_.tap(Keys::Space);
    EXPECT_EQ(take(), (QStringList{"down", "up"}));
}

TEST_F(HotkeyTest, ChordNamingNoKeysNeverGoesDown) {
    start("custom|0|-1|");
    keys_.press(Keys::Shift);
    keys_.release(Keys::Shift);
    clock_.advance(1);
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(HotkeyTest, OwnModifierKeysAreNotTheUsers) {
    start("custom|1179648|-1|");  // Shift + Command, custom form
    keys_.press(Keys::Shift);
    KeyEvent ours;
    ours.keyCode = Keys::Command;
    ours.down = true;
    ours.ours = true;
    ours.flags = KeyFlag::Shift | KeyFlag::Command;
    keys_.deliver(ours);
    EXPECT_TRUE(take().isEmpty());
    keys_.press(Keys::Command);
    EXPECT_EQ(take(), QStringList{"down"});
}

TEST_F(HotkeyTest, WithoutADisplayNothingIsReported) {
    keys_.unavailable = true;
    start("custom|786432|49|Space");
    EXPECT_EQ(keys_.swallowCalls, 0);
    EXPECT_TRUE(TestHome::logLines().filter(QStringLiteral("talk key")).isEmpty());
    keys_.tap(Keys::Space);
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(HotkeyTest, GoneWatcherLeavesNoTimerOrWatch) {
    start("shiftCommand");
    keys_.press(Keys::Shift);
    keys_.press(Keys::Command);
    ASSERT_EQ(take(), QStringList{"down"});
    hotkey_.reset();
    EXPECT_EQ(keys_.watches(), 0);
    clock_.advance(1);
    EXPECT_EQ(clock_.pendingTimers(), 0);
    keys_.release(Keys::Command);
    EXPECT_TRUE(take().isEmpty());
}

}  // namespace
