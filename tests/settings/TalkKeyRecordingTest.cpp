/*
 * Plays scripted key events into a talk key recording and reads back the "hotkey" setting it
 * writes. The fixture installs its own key watch as the shared one before each test, so keys
 * pressed on it reach the recording after start(). An accepted chord is stored, ends the recording
 * and lifts the pause on Hotkey; a refused one leaves a warning and the recording goes on.
 */
#include <gtest/gtest.h>

#include "core/Settings.h"
#include "input/Hotkey.h"
#include "platform/Keys.h"
#include "settings/TalkKeyRecording.h"
#include "support/ScriptedHotKeys.h"
#include "support/ScriptedKeyWatch.h"
#include "support/TestHome.h"

namespace {
class TalkKeyRecordingTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        KeyWatch::setShared(&keys_);
    }
    void TearDown() override {
        // The shared watch points at a member of this fixture, so it is cleared before that member
        // is destroyed. The pause is static state too, and a test that stops in mid-recording
        // could hand it to the next one.
        KeyWatch::setShared(nullptr);
        Hotkey::setPaused(false);
    }
    static QString stored() { return Settings::shared().string(QStringLiteral("hotkey"), QStringLiteral("unset")); }
    void chord(std::initializer_list<quint16> keys) {
        for (quint16 k : keys) keys_.press(k);
        for (quint16 k : keys) keys_.release(k);
    }
    ScriptedKeyWatch keys_;
    ScriptedHotKeys hotKeys_;
};

TEST_F(TalkKeyRecordingTest, ModifierChordsBecomeTheirNamedOrCustomForms) {
    struct Case {
        std::vector<quint16> keys;
        QString stored;
    };
    // The number in a custom form is the sum of the modifier bits: Control is 262144 and Option
    // 524288, which gives 786432. Without an ordinary key in the chord the key code is -1 and no
    // key name follows. The order of pressing must not matter, hence both orders of Shift and
    // Command.
    const std::vector<Case> cases = {
        {{Keys::Shift, Keys::Command}, "shiftCommand"},
        {{Keys::Command, Keys::Shift}, "shiftCommand"},
        {{Keys::RightOption}, "rightOption"},
        {{Keys::Control, Keys::Option}, "custom|786432|-1|"},
        {{Keys::Control, Keys::Shift, Keys::Command}, "custom|1441792|-1|"},
    };
    for (const Case& c : cases) {
        TalkKeyRecording r;
        r.start();
        EXPECT_TRUE(Hotkey::paused());
        for (quint16 k : c.keys) keys_.press(k);
        for (quint16 k : c.keys) keys_.release(k);
        EXPECT_EQ(stored(), c.stored);
        EXPECT_FALSE(r.recording());
        EXPECT_FALSE(Hotkey::paused());
    }
}

TEST_F(TalkKeyRecordingTest, KeysWithModifiersOrFKeysAloneAreStored) {
    TalkKeyRecording r;
    r.start();
    keys_.tap(Keys::Space, " ");  // a plain key: still recording
    EXPECT_TRUE(r.recording());
    keys_.press(Keys::Control);
    keys_.tap(Keys::Space, " ");
    keys_.release(Keys::Control);
    EXPECT_EQ(stored(), QStringLiteral("custom|262144|49|Space"));

    r.start();
    keys_.tap(Keys::F5);
    EXPECT_EQ(stored(), QStringLiteral("custom|0|96|F5"));
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("talk key set: F5")));
}

TEST_F(TalkKeyRecordingTest, RefusalsKeepRecordingAndStoreNothing) {
    // A known value is stored first, so a refusal that wrote anything would show as a change.
    Settings::shared().set(QStringLiteral("hotkey"), QStringLiteral("custom|1048576|-1|"));
    TalkKeyRecording r;
    r.start();
    chord({Keys::Control});  // one modifier alone
    EXPECT_EQ(r.warning(), TalkKeyRecording::singleRefused);
    EXPECT_TRUE(r.recording());

    hotKeys_.taken.append({Keys::G, KeyFlag::Control | KeyFlag::Option});
    keys_.press(Keys::Control);
    keys_.press(Keys::Option);
    keys_.tap(Keys::G, "g");
    keys_.release(Keys::Option);
    keys_.release(Keys::Control);
    EXPECT_EQ(r.warning(), TalkKeyRecording::takenRefused);
    EXPECT_TRUE(hotKeys_.live().isEmpty());  // the trial grab is given straight back

    // Fn is sent as hand-built events: the Function flag is set on the way down and gone on the
    // way up.
    KeyEvent fnDown;
    fnDown.keyCode = Keys::Function;
    fnDown.down = true;
    fnDown.flags = KeyFlag::Function;
    KeyEvent fnUp = fnDown;
    fnUp.down = false;
    fnUp.flags = 0;
    keys_.deliver(fnDown);
    keys_.deliver(fnUp);
    EXPECT_EQ(r.warning(), TalkKeyRecording::fnRefused);
    EXPECT_TRUE(r.recording());
    EXPECT_EQ(stored(), QStringLiteral("custom|1048576|-1|"));

    keys_.tap(Keys::Escape);
    EXPECT_FALSE(r.recording());
    EXPECT_EQ(stored(), QStringLiteral("custom|1048576|-1|"));
    EXPECT_FALSE(r.choose(QStringLiteral("fn")));
    EXPECT_TRUE(r.choose(QStringLiteral("rightOption")));
    EXPECT_EQ(stored(), QStringLiteral("rightOption"));
}
}  // namespace
