/*
 * Runs a PortalKeyWatcher against the desktop's global shortcuts portal, with keys pressed by the
 * rig, and compares the key events it hands out with those a keyboard would give. A test binds the
 * "talk" shortcut, waits until the desktop has answered, and only then presses keys, since before
 * that the shortcut may not exist yet. The watch callbacks store or count events, and pumpUntil
 * waits, up to a limit, for them to show the expected result.
 */
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <vector>

#include "linux/portal/PortalKeyWatcher.h"
#include "platform/Keys.h"
#include "support/RigProcess.h"
#include "support/WaylandTest.h"

namespace {

// Linux input codes, as the rig's key and press take them. The watcher and its events use the Keys
// values instead, so the two sets must not be mixed.
constexpr int ctrl = 29, alt = 56, d = 32, j = 36;
constexpr quint64 ctrlAlt = KeyFlag::Control | KeyFlag::Option;

class PortalKeyWatcherTest : public WaylandTest {
protected:
    // The handle is returned through a parameter because gtest's ASSERT macros need a void
    // function. A failed ASSERT leaves only this method, so callers check HasFatalFailure() before
    // they go on.
    void bind(PortalKeyWatcher& watcher, KeyWatch::Handle& handle, quint16 key, quint64 flags) {
        handle = watcher.bindShortcut(QStringLiteral("talk"), QStringLiteral("Talk"), key, flags);
        ASSERT_TRUE(RigProcess::pumpUntil([&] { return watcher.answered(); }, 10000));
        ASSERT_TRUE(watcher.available()) << watcher.problem().toStdString();
    }
    // The condition is never true, so this waits out the whole time.
    static void settle(int ms) { RigProcess::pumpUntil([] { return false; }, ms); }
    static int count(const std::vector<KeyEvent>& events, quint16 key, bool down) {
        int n = 0;
        for (const KeyEvent& e : events) n += e.keyCode == key && e.down == down;
        return n;
    }
};

TEST_F(PortalKeyWatcherTest, TheTalkChordIsGivenToTheDesktopInItsOwnSpelling) {
    // The expected text has a fixed order of modifiers: Command | Shift is written SHIFT+LOGO,
    // with Command spelled LOGO. Letters are in lower case, while F5 keeps its capital.
    const struct {
        std::optional<quint16> key;
        quint64 flags;
        const char* trigger;
    } cases[] = {
        {Keys::D, ctrlAlt, "CTRL+ALT+d"},
        {Keys::J, KeyFlag::Command | KeyFlag::Shift, "SHIFT+LOGO+j"},
        {Keys::Space, KeyFlag::Command, "LOGO+space"},
        {Keys::F5, 0, "F5"},
        {std::nullopt, KeyFlag::Shift | KeyFlag::Command, ""},  // modifiers alone: the portal takes none
    };
    for (const auto& c : cases) EXPECT_EQ(Portal::trigger(c.key, c.flags), QString::fromLatin1(c.trigger));
}

// Held, the desktop repeats Activated; the watchers see one press of the chord and one release, in the
// order a keyboard gives them, and the held keys while it is down.
TEST_F(PortalKeyWatcherTest, AHeldShortcutIsOnePressAndOneReleaseWhateverItsRepeats) {
    PortalKeyWatcher watcher(rig.bus(), QStringLiteral("parlune_test"));
    std::vector<KeyEvent> events;
    const KeyWatch::Handle watching = watcher.watch([&](const KeyEvent& e) { events.push_back(e); });
    KeyWatch::Handle talk;
    bind(watcher, talk, Keys::D, ctrlAlt);
    if (HasFatalFailure()) return;
    EXPECT_EQ(watcher.triggerOf(QStringLiteral("talk")), QStringLiteral("Ctrl+Alt+D"));
    EXPECT_TRUE(watcher.swallow(Keys::D, ctrlAlt));
    EXPECT_FALSE(watcher.swallow(Keys::E, ctrlAlt));

    for (int key : {ctrl, alt, d}) ASSERT_TRUE(rig.key(key, true));
    ASSERT_TRUE(RigProcess::pumpUntil([&] { return count(events, Keys::D, true) > 0; }, 5000));
    EXPECT_TRUE(watcher.state().keys.contains(Keys::D));
    EXPECT_EQ(watcher.state().flags, ctrlAlt);
    // That leaves about 0.9 s of repeats; one that got through as an event would push the total
    // past six below.
    settle(1500);  // the desktop's key repeat starts after about 0.6 s
    for (int key : {d, alt, ctrl}) ASSERT_TRUE(rig.key(key, false));
    // Control's release is the last event expected, so once it is here the whole sequence should
    // be in.
    ASSERT_TRUE(RigProcess::pumpUntil([&] { return count(events, Keys::Control, false) > 0; }, 5000));

    // Has to be fatal: the loop below runs over events and indexes expected, which has just six
    // entries.
    ASSERT_EQ(events.size(), 6u);
    // A press carries the flags with its own key included, a release the flags with it already
    // gone: Option down gives Control and Option, Option up leaves Control.
    const struct {
        quint16 key;
        bool down;
        quint64 flags;
    } expected[] = {{Keys::Control, true, KeyFlag::Control}, {Keys::Option, true, ctrlAlt}, {Keys::D, true, ctrlAlt},
                    {Keys::D, false, ctrlAlt},           {Keys::Option, false, KeyFlag::Control},
                    {Keys::Control, false, 0}};
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].keyCode, expected[i].key) << i;
        EXPECT_EQ(events[i].down, expected[i].down) << i;
        EXPECT_EQ(events[i].flags, expected[i].flags) << i;
    }
    EXPECT_TRUE(watcher.state().keys.isEmpty());
}

// The desktop names the shortcuts' group after the session token: with the same token a second run
// (a relaunch) gets the key again, where a new token's group would find it held by the dead one.
TEST_F(PortalKeyWatcherTest, ASecondRunWithTheSameTokenStillHasTheKey) {
    {
        // The inner block destroys the first watcher and its handle before the second is made, as
        // when a program ends and is launched again.
        PortalKeyWatcher first(rig.bus(), QStringLiteral("parlune_test"));
        KeyWatch::Handle talk;
        bind(first, talk, Keys::D, ctrlAlt);
        if (HasFatalFailure()) return;
    }
    PortalKeyWatcher second(rig.bus(), QStringLiteral("parlune_test"));
    int downs = 0;
    const KeyWatch::Handle watching = second.watch([&](const KeyEvent& e) { downs += e.keyCode == Keys::D && e.down; });
    KeyWatch::Handle talk;
    bind(second, talk, Keys::D, ctrlAlt);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(rig.press({ctrl, alt, d}));
    EXPECT_TRUE(RigProcess::pumpUntil([&] { return downs == 1; }, 5000));
}

// A key the user sets in the desktop's settings replaces the old one at once.
TEST_F(PortalKeyWatcherTest, AKeyTheUserRebindsInTheDesktopIsFollowed) {
    const QString token = QStringLiteral("parlune_test");
    PortalKeyWatcher watcher(rig.bus(), token);
    int changes = 0;
    QObject::connect(&watcher, &PortalKeyWatcher::changed, [&] { ++changes; });
    int downs = 0;
    const KeyWatch::Handle watching = watcher.watch([&](const KeyEvent& e) { downs += e.keyCode == Keys::D && e.down; });
    KeyWatch::Handle talk;
    bind(watcher, talk, Keys::D, ctrlAlt);
    if (HasFatalFailure()) return;
    // Read after binding, so that changes reported while binding are not taken for the rebind.
    const int before = changes;
    // What the desktop's shortcut settings do: a new key for the action, as Qt's key code (Ctrl+Alt+J).
    QDBusMessage rebind = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"),
                                                         QStringLiteral("/kglobalaccel"),
                                                         QStringLiteral("org.kde.KGlobalAccel"),
                                                         QStringLiteral("setForeignShortcut"));
    // The four strings are KGlobalAccel's action id: component and action, then the display name
    // of each. The token stands for the component because the desktop names the group after it.
    // The key code joins Qt's Control (0x04000000) and Alt (0x08000000) bits with J (0x4a), giving
    // 0x0c00004a.
    rebind << QStringList{token, QStringLiteral("talk"), token, QStringLiteral("Talk")}
           << QVariant::fromValue(QList<int>{0x04000000 | 0x08000000 | 0x4a});
    // The reply only shows that the desktop took the call; the watcher learns of the new key
    // separately, hence the wait for changed that follows.
    ASSERT_EQ(rig.bus().call(rebind, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(RigProcess::pumpUntil([&] { return changes > before; }, 5000));
    EXPECT_EQ(watcher.triggerOf(QStringLiteral("talk")), QStringLiteral("Ctrl+Alt+J"));
    // J is pressed, yet the callback counts Keys::D: events carry the key the program bound,
    // whichever key the user has chosen for it in the desktop.
    ASSERT_TRUE(rig.press({ctrl, alt, j}));
    EXPECT_TRUE(RigProcess::pumpUntil([&] { return downs == 1; }, 5000));
}

TEST_F(PortalKeyWatcherTest, AChordOfModifiersAloneIsLeftForTheUserToBind) {
    PortalKeyWatcher watcher(rig.bus(), QStringLiteral("parlune_test"));
    const KeyWatch::Handle talk = watcher.bindShortcut(QStringLiteral("talk"), QStringLiteral("Talk"), std::nullopt,
                                                       KeyFlag::Shift | KeyFlag::Command);
    // Waits for the answer alone; bind() would also demand that the watcher be available, which
    // this test does not claim.
    ASSERT_TRUE(RigProcess::pumpUntil([&] { return watcher.answered(); }, 10000));
    EXPECT_TRUE(watcher.triggerOf(QStringLiteral("talk")).isEmpty());
    // Exactly one line is expected, so a missing message fails the test and so does a repeated
    // one.
    EXPECT_TRUE(TestHome::logLinesStarting(QStringLiteral("keys: the desktop has no key for talk")).size() == 1)
        << TestHome::logLines().join('\n').toStdString();
}

}  // namespace
