// Start-up of the controller against the doubles: the launch line, the talk-key setting, the
// permission refresh, the windows it opens and what stops at quit.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QUuid>
#include <QWidget>

#include "app/AppDelegate.h"
#include "app/Menus.h"
#include "app/StatusColors.h"
#include "app/ui/StatusItem.h"
#include "core/CaptureStore.h"
#include "core/Files.h"
#include "core/LiveState.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "input/Hotkey.h"
#include "input/ui/HUD.h"
#include "platform/Keys.h"
#include "support/ManualClock.h"
#include "support/ScriptedKeyWatch.h"
#include "support/ScriptedPermissions.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

// count() compares this with whole log lines, so it has to match the program's wording exactly.
// After a change of wording the checks for zero would still pass while proving nothing.
const QString rearmed = QStringLiteral("typing allowed: key watcher re-armed");

// Runs a real AppDelegate against scripted keys, permissions and time. A test sets its settings
// and the doubles' answers first, then calls launch(), then moves the clock or runs the event loop
// and reads the log and the delegate's state.
class StartupTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        CaptureStore::resetForTests();  // the archive of this case's home, not an earlier case's
        // Set before launch() builds the delegate, so that the talk key listens to the keys these
        // tests press.
        KeyWatch::setShared(&keys);
    }
    // The order matters: the delegate goes while the shared watcher is still set, and the shared
    // pointer is cleared before the watcher it points to is destroyed with the fixture.
    void TearDown() override {
        delegate.reset();
        KeyWatch::setShared(nullptr);
    }
    void launch() {
        delegate = std::make_unique<AppDelegate>(mic, typing);
        delegate->applicationDidFinishLaunching();
        QCoreApplication::processEvents();
        // The launch line comes once speech is ready, off the event loop.
        ASSERT_TRUE(waitFor([] { return !TestHome::logLinesStarting(QStringLiteral("launch: mic=")).isEmpty(); }, 60));
    }
    // Counts lines equal to the whole text. The filter() calls in the tests match a part of a line
    // instead.
    static qsizetype count(const QString& line) { return TestHome::logLines().count(line); }

    // The clock and the doubles are declared before the delegate. Members are destroyed in reverse
    // order, so they outlive a delegate that is still there.
    ManualClock clock;
    ScriptedKeyWatch keys;
    ScriptedMicrophoneAccess mic;
    ScriptedTypingAccess typing;
    std::unique_ptr<AppDelegate> delegate;
};

// One start-up situation and the line it must log. The default at the end lets a row leave out
// keysHeard.
struct LaunchCase {
    const char* name;
    const char* hotkey;  // nullptr: never set
    bool mic;
    bool typing;
    const char* line;
    bool keysHeard = true;  // false: no key can be watched (a Wayland session)
};

class LaunchLineTest : public StartupTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchLineTest, SaysWhatItFound) {
    const LaunchCase& c = GetParam();
    // A null pointer leaves the setting absent, while "" stores an empty value. Both rows expect
    // the default key, Shift + Super.
    if (c.hotkey) Settings::shared().set("hotkey", QString::fromUtf8(c.hotkey));
    mic.answer = c.mic;
    typing.answer = c.typing;
    keys.unavailable = !c.keysHeard;
    launch();
    // Exactly one, so a launch line logged twice fails just as a missing one does.
    EXPECT_EQ(count(QString::fromUtf8(c.line)), 1) << TestHome::logLines().join('\n').toStdString();
}

// In the Granted row both answers are true and rightOption is stored, which gives mic=3,
// typing=true and Right Alt. NoKeysToWatch stores the same key but expects key=off, since a key
// that can't be watched must not be announced. The last argument turns each row's name into the
// test's name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchLineTest,
    ::testing::Values(
        LaunchCase{"Unset", nullptr, false, false, "launch: mic=2 typing=false key=Shift + Super speech=PocketSphinx"},
        LaunchCase{"Empty", "", false, false, "launch: mic=2 typing=false key=Shift + Super speech=PocketSphinx"},
        LaunchCase{"Granted", "rightOption", true, true, "launch: mic=3 typing=true key=Right Alt speech=PocketSphinx"},
        LaunchCase{"NoKeysToWatch", "rightOption", true, false,
                   "launch: mic=3 typing=false key=off speech=PocketSphinx", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, TalkKeySettingChangeReinstallsOnceAndSameValueDoesNothing) {
    launch();
    // The start must differ from rightOption, or the setting below would be no change.
    ASSERT_EQ(delegate->hotkey().key().raw(), "shiftCommand");
    Settings::shared().set("hotkey", "rightOption");
    QCoreApplication::processEvents();
    EXPECT_EQ(count("talk key -> Right Alt"), 1);
    EXPECT_EQ(delegate->hotkey().key().raw(), "rightOption");

    // The watcher now follows the new key and no longer the old one.
    keys.press(Keys::RightOption);
    EXPECT_TRUE(delegate->hotkey().isDown());
    keys.release(Keys::RightOption);
    // Right Alt was released first, so it can't be what holds the talk key down. Both keys of the
    // old chord are then held together, which would have counted as down before the change.
    keys.press(Keys::Shift);
    keys.press(Keys::Command);
    EXPECT_FALSE(delegate->hotkey().isDown());
    keys.release(Keys::Command);
    keys.release(Keys::Shift);

    Settings::shared().set("autoMode", "punctuate");  // another setting: the key is read again, unchanged
    Settings::shared().set("hotkey", "rightOption");
    QCoreApplication::processEvents();
    EXPECT_EQ(count("talk key -> Right Alt"), 1);
    // The filter takes in every key's name, so this also catches a second line that names another
    // key, which the count above would miss.
    EXPECT_EQ(TestHome::logLines().filter("talk key -> ").size(), 1);
}

// Fn sends no key event here: a stored Fn talk key would silently never fire.
TEST_F(StartupTest, AStoredFnTalkKeyGivesWayToTheDefaultAndTheUserIsTold) {
    const QString told = QStringLiteral("Fn can't be heard on this computer · hold Shift + Super to talk");
    const QString logged = QStringLiteral("talk key: Fn sends no key event on this system; using Shift + Super");
    Settings::shared().set("hotkey", "fn");
    launch();
    EXPECT_EQ(delegate->hotkey().key().raw(), "shiftCommand");
    // The unusable value is removed from the settings, not overwritten with the default's name.
    EXPECT_FALSE(Settings::shared().contains("hotkey"));
    EXPECT_EQ(delegate->hud().label()->text(), told);
    EXPECT_EQ(delegate->hud().wave().color(), StatusColors::orange());
    EXPECT_EQ(count(logged), 1);
    EXPECT_EQ(count("launch: mic=2 typing=false key=Shift + Super speech=PocketSphinx"), 1);

    // Stored later (an older settings page, a hand-edited file): the same.
    Settings::shared().set("hotkey", "rightOption");
    QCoreApplication::processEvents();
    ASSERT_EQ(delegate->hotkey().key().raw(), "rightOption");
    // Emptied so that the text found below must come from the second fallback and can't be left
    // over from launch.
    delegate->hud().label()->clear();
    Settings::shared().set("hotkey", "fn");
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate->hotkey().key().raw(), "shiftCommand");
    EXPECT_EQ(delegate->hud().label()->text(), told);
    // One from launch and one from the later change.
    EXPECT_EQ(count(logged), 2);
}

// Choosing from the menu both stores the setting and changes the key, so the settings observer
// that runs afterwards has nothing left to do or log.
TEST_F(StartupTest, MenuTalkKeyChoiceIsNotLoggedTwice) {
    launch();
    delegate->menus().setHotkey("rightOption");
    QCoreApplication::processEvents();
    EXPECT_EQ(Settings::shared().string("hotkey"), "rightOption");
    EXPECT_EQ(delegate->hotkey().key().raw(), "rightOption");
    EXPECT_TRUE(TestHome::logLines().filter("talk key -> ").isEmpty()) << "the observer found it unchanged";
}

TEST_F(StartupTest, GrantingTypingRearmsTheWatcherOnceWithinARefresh) {
    launch();
    EXPECT_EQ(count(rearmed), 0);
    EXPECT_FALSE(LiveState::shared().typingAllowed());
    typing.answer = true;
    // Long enough for one permission refresh to notice the new answer.
    clock.advance(1.5);
    EXPECT_EQ(count(rearmed), 1);
    EXPECT_TRUE(LiveState::shared().typingAllowed());
    // Later refreshes still find typing allowed. The watcher is re-armed on the change from denied
    // to allowed, not at each refresh that finds it allowed.
    clock.advance(6);
    EXPECT_EQ(count(rearmed), 1);
    // Revoked and granted again: armed again.
    typing.answer = false;
    // A refresh has to see the denial. Without this step the answer would go from true to false
    // and back unnoticed, and no second line would come.
    clock.advance(1.5);
    typing.answer = true;
    clock.advance(1.5);
    EXPECT_EQ(count(rearmed), 2);
}

// The fresh home has no setupDone, which is what makes this a first run.
TEST_F(StartupTest, FirstRunShowsSetupAboveTheMainWindow) {
    launch();
    ASSERT_TRUE(delegate->window());
    EXPECT_TRUE(delegate->window()->isVisible());
    EXPECT_EQ(delegate->window()->windowTitle(), "Parlune");
    ASSERT_TRUE(delegate->setupWindow());
    EXPECT_TRUE(delegate->setupWindow()->isVisible());
    EXPECT_EQ(delegate->setupWindow()->windowTitle(), "Set up Parlune");
    EXPECT_EQ(delegate->setupWindow()->size(), QSize(620, 560));
}

TEST_F(StartupTest, MainWindowHasTheApplicationEditAndWindowMenus) {
    Settings::shared().set("setupDone", true);
    launch();
    // The cast gives null for a widget of another type, so the assertion checks the window's kind
    // as well as its presence.
    auto* main = qobject_cast<QMainWindow*>(delegate->window());
    ASSERT_TRUE(main);
    QStringList menus, edit;
    for (const QAction* a : main->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"Parlune", "Edit", "Window"}));
    // Index 1 is Edit, in the order checked just above. Each entry is joined with its shortcut, as
    // in "Undo Ctrl+Z", so one comparison covers titles, keys and order.
    for (const QAction* a : main->menuBar()->actions().at(1)->menu()->actions())
        if (!a->isSeparator()) edit << a->text() + " " + a->shortcut().toString();
    EXPECT_EQ(edit, (QStringList{"Undo Ctrl+Z", "Redo Ctrl+Shift+Z", "Cut Ctrl+X", "Copy Ctrl+C", "Paste Ctrl+V",
                                 "Select All Ctrl+A"}));
}

// A tray menu shown over D-Bus is not always rebuilt as it opens, so it follows the state it shows.
TEST_F(StartupTest, TrayMenuFollowsThePermissionsWithoutBeingOpened) {
    launch();
    // Reads the actions anew at each call and never opens the menu, so a menu rebuilt only on
    // opening would fail here.
    const auto items = [this] {
        QStringList titles;
        for (const QAction* a : delegate->status()->menu()->actions()) titles << a->text();
        return titles;
    };
    EXPECT_TRUE(items().contains("⚠︎ Allow the microphone…"));
    mic.answer = true;
    clock.advance(1.5);
    QCoreApplication::processEvents();
    // The row for the microphone goes, while the one for typing stays because that answer is still
    // false.
    EXPECT_FALSE(items().contains("⚠︎ Allow the microphone…"));
    EXPECT_TRUE(items().contains("⚠︎ Allow Accessibility (to type into apps)…"));
}

TEST_F(StartupTest, AfterSetupOnlyTheMainWindowOpens) {
    Settings::shared().set("setupDone", true);
    launch();
    ASSERT_TRUE(delegate->window());
    EXPECT_TRUE(delegate->window()->isVisible());
    // After setup the window is not built at all, rather than built and hidden.
    EXPECT_FALSE(delegate->setupWindow());
}

TEST_F(StartupTest, ReopenBringsBackTheClosedMainWindow) {
    Settings::shared().set("setupDone", true);
    launch();
    // Kept for comparison: closing must hide the window and not delete it, since the same object
    // is used again below.
    QWidget* window = delegate->window();
    window->close();
    ASSERT_FALSE(window->isVisible());
    delegate->applicationShouldHandleReopen();
    EXPECT_EQ(delegate->window(), window) << "built once, kept";
    EXPECT_TRUE(window->isVisible());
}

TEST_F(StartupTest, TimersDoNothingOnceQuitBegan) {
    launch();
    delegate->applicationWillTerminate();
    // Taken after quit began, so the questions asked during launch don't count.
    const int asked = typing.asked;
    // With typing now allowed, a refresh that still ran would also show itself by re-arming the
    // watcher.
    typing.answer = true;
    clock.advance(10);
    EXPECT_EQ(typing.asked, asked);
    EXPECT_EQ(count(rearmed), 0);
    // The settings observer must have stopped too, not just the timers.
    Settings::shared().set("hotkey", "rightOption");
    QCoreApplication::processEvents();
    EXPECT_TRUE(TestHome::logLines().filter("talk key -> ").isEmpty());
}

TEST_F(StartupTest, QuitWritesACaptureSavedAMomentBefore) {
    Settings::shared().set("setupDone", true);
    launch();
    Capture capture;
    capture.id = QUuid::createUuid();
    capture.at = clock.now();
    capture.app = "Editor";
    capture.raw = capture.text = "saved just now";
    capture.mode = "groom";
    CaptureStore::shared().add(capture);
    QCoreApplication::processEvents();
    // Shorter than the save's delay. The file must still be absent here, or its presence later
    // would not prove that quitting wrote it.
    clock.advance(0.1);
    ASSERT_FALSE(QFileInfo::exists(Paths::captures())) << "the debounced save is still pending";
    delegate->applicationWillTerminate();
    // A file that can't be read is passed on as empty bytes, and the checks below then fail on the
    // result instead of on the read.
    const std::optional<QList<Capture>> saved =
        CaptureFile::decode(Files::read(Paths::captures()).value_or(QByteArray()));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 1);
    EXPECT_EQ(saved->first().text, "saved just now");
}

}  // namespace
