/*
 * Feeds key presses from the fixture to a ToolKeyRecording and checks what it stores, refuses or
 * warns about. start pauses Hotkey and RightCommand and takes the tools' hot keys away. An
 * accepted shortcut, Escape or stop ends the recording and leads to parluneToolKeysChanged, on
 * which the hot keys can be registered again. A refused shortcut only sets a warning: the
 * recording goes on and the settings keep what they had. Tests move time with clock_, which lets
 * them check the tap limits closely.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/AppNotices.h"
#include "input/Hotkey.h"
#include "pill/PillFixture.h"
#include "pill/ToolKeyRecording.h"
#include "pill/ToolKeys.h"
#include "platform/Keys.h"
#include "hotkeys/GlobalShortcut.h"

namespace {
class ToolKeyRecordingTest : public PillFixture {
protected:
    void TearDown() override {
        // Goes through the whole id range, whether or not a test registered those ids, so no hot
        // key is left for the next test.
        for (int i = 0; i < ToolKeys::all().size(); ++i) GlobalShortcut::unregister(ToolKeys::firstHotKey + i);
        // Hotkey stays paused for a while after a recording ends, and a test may finish before
        // that, so the pause is lifted here.
        Hotkey::setPaused(false);
        PillFixture::TearDown();
    }
    static QString stored(const QString& id) { return Settings::shared().string(QStringLiteral("toolKey.") + id); }
    void chord(std::initializer_list<quint16> keys) {
        // All keys go down before the first comes up, so they count as one chord and not as single
        // taps.
        for (quint16 k : keys) keys_.press(k);
        for (quint16 k : keys) keys_.release(k);
    }
};

TEST_F(ToolKeyRecordingTest, ChordTappedTogetherIsStoredLoggedAndRegisteredAgain) {
    ToolKeyRecording r(QStringLiteral("proofread"));
    QSignalSpy announced(&AppNotices::shared(), &AppNotices::parluneToolKeysChanged);
    r.start();
    EXPECT_TRUE(r.recording());
    EXPECT_TRUE(Hotkey::paused());
    EXPECT_TRUE(RightCommand::shared().paused);
    keys_.press(Keys::Control);
    keys_.press(Keys::Option);
    EXPECT_EQ(r.held(), KeyFlag::Control | KeyFlag::Option);
    keys_.release(Keys::Control);
    keys_.release(Keys::Option);
    EXPECT_FALSE(r.recording());
    // 262144 for Control plus 524288 for Option gives 786432.
    EXPECT_EQ(stored("proofread"), QStringLiteral("tap|786432"));
    EXPECT_EQ(r.raw(), QStringLiteral("tap|786432"));
    EXPECT_EQ(announced.size(), 1);
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("shortcut set: proofread = Ctrl + Alt")));
    // The watchers come back a moment later, not at once.
    EXPECT_TRUE(Hotkey::paused());
    clock_.advance(0.31);
    EXPECT_FALSE(Hotkey::paused());
    EXPECT_FALSE(RightCommand::shared().paused);
}

TEST_F(ToolKeyRecordingTest, DoubleTapMustEndWithinTheWatchersLimit) {
    ToolKeyRecording r(QStringLiteral("crux"));
    r.start();
    keys_.tap(Keys::Option);
    // 0.45 s between the taps still counts and 0.55 s below does not, so the limit lies between
    // them.
    clock_.advance(0.45);
    keys_.tap(Keys::Option);
    EXPECT_EQ(stored("crux"), QStringLiteral("twice|524288"));

    // A second tap the watcher would not count as a double tap is not stored as one.
    ToolKeyRecording late(QStringLiteral("shot"));
    late.start();
    keys_.tap(Keys::Control);
    clock_.advance(0.55);
    keys_.tap(Keys::Control);
    EXPECT_TRUE(late.recording());
    EXPECT_FALSE(Settings::shared().contains(QStringLiteral("toolKey.shot")));
    // Neither tap found a partner in time: the result is a warning, and the recording waits for
    // another try.
    clock_.advance(0.7);
    EXPECT_EQ(late.warning(), ToolKeyRecording::oneKey);
    EXPECT_TRUE(late.recording());
}

TEST_F(ToolKeyRecordingTest, KeysNeedAStrongModifier) {
    struct Case {
        std::vector<quint16> mods;
        quint16 key;
        QString label;
        std::optional<QString> stores;  // none: refused with the hold message
    };
    // Control with Shift gives 262144 + 131072 = 393216 and is accepted, while Shift alone is
    // refused like no modifier at all. Shift with Delete is refused as well and does not clear the
    // shortcut as Delete alone would. The label p is stored as P, and Delete, which comes with an
    // empty label, gets its name.
    const std::vector<Case> cases = {
        {{Keys::Control, Keys::Shift}, Keys::P, "p", "custom|393216|35|P"},
        {{}, Keys::P, "p", std::nullopt},
        {{Keys::Shift}, Keys::P, "p", std::nullopt},
        {{Keys::Shift}, Keys::Delete, "", std::nullopt},
        {{Keys::Command}, Keys::Delete, "", "custom|1048576|51|Delete"},
    };
    for (const Case& c : cases) {
        // A value from before each case shows that a refusal leaves the stored shortcut untouched.
        put(QStringLiteral("toolKey.grab"), QStringLiteral("keep"));
        ToolKeyRecording r(QStringLiteral("grab"));
        r.start();
        for (quint16 m : c.mods) keys_.press(m);
        keys_.tap(c.key, c.label);
        for (quint16 m : c.mods) keys_.release(m);
        SCOPED_TRACE(c.key);
        if (c.stores) {
            EXPECT_FALSE(r.recording());
            EXPECT_EQ(stored("grab"), *c.stores);
        } else {
            EXPECT_TRUE(r.recording());
            EXPECT_EQ(r.warning(), ToolKeyRecording::holdModifier);
            EXPECT_EQ(stored("grab"), QStringLiteral("keep"));
        }
        r.stop();
    }
}

TEST_F(ToolKeyRecordingTest, DeleteClearsAndEscapeStoresNothing) {
    put(QStringLiteral("toolKey.shot"), QStringLiteral("tap|786432"));
    ToolKeyRecording r(QStringLiteral("shot"));
    QSignalSpy announced(&AppNotices::shared(), &AppNotices::parluneToolKeysChanged);
    r.start();
    keys_.tap(Keys::Escape);
    EXPECT_FALSE(r.recording());
    EXPECT_EQ(stored("shot"), QStringLiteral("tap|786432"));
    EXPECT_EQ(announced.size(), 1);  // registered again even so
    r.start();
    keys_.tap(Keys::Delete);
    // An empty and a null QString compare equal, so this holds whether the setting is emptied or
    // removed.
    EXPECT_EQ(stored("shot"), QString());
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("shortcut set: shot = none")));
}

TEST_F(ToolKeyRecordingTest, RefusesTheTalkKeyShiftChordsAndAnotherToolsShortcut) {
    ToolKeyRecording r(QStringLiteral("crux"));
    r.start();
    chord({Keys::Shift, Keys::Command});  // the default talk key
    // Shift + Super also breaks the rule on Shift, yet the warning names the talk key: that reason
    // comes first.
    EXPECT_EQ(r.warning(), ToolKeyRecording::talkKey);
    chord({Keys::Shift, Keys::Option});  // tapped chords with Shift never fire
    EXPECT_EQ(r.warning(), ToolKeyRecording::withShift);
    // Written while the recording runs: the clash is looked up when the chord is tapped, not when
    // the recording starts.
    put(QStringLiteral("toolKey.proofread"), QStringLiteral("tap|786432"));
    chord({Keys::Control, Keys::Option});
    EXPECT_EQ(r.warning(), QStringLiteral("That's already Proofread."));
    EXPECT_TRUE(r.recording());
    EXPECT_FALSE(Settings::shared().contains(QStringLiteral("toolKey.crux")));
    // The refusals have left r recording, so it stops before the next one listens to the same
    // keys.
    r.stop();

    // Every tool a shortcut fires is checked, those beyond the table too; with another talk key its
    // chord is free.
    put(QStringLiteral("toolKey.save"), QStringLiteral("tap|1310720"));
    put(QStringLiteral("hotkey"), QStringLiteral("rightOption"));
    ToolKeyRecording print(QStringLiteral("print"));
    print.start();
    chord({Keys::Control, Keys::Shift});
    EXPECT_EQ(print.warning(), ToolKeyRecording::withShift);
    // 1048576 for Super plus 262144 for Control is the 1310720 stored for Save. The mask is a sum,
    // so the order in which the keys go down does not matter.
    chord({Keys::Command, Keys::Control});
    EXPECT_EQ(print.warning(), QStringLiteral("That's already Save."));
    EXPECT_FALSE(Settings::shared().contains(QStringLiteral("toolKey.print")));
    chord({Keys::Option, Keys::Command});
    EXPECT_EQ(stored("print"), QStringLiteral("tap|1572864"));
}

TEST_F(ToolKeyRecordingTest, AKeyOtherToolsHaveUnderAnotherLabelIsTaken) {
    // The recorder would store a capital P, so comparing the stored texts would miss this clash.
    // Key code 35 and the modifiers decide, not the label.
    put(QStringLiteral("toolKey.words"), QStringLiteral("custom|786432|35|p"));
    ToolKeyRecording r(QStringLiteral("grab"));
    r.start();
    keys_.press(Keys::Control);
    keys_.press(Keys::Option);
    keys_.press(Keys::P, QStringLiteral("p"));
    // The refusal comes on the press itself; no key has been released yet.
    EXPECT_EQ(r.warning(), QStringLiteral("That's already Your words."));
    EXPECT_TRUE(r.recording());
    EXPECT_FALSE(Settings::shared().contains(QStringLiteral("toolKey.grab")));
}

TEST_F(ToolKeyRecordingTest, AStoredShortcutAnEarlierToolKeepsIsShownAsTaken) {
    put(QStringLiteral("toolKey.proofread"), QStringLiteral("tap|786432"));
    put(QStringLiteral("toolKey.translate"), QStringLiteral("tap|786432"));
    ToolKeyRecording kept(QStringLiteral("proofread"));
    ToolKeyRecording lost(QStringLiteral("translate"));
    // Both store the same chord, and the tool that comes first in order keeps it: proofread has no
    // clash, while translate is told about Proofread.
    EXPECT_EQ(kept.clash(), std::nullopt);
    EXPECT_EQ(lost.clash(), ToolKeyRecording::clashText(QStringLiteral("Proofread")));
    EXPECT_EQ(lost.clash(), QStringLiteral("Proofread has the same shortcut and keeps it. Pick something else."));
    // Switching the keeper off hands the keys over, and the message goes.
    put(QStringLiteral("pillTool.proofread"), false);
    ToolKeys::announce();
    EXPECT_EQ(lost.clash(), std::nullopt);
    EXPECT_EQ(kept.clash(), std::nullopt);
}

TEST_F(ToolKeyRecordingTest, StartTakesTheToolsHotKeysAwayUntilRegisteredAgain) {
    put(QStringLiteral("toolKey.proofread"), QStringLiteral("custom|786432|35|P"));
    int fired = 0;
    // The signal sent when a recording ends brings the hot keys back. The receiver is AppNotices,
    // which outlives this test, while the lambda refers to the local fired, hence the disconnect
    // at the end.
    QObject::connect(&AppNotices::shared(), &AppNotices::parluneToolKeysChanged, &AppNotices::shared(),
                     [&] { ToolKeys::registerAll([&](const QString&) { ++fired; }); });
    ToolKeys::registerAll([&](const QString&) { ++fired; });
    ASSERT_TRUE(GlobalShortcut::live(102));
    {
        ToolKeyRecording r(QStringLiteral("crux"));
        r.start();
        // The recording is for crux, yet Proofread's hot key goes too: start does not stop at the
        // keys of its own tool.
        EXPECT_FALSE(GlobalShortcut::live(102));
        EXPECT_FALSE(hotKeys_.press(Keys::P, KeyFlag::Control | KeyFlag::Option));
        r.stop();
    }
    EXPECT_TRUE(hotKeys_.press(Keys::P, KeyFlag::Control | KeyFlag::Option));
    // One call only: the press during the recording found no hot key, and registering again
    // replaced the old one rather than adding a second.
    EXPECT_EQ(fired, 1);
    QObject::disconnect(&AppNotices::shared(), &AppNotices::parluneToolKeysChanged, &AppNotices::shared(), nullptr);
}
}  // namespace
