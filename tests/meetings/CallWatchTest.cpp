// The call watch: when the prompt comes, stays, goes and is held back, and what its two buttons do,
// with the real meeting controller recording from fed streams.
#include <gtest/gtest.h>

#include <QLocale>

#include "core/LiveState.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "meetings/CallWatch.h"
#include "meetings/MeetingController.h"
#include "meetings/MeetingFixture.h"
#include "meetings/MeetingRecorder.h"
#include "meetings/MeetingStore.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

// The card as the watch sees it: what it was shown with, and whether it is still up.
struct Board {
    // shown adds up over a whole test and does not fall, while up drops again when a prompt is
    // destroyed. The pair 1 and 1 means one prompt is still there; 1 and 0 means it went and no
    // new one came.
    int shown = 0;
    int up = 0;
    QString app;
    std::function<void()> take, later;
};

// Writes what happens to a prompt into the Board, because the watch owns the prompt and a test has
// no pointer to it. The destructor is the one place that lowers up, so up back at 0 means the
// watch has let go of its prompt.
class ScriptedPrompt final : public CallPromptView {
public:
    explicit ScriptedPrompt(Board& board) : board_(board) {}
    ~ScriptedPrompt() override {
        // A prompt that was made but not shown must not lower the count, or up would fall below 0.
        if (showing_) --board_.up;
    }
    void show(const QString& app, std::function<void()> take, std::function<void()> later) override {
        ++board_.shown;
        ++board_.up;
        showing_ = true;
        board_.app = app;
        board_.take = std::move(take);
        board_.later = std::move(later);
    }

private:
    Board& board_;
    bool showing_ = false;
};

class CallWatchTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        store = std::make_unique<MeetingStore>(MeetingStore::file(), MeetingStore::dir());
        auto me = std::make_shared<FedStream::Control>();
        auto them = std::make_shared<FedStream::Control>();
        controller = std::make_unique<MeetingController>(
            *store,
            [me, them] {
                // Each recorder gets new streams, but they share the two controls captured by
                // value, which live as long as this factory.
                return std::make_unique<MeetingRecorder>(
                    MeetingRecorder::Sources{[me](QString&) { return std::make_unique<FedStream>(me, 48000, 1); },
                                             [them](QString&) { return std::make_unique<FedStream>(them, 48000, 1); }});
            },
            [] { return std::nullopt; }, [](MeetingStore&, const QUuid&) {});
        CallWatch::Parts parts;
        // The probes read the fixture's fields at each check, so a test sets call or
        // screenRecording and the next lookForCall sees the new value.
        parts.detect = [this] { return call; };
        parts.screenRecording = [this] { return screenRecording; };
        parts.makePrompt = [this] { return std::make_unique<ScriptedPrompt>(board); };
        parts.sound = [this](const QString& name) { sounds << name; };
        watch = std::make_unique<CallWatch>(*controller, live, std::move(parts));
    }
    void TearDown() override {
        // The controller uses the store and the watch uses the controller, so they go in reverse
        // order. The watch must also go before the members are destroyed: board is declared after
        // it and would be gone first, while a prompt still up writes to board in its destructor.
        watch.reset();
        controller.reset();
        store.reset();
    }
    // The button's action, as the card runs it after its click.
    static void press(const std::function<void()>& action) {
        ASSERT_TRUE(action);
        // The copy keeps the callable alive while it runs, even if the action leads to another
        // show that assigns over the one in the Board.
        std::function<void()> copy = action;
        copy();
    }

    ManualClock clock;
    LiveState live;
    std::unique_ptr<MeetingStore> store;
    std::unique_ptr<MeetingController> controller;
    std::unique_ptr<CallWatch> watch;
    std::optional<QString> call;
    bool screenRecording = false;
    Board board;
    QStringList sounds;
};

TEST_F(CallWatchTest, ACallBringsThePromptOnceWithItsSoundAndItsEndTakesItAway) {
    watch->lookForCall();
    EXPECT_EQ(board.shown, 0) << "no call";

    call = "Zoom";
    watch->lookForCall();
    EXPECT_EQ(board.shown, 1);
    EXPECT_EQ(board.up, 1);
    EXPECT_EQ(board.app, "Zoom");
    EXPECT_EQ(sounds, QStringList{"Glass"});
    EXPECT_TRUE(watch->prompting());

    watch->lookForCall();
    watch->lookForCall();
    EXPECT_EQ(board.shown, 1) << "a prompt on screen is not shown twice";
    EXPECT_EQ(sounds.size(), 1);

    call.reset();
    watch->lookForCall();
    EXPECT_EQ(board.up, 0) << "the call is over";
    EXPECT_FALSE(watch->prompting());
}

TEST_F(CallWatchTest, TheRepeatingCheckRunsEveryFourSeconds) {
    call = "Teams";
    watch->watchForCalls();
    watch->watchForCalls();  // started once
    clock.advance(3.9);
    EXPECT_EQ(board.shown, 0);
    clock.advance(0.1);
    EXPECT_EQ(board.shown, 1);
    call.reset();
    clock.advance(4);
    EXPECT_EQ(board.up, 0);
}

TEST_F(CallWatchTest, OnlyAStoredFalseSwitchesDetectionOff) {
    struct Case {
        std::optional<QVariant> stored;
        bool on;
    };
    // Text counts as false after trimming and without regard to case, so " False " switches
    // detection off. Other values that read like a no, such as "no" or the number 0, leave it on,
    // as does an absent key.
    const Case cases[] = {{std::nullopt, true},         {QVariant(false), false}, {QVariant("false"), false},
                          {QVariant(" False "), false}, {QVariant(true), true},   {QVariant("no"), true},
                          {QVariant(0), true},          {QVariant("yes"), true}};
    call = "Zoom";
    for (const Case& c : cases) {
        const std::string what = c.stored ? c.stored->toString().toStdString() : "absent";
        if (c.stored)
            Settings::shared().set("autoDetectMeetings", *c.stored);
        else
            Settings::shared().remove("autoDetectMeetings");
        EXPECT_EQ(CallWatch::on(), c.on) << what;
        // shown keeps growing from case to case, so each case compares against its own starting
        // count.
        const int before = board.shown;
        watch->lookForCall();
        EXPECT_EQ(board.shown - before, c.on ? 1 : 0) << what;
        // Ends this prompt, so the next case can show one.
        call.reset();
        // With the key absent detection is on again, so the next look is a working check that sees
        // the call has ended, even after a case that had switched it off.
        Settings::shared().remove("autoDetectMeetings");
        watch->lookForCall();
        call = "Zoom";
    }
}

TEST_F(CallWatchTest, NotNowHoldsUntilACheckFindsTheMicrophoneFree) {
    call = "Slack";
    watch->lookForCall();
    press(board.later);
    EXPECT_EQ(board.up, 0) << "the card goes at once";
    EXPECT_TRUE(watch->snoozedUntilMicFree());
    // The snooze is tied to the call and not to a number of checks, so repeated looks at the same
    // call leave it in place. It takes one look with no call to lift it.
    for (int i = 0; i < 3; ++i) watch->lookForCall();
    EXPECT_EQ(board.shown, 1) << "the call goes on: no prompt";

    call.reset();
    watch->lookForCall();
    EXPECT_FALSE(watch->snoozedUntilMicFree());
    call = "Slack";
    watch->lookForCall();
    EXPECT_EQ(board.shown, 2) << "the next call prompts again";
}

// While one of these is going on, a check changes nothing in either direction: it shows no prompt,
// takes none away and lifts no snooze. Each case sets a single flag, so each reason has to be
// enough by itself.
TEST_F(CallWatchTest, ADictationOrOurOwnScreenRecordingHoldsTheWatchStill) {
    struct Case {
        const char* what;
        bool recording, processing, screen;
    };
    const Case cases[] = {{"dictating", true, false, false},
                          {"writing a dictation up", false, true, false},
                          {"recording the screen with narration", false, false, true}};
    for (const Case& c : cases) {
        auto busy = [&](bool on) {
            live.setRecording(on && c.recording);
            live.setProcessing(on && c.processing);
            screenRecording = on && c.screen;
        };
        // No prompt comes up while busy.
        call = "Zoom";
        busy(true);
        watch->lookForCall();
        EXPECT_EQ(board.up, 0) << c.what;
        // A prompt already up stays, though the call is over.
        busy(false);
        watch->lookForCall();
        ASSERT_EQ(board.up, 1) << c.what;
        call.reset();
        busy(true);
        watch->lookForCall();
        EXPECT_EQ(board.up, 1) << c.what;
        // A snooze stays too.
        press(board.later);
        // call is empty here, so a working check would lift the snooze. That it survives shows the
        // check was held; the same look after busy(false) does lift it.
        watch->lookForCall();
        EXPECT_TRUE(watch->snoozedUntilMicFree()) << c.what;
        busy(false);
        watch->lookForCall();
        EXPECT_FALSE(watch->snoozedUntilMicFree()) << c.what;
    }
}

TEST_F(CallWatchTest, TakeNotesRecordsTheCallUnderTheShownNameAndPromptsAgainAfterItsStop) {
    call = "Zoom";
    watch->lookForCall();
    press(board.take);
    EXPECT_EQ(board.up, 0) << "the card goes at once";
    // Recording starts some time after the press. Waiting for an error as well ends the wait early
    // on a failure, and the next assertion then prints the controller's message.
    ASSERT_TRUE(waitServing([&] { return controller->isRecording() || controller->error(); }, 10));
    ASSERT_TRUE(controller->isRecording()) << controller->error().value_or("").toStdString();
    const std::optional<Meeting> meeting = store->get(*controller->active());
    ASSERT_TRUE(meeting);
    EXPECT_EQ(meeting->app, "Zoom");
    EXPECT_TRUE(meeting->title.startsWith("Meeting ")) << meeting->title.toStdString();

    watch->lookForCall();
    EXPECT_EQ(board.shown, 1) << "no prompt while the call is recorded";
    EXPECT_FALSE(watch->snoozedUntilMicFree()) << "taking notes does not snooze";

    // stop alone may leave work running, so the tasks are waited for before the next look, which
    // must find a controller that no longer records.
    controller->stop();
    controller->waitForTasks();
    watch->lookForCall();
    EXPECT_EQ(board.shown, 2) << "the call goes on after the meeting stopped";
}

TEST_F(CallWatchTest, ButtonsOfAWatchThatIsGoneDoNothing) {
    call = "Zoom";
    watch->lookForCall();
    const std::function<void()> take = board.take, later = board.later;
    watch.reset();
    // The actions run with their watch destroyed, so they have to notice that it is gone before
    // using it. Processing events and waiting for the tasks gives anything they might have queued
    // time to show up in the controller or the store.
    take();
    later();
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->isRecording());
    controller->waitForTasks();
    EXPECT_TRUE(store->meetings().isEmpty());
}

}  // namespace
