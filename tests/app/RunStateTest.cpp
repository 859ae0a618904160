// The talk key's run state as a table: each case plays a script of key presses, waits and calls on the
// manual clock and checks what the controller was asked to do and where the run ended.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "app/RunState.h"
#include "core/LiveState.h"
#include "core/Settings.h"
#include "platform/Keys.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {

// The controller as the run state sees it: every request is written down as one word.
class Hooks final : public RunState::Hooks {
public:
    RunState* run = nullptr;
    QStringList events;
    bool micStarts = true;
    bool heard = false;
    bool trayOpen = false;
    bool keyHeld = false;
    QString dir;
    QString file;  // the recording the recorder would hand out
    JobTask lastTask;

    void startRecording() override {
        events << "start";
        if (!micStarts) return;
        file = dir + QStringLiteral("/rec-%1.m4a").arg(events.size());
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        run->setRecording();
    }
    void finish() override {
        events << "finish";
        if (file.isEmpty()) {
            run->cancel();
            return;
        }
        file.clear();
        lastTask = std::make_shared<std::atomic<bool>>(false);
        run->beginWriteUp(lastTask);
    }
    void openArsenal() override { events << "tray"; }
    bool arsenalOpen() override { return trayOpen; }
    void hideArsenal() override {
        events << "closeTray";
        trayOpen = false;
    }
    bool liveHeard() override { return heard; }
    bool hotkeyIsDown() override { return keyHeld; }
    std::optional<QString> stopRun() override {
        if (file.isEmpty()) return std::nullopt;
        return std::exchange(file, QString());
    }
    void show(const QString& text, const QColor&) override { events << "show:" + text; }
    void hide(double) override {}
    void setIcon(const QString& name, const std::optional<QColor>&) override { icon = name; }
    void sound(const QString& name) override { events << "sound:" + name; }
    QString icon = "waveform";
};

struct Case {
    const char* name;
    const char* script;  // steps: down up wait:<s> key:<code> esc button done done:<job> tray heard hold
    const char* events;  // what the controller was asked, in order, blank-separated
    RunState::State state;
    bool locked = false;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

class RunFixture : public HomeTest {
protected:
    void play(const QString& script) {
        for (const QString& step : script.split(' ', Qt::SkipEmptyParts)) {
            const QString arg = step.section(':', 1);
            if (step == "down") {
                hooks.keyHeld = true;
                run.keyDown();
            } else if (step == "up") {
                hooks.keyHeld = false;
                run.keyUp();
            } else if (step.startsWith("wait:")) {
                clock.advance(arg.toDouble());
            } else if (step == "esc") {
                run.otherKey(Keys::Escape);
            } else if (step.startsWith("key:")) {
                run.otherKey(quint16(arg.toUInt()));
            } else if (step == "button") {
                run.talkButton();
            } else if (step == "done") {
                run.done(run.job());
            } else if (step.startsWith("done:")) {
                run.done(arg.toInt());
            } else if (step == "tray") {
                hooks.trayOpen = true;
            } else if (step == "heard") {
                hooks.heard = true;
            } else if (step == "nomic") {
                hooks.micStarts = false;
            } else if (step == "notools") {
                Settings::shared().set("pillTapForTools", false);
            } else {
                FAIL() << "unknown step " << step.toStdString();
            }
        }
    }

    void SetUp() override {
        HomeTest::SetUp();
        hooks.run = &run;
        hooks.dir = TestHome::root();
    }

    ManualClock clock;
    LiveState live;
    Hooks hooks;
    RunState run{hooks, live};
};

class RunStateTable : public RunFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(RunStateTable, Plays) {
    const Case& c = GetParam();
    play(QString::fromUtf8(c.script));
    EXPECT_EQ(hooks.events.join(' ').toStdString(), std::string(c.events));
    EXPECT_EQ(run.state(), c.state);
    EXPECT_EQ(run.locked(), c.locked);
    EXPECT_EQ(live.recording(), c.state == RunState::State::recording);
    EXPECT_EQ(live.processing(), c.state == RunState::State::processing);
}

using S = RunState::State;
INSTANTIATE_TEST_SUITE_P(
    Scripts, RunStateTable,
    ::testing::Values(
        Case{"TapOpensTrayAfterDelay", "down wait:0.2 up wait:0.41", "start sound:off", S::idle},
        Case{"TapTrayArrives", "down wait:0.2 up wait:0.43", "start sound:off tray", S::idle},
        Case{"TapWithoutToolsOpensNothing", "notools down wait:0.2 up wait:1", "start sound:off", S::idle},
        Case{"TapWhileTrayOpenOnlyClosesIt", "tray down wait:0.1 up wait:1", "closeTray start sound:off", S::idle},
        Case{"PressDuringTrayDelayCancelsIt", "down wait:0.1 up wait:0.2 down wait:1 up wait:1",
             "start sound:off start finish", S::processing},
        Case{"DoubleTapLocksHandsFree", "down wait:0.1 up wait:0.3 down wait:0.1 up wait:5",
             "start sound:off start show:Hands-free · tap to finish", S::recording, true},
        Case{"HandsFreeEndsOnNextPressAndSwallowsItsRelease",
             "down wait:0.1 up wait:0.3 down wait:0.1 up wait:5 down wait:0.1 up",
             "start sound:off start show:Hands-free · tap to finish finish", S::processing},
        Case{"ThirdTapIsNoSecondDoubleTap",
             "down wait:0.1 up wait:0.3 down wait:0.1 up down wait:0.1 up wait:0.1 down wait:0.1 up wait:1",
             "start sound:off start show:Hands-free · tap to finish finish start sound:off tray", S::idle},
        Case{"TapsTooFarApartAreTwoTaps", "down wait:0.1 up wait:0.6 down wait:0.1 up wait:1",
             "start sound:off tray start sound:off tray", S::idle},
        Case{"HoldRecordsAndWritesUp", "down wait:1.2 up", "start finish", S::processing},
        Case{"ShortHoldHearingNothingOpensTrayAtOnce", "down wait:0.5 up", "start sound:off tray", S::idle},
        Case{"ShortHoldThatHeardWordsWritesUp", "down heard wait:0.5 up", "start finish", S::processing},
        Case{"EscapeWithinThreeSecondsCancels", "down wait:2 esc up", "start sound:off", S::idle},
        Case{"EscapeLaterKeepsTheRecording", "down wait:5 esc up", "start finish", S::processing},
        Case{"ShortcutKeyWhileHeldCancels", "down wait:1 key:8 up", "start sound:off", S::idle},
        Case{"ShortcutKeyAfterThreeSecondsDoesNothing", "down wait:4 key:8 up", "start finish", S::processing},
        Case{"OtherKeyHandsFreeDoesNothing", "down wait:0.1 up wait:0.3 down wait:0.1 up wait:1 key:8",
             "start sound:off start show:Hands-free · tap to finish", S::recording, true},
        Case{"EscapeHandsFreeLaterFinishes", "down wait:0.1 up wait:0.3 down wait:0.1 up wait:4 esc",
             "start sound:off start show:Hands-free · tap to finish finish", S::processing},
        Case{"KeyDownDuringWriteUpDropsItAndRecords", "down wait:1 up down wait:1 up", "start finish start finish",
             S::processing},
        Case{"MicrophoneThatCannotStartLeavesIdle", "nomic down wait:1 up esc", "start", S::idle},
        Case{"RepeatedKeyDownWhileRecordingDoesNothing", "down wait:0.5 down wait:1 up", "start finish", S::processing},
        Case{"DoneEndsTheRun", "down wait:1 up done", "start finish", S::idle},
        Case{"OutdatedDoneLeavesNewerRecording", "down wait:1 up down wait:0.5 done:1", "start finish start",
             S::recording},
        Case{"TalkButtonRecordsHandsFree", "button wait:10", "start show:Listening · click Stop to finish",
             S::recording, true},
        Case{"TalkButtonAgainFinishes", "button wait:10 button", "start show:Listening · click Stop to finish finish",
             S::processing},
        Case{"KeyUpWithoutKeyDownIsIgnored", "up wait:1", "", S::idle}),
    [](const auto& info) { return std::string(info.param.name); });

using RunStateTest = RunFixture;

TEST_F(RunStateTest, CancelledTapDeletesItsRecording) {
    run.keyDown();
    const QString file = hooks.file;
    ASSERT_TRUE(QFile::exists(file));
    clock.advance(0.2);
    run.keyUp();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(hooks.icon, "waveform");
}

TEST_F(RunStateTest, DroppingAWriteUpStopsItsTaskAndMovesTheRunNumber) {
    run.keyDown();
    clock.advance(1);
    run.keyUp();
    ASSERT_EQ(run.state(), RunState::State::processing);
    const JobTask task = hooks.lastTask;
    const int job = run.job();
    run.keyDown();
    EXPECT_TRUE(task->load()) << "the dropped write-up is told to stop";
    EXPECT_EQ(run.job(), job + 1);
    EXPECT_EQ(run.state(), RunState::State::recording);
    EXPECT_TRUE(
        TestHome::logLines().contains("talk key pressed while writing up: dropped the pending one, recording again"));
    // The dropped run's own end comes late and changes nothing.
    run.done(job);
    EXPECT_EQ(run.state(), RunState::State::recording);
}

TEST_F(RunStateTest, EscapeAfterFiveSecondsLogsTheWholeSeconds) {
    run.keyDown();
    clock.advance(5.7);
    run.otherKey(Keys::Escape);
    EXPECT_TRUE(TestHome::logLines().contains("Esc after 5s: kept the recording"));
}

TEST_F(RunStateTest, HandsFreeEscapeSwallowsTheStillHeldKeysRelease) {
    run.keyDown();
    clock.advance(0.1);
    run.keyUp();
    clock.advance(0.2);
    run.keyDown();
    clock.advance(0.1);
    run.keyUp();
    ASSERT_TRUE(run.locked());
    clock.advance(4);
    hooks.keyHeld = true;  // the talk key is down again when Escape comes
    run.otherKey(Keys::Escape);
    EXPECT_TRUE(run.ignoreNextUp());
    run.keyUp();
    EXPECT_FALSE(run.ignoreNextUp());
    EXPECT_EQ(run.state(), RunState::State::processing);
}

TEST_F(RunStateTest, NothingHappensOnceQuitBegan) {
    run.keyDown();
    clock.advance(0.1);
    run.keyUp();
    ASSERT_TRUE(run.arsenalPending());
    run.stopAll();
    clock.advance(1);
    run.keyDown();
    EXPECT_EQ(hooks.events.join(' '), "start sound:off");
}

}  // namespace
