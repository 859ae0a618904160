/*
 * Checks what becomes of a finished dictation: how DictationSteps puts it into the user's box or
 * keeps it, how RunContext gathers facts about the front application, and how OnMainThread hands
 * work to the event loop. The delivery tests use a scripted box and a clock moved by hand: deliver
 * is called, `advance` lets the delayed paste land, and the box, clipboard, archive, log and Host
 * are compared. Host plays run 3, so raising its `current` makes a result outdated. The last tests
 * use real threads and serve the event loop until an answer comes.
 */
#include <QClipboard>
#include <QGuiApplication>

#include "app/writeup/DictationSteps.h"
#include "core/CaptureStore.h"
#include "core/Settings.h"
#include "core/Uuid.h"
#include "input/TypingFixture.h"
#include "vocabulary/VocabStore.h"

namespace {

// The controller's side: the run number, the runs ended and the status texts shown.
struct Host final : RunHost {
    // Matches the job number the tests deliver with; setting it to 4 means that another run has
    // begun since.
    int current = 3;
    QList<int> ended;
    QStringList shown;
    QList<Tint> tints;
    int job() const override { return current; }
    void done(int job) override { ended << job; }
    void show(const QString& text, Tint tint, bool, bool) override {
        shown << text;
        tints << tint;
    }
    void hide(double) override {}
};

class DictationStepsTest : public TypingTest {
protected:
    void SetUp() override {
        TypingTest::SetUp();
        const QString home = TestHome::root();
        captures = std::make_unique<CaptureStore>(home + "/captures.json", home + "/history.md", home + "/audio");
        steps = std::make_unique<DictationSteps>(host, *captures);
    }

    // A delivery of `text` for run 3 into the editor's box, its capture archived.
    DeliveryInputs delivery(const QString& text = QStringLiteral("hello there")) {
        Capture capture;
        capture.id = Uuid::make();
        capture.at = clock.now();
        capture.app = app.name;
        capture.text = text;
        capture.mode = QStringLiteral("groom");
        // Archived before the delivery, so that a test can follow captureID and see whether the
        // stored mode text was changed.
        captures->add(capture);
        DeliveryInputs d;
        d.job = 3;
        d.typedText = text;
        d.written = text;
        d.targetApp = app;
        d.boxAtStart = box;
        d.captureID = capture.id;
        // The noted text ends in a blank, just as the pasted text does outside code.
        d.box = std::make_shared<TextBox>(TextBox{text + ' ', std::nullopt});
        return d;
    }
    // An empty string means that no capture has this id.
    QString mode(const QUuid& id) const {
        for (const Capture& c : captures->captures())
            if (c.id == id) return c.mode;
        return {};
    }
    static QString copied() { return QGuiApplication::clipboard()->text(); }

    // The order matters: members are destroyed in reverse, so steps, which is built over host and
    // captures, goes before them.
    Host host;
    std::unique_ptr<CaptureStore> captures;
    std::unique_ptr<DictationSteps> steps;
};

TEST_F(DictationStepsTest, TypesIntoTheBoxWithATrailingBlankAndRemembersIt) {
    const DeliveryInputs d = delivery();
    EXPECT_TRUE(steps->deliver(d));
    // The run ends as soon as the paste is arranged, before the text shows up in the box.
    EXPECT_EQ(host.ended, QList<int>{3});
    EXPECT_EQ(box->text, QStringLiteral("Dear Sam, "));  // the paste waits 0.05 s
    advance(0.05);
    EXPECT_EQ(box->text, QStringLiteral("Dear Sam, hello there "));
    EXPECT_TRUE(steps->lastPasteAt());
    ASSERT_EQ(steps->recent().size(), 1);
    EXPECT_EQ(steps->recent()[0].id, d.captureID);
    EXPECT_EQ(steps->recent()[0].app, app.pid);
    EXPECT_EQ(mode(d.captureID), QStringLiteral("groom"));
}

TEST_F(DictationStepsTest, PractisedWordsUsedRaiseTheBubbleAfterAMoment) {
    QList<QList<WordHit>> shown;
    steps->showWords = [&](const QList<WordHit>& hits) { shown << hits; };
    VocabStore::shared().learn("lucid", "clear", "");
    advance(1);
    DeliveryInputs first = delivery("a lucid plan");
    first.readyAt = clock.now();
    steps->deliver(first);
    // The log line is written at once. The bubble alone is delayed, and the two steps of the clock
    // below place it after 0.3 s and no later than 0.4 s.
    EXPECT_EQ(TestHome::logLinesStarting("new words used: "), QStringList{"new words used: 1"});
    advance(0.3);
    EXPECT_TRUE(shown.isEmpty());
    advance(0.1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], (QList<WordHit>{{"lucid", 1, "clear"}}));

    // The earlier capture counts as a use; this run's own capture does not count twice.
    advance(1);
    DeliveryInputs second = delivery("lucid, truly lucid");
    second.readyAt = clock.now();
    steps->deliver(second);
    advance(0.4);
    ASSERT_EQ(shown.size(), 2);
    // Three uses: one from the first capture and two in this text. This run's capture is in the
    // archive already, so counting it as well would give five.
    EXPECT_EQ(shown[1], (QList<WordHit>{{"lucid", 3, "clear"}}));

    // With the bubble switched off nothing is logged or shown; words not practised show nothing.
    Settings::shared().set(QStringLiteral("pillWordBubble"), false);
    // The setting is off just for the length of this call and is on again before a bubble would be
    // due.
    steps->deliver(delivery("lucid again"));
    Settings::shared().set(QStringLiteral("pillWordBubble"), true);
    steps->deliver(delivery("nothing practised here"));
    advance(1);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(TestHome::logLinesStarting("new words used: ").size(), 2);
}

TEST_F(DictationStepsTest, TheFixBarWaitsForItsRunsTextToBeInTheBox) {
    QStringList shown;
    // Notes the box's text at the moment the bar opens, which proves the order: a bar opened
    // before the paste would show the line without `hello there`.
    steps->onFixBar = [&](const FixBarInputs& in) { shown << QString::number(in.job) + " " + box->text.value_or(""); };
    const DeliveryInputs d = delivery();
    ASSERT_TRUE(steps->deliver(d));
    FixBarInputs bar;
    bar.job = 3;
    // Asked for before the 0.05 s are over, so the request has to be held until the paste is done.
    steps->fixBar(bar);
    EXPECT_TRUE(shown.isEmpty());
    advance(0.05);
    EXPECT_EQ(shown, QStringList{"3 Dear Sam, hello there "});
    // Once the text is in, the bar shows at once.
    steps->fixBar(bar);
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(DictationStepsTest, CodeGetsNoBlank) {
    DeliveryInputs d = delivery();
    // The style is the one input that differs from the plain delivery; the paste lands as usual
    // but ends without the blank.
    d.style = Style::code;
    steps->deliver(d);
    advance(0.05);
    EXPECT_EQ(box->text, QStringLiteral("Dear Sam, hello there"));
}

TEST_F(DictationStepsTest, ASupersededRunOnlyLogs) {
    // The delivery belongs to run 3 while run 4 is current. Nothing may be typed, the capture
    // keeps its mode text, and the outdated run does not report an end. The whole log is compared,
    // so the one line about the drop is also the only one allowed.
    host.current = 4;
    const DeliveryInputs d = delivery();
    EXPECT_FALSE(steps->deliver(d));
    advance(0.1);
    EXPECT_EQ(box->text, QStringLiteral("Dear Sam, "));
    EXPECT_TRUE(host.ended.isEmpty());
    EXPECT_TRUE(steps->recent().isEmpty());
    EXPECT_EQ(mode(d.captureID), QStringLiteral("groom"));
    EXPECT_EQ(TestHome::logLines(), QStringList{"write-up dropped: the talk key was pressed again"});
}

TEST_F(DictationStepsTest, WithoutATextBoxTheTextIsCopiedAndTheCaptureSaysSo) {
    const auto button = ScriptedElement::make(AxRole::Button, std::nullopt);
    // The button is in the box's window and takes no text. As it is also set as boxAtStart below,
    // focus has not moved, which keeps this case apart from the one where something pops up.
    button->win = box->win;
    button->settable = false;
    button->isEditable = false;
    accessibility.focusOn(app.pid, button);
    DeliveryInputs d = delivery();
    d.boxAtStart = button;  // the button had focus from the start
    EXPECT_FALSE(steps->deliver(d));
    advance(0.1);
    EXPECT_EQ(box->text, QStringLiteral("Dear Sam, "));
    // The clipboard gets the text without the blank that a paste would add.
    EXPECT_EQ(copied(), QStringLiteral("hello there"));
    // The reason is put behind the mode, so the archive tells why the text was not typed.
    EXPECT_EQ(mode(d.captureID), QStringLiteral("groom · not typed (no text box)"));
    EXPECT_EQ(host.shown, QStringList{"No text box · saved in Archive · Ctrl+V to paste"});
    EXPECT_EQ(host.tints, QList<Tint>{Tint::orange});
    EXPECT_TRUE(TestHome::logLines().contains("no text box in Editor · kept in Archive + clipboard"));
    EXPECT_EQ(host.ended, QList<int>{3});
}

TEST_F(DictationStepsTest, FocusThatMovedIsPutBackOrTheTextKept) {
    const auto other = ScriptedElement::make(AxRole::TextField, QString());
    other->win = ScriptedElement::make(AxRole::Window, std::nullopt);  // a pop-up window
    accessibility.focusOn(app.pid, other);
    // The box's answer to being asked for focus: it takes the focus back and says so, and the
    // delivery goes on as usual.
    box->onFocus = [this] {
        accessibility.focusOn(app.pid, box);
        return true;
    };
    EXPECT_TRUE(steps->deliver(delivery()));
    advance(0.05);
    EXPECT_EQ(box->text, QStringLiteral("Dear Sam, hello there "));
    EXPECT_TRUE(TestHome::logLines().contains("focus moved while talking · put the cursor back in your box"));

    accessibility.focusOn(app.pid, other);
    // Now the box refuses. Focus is still in the pop-up's field, so typing would land there; the
    // text is kept in the archive and on the clipboard instead.
    box->onFocus = [] { return false; };
    const DeliveryInputs d = delivery(QStringLiteral("second"));
    EXPECT_FALSE(steps->deliver(d));
    EXPECT_EQ(mode(d.captureID), QStringLiteral("groom · not typed (something popped up)"));
    EXPECT_EQ(host.shown.last(), QStringLiteral("Something popped up · saved in Archive · Ctrl+V to paste"));
    EXPECT_EQ(copied(), QStringLiteral("second"));
}

TEST_F(DictationStepsTest, WithNoApplicationAtKeyDownNothingIsTypedBlind) {
    DeliveryInputs d = delivery();
    // With neither an application nor a box noted at the start, it is unknown where the text
    // belongs, so it has to be kept rather than typed into whatever is in front.
    d.targetApp.reset();
    d.boxAtStart.reset();
    EXPECT_FALSE(steps->deliver(d));
    advance(0.1);
    EXPECT_EQ(box->text, QStringLiteral("Dear Sam, "));
    // An unchanged box would not reveal keys sent elsewhere, so the pressed chords are checked
    // too.
    EXPECT_TRUE(keys.chords.isEmpty());
    EXPECT_EQ(copied(), QStringLiteral("hello there"));
    EXPECT_EQ(mode(d.captureID), QStringLiteral("groom · not typed (no application)"));
    EXPECT_TRUE(steps->recent().isEmpty());
}

TEST_F(DictationStepsTest, OwnWindowGoesToTheTryItBoxOrIsKept) {
    DeliveryInputs d = delivery();
    d.targetIsSelf = true;
    QString sunk;
    // Text for the program's own window is offered in turn to the Try it box, then to the to-do
    // pad, and is kept if neither takes it. deliver answers false in all three cases, even when it
    // was taken, and each of them still ends the run.
    steps->tryIt = [&](const QString& text) {
        sunk = text;
        return true;
    };
    EXPECT_FALSE(steps->deliver(d));
    EXPECT_EQ(sunk, QStringLiteral("hello there"));
    EXPECT_TRUE(TestHome::logLines().contains("dictation: typed into the Try it box"));

    steps->tryIt = [](const QString&) { return false; };
    steps->todoPadTake = [](const QString&) { return true; };
    EXPECT_FALSE(steps->deliver(d));
    EXPECT_EQ(host.shown.last(), QStringLiteral("Added to your to-dos"));

    // With no pad to ask and the Try it box still declining, the text falls through to the
    // clipboard.
    steps->todoPadTake = nullptr;
    EXPECT_FALSE(steps->deliver(d));
    EXPECT_EQ(copied(), QStringLiteral("hello there"));
    EXPECT_EQ(mode(d.captureID), QStringLiteral("groom · not typed (own window)"));
    EXPECT_TRUE(keys.chords.isEmpty());
    EXPECT_EQ(host.ended, (QList<int>{3, 3, 3}));
}

TEST_F(DictationStepsTest, RecentHoldsKeepTheLastEightOfOneApplication) {
    for (int i = 0; i < 9; ++i) steps->deliver(delivery(QString::number(i)));
    // Deliveries 0 to 8 make nine, so `0` drops out and `1` is now the oldest. The clock is not
    // moved in between, so an entry is made on delivery and not when the paste lands.
    ASSERT_EQ(steps->recent().size(), 8);
    EXPECT_EQ(steps->recent().first().box->text, QStringLiteral("1 "));
    RunningApp other = app;
    // A delivery to another process id starts the list afresh. The front application and the focus
    // change along with the target, so that the text finds a box there.
    other.pid = 5151;
    apps.front = other;
    accessibility.focusOn(other.pid, box);
    DeliveryInputs d = delivery(QStringLiteral("x"));
    d.targetApp = other;
    steps->deliver(d);
    ASSERT_EQ(steps->recent().size(), 1);
    EXPECT_EQ(steps->recent()[0].app, other.pid);
}

TEST_F(DictationStepsTest, ACommandResultReplacesTheHighlightWhereItStillIs) {
    box->text = QStringLiteral("Dear Sam, the old text");
    box->select(QStringLiteral("the old text"));
    // The third argument is the highlight the command was given for, the fourth its new text. The
    // box still has the same words highlighted, so they are replaced, and no blank is added.
    steps->commandResult(3, app, QStringLiteral("the old text"), QStringLiteral("Old text."));
    EXPECT_EQ(host.ended, QList<int>{3});
    advance(1);
    EXPECT_EQ(box->text, QStringLiteral("Dear Sam, Old text."));

    box->select(QStringLiteral("Sam"));  // the highlight moved on while the model worked
    // The highlight is now `Sam` while the command was given for `Old text.`. Pasting would
    // overwrite the wrong words, so the result goes to the clipboard.
    steps->commandResult(3, app, QStringLiteral("Old text."), QStringLiteral("New."));
    advance(1);
    EXPECT_EQ(box->text, QStringLiteral("Dear Sam, Old text."));
    EXPECT_EQ(copied(), QStringLiteral("New."));

    host.current = 4;
    // Here the highlight is `Sam`, as the command expects, so it is the run number alone that
    // holds the result back.
    steps->commandResult(3, app, QStringLiteral("Sam"), QStringLiteral("Ann"));
    advance(1);
    EXPECT_EQ(box->text, QStringLiteral("Dear Sam, Old text."));
}

TEST_F(DictationStepsTest, ReportsEndTheRunWithTheirMessage) {
    steps->wordTaught(3, QStringLiteral("Kubernetes"));
    // The length of the selection picks the message: 6000 characters still count as an ordinary
    // failure, 6001 as too long.
    steps->commandFailed(3, QString(6000, 'a'));
    steps->commandFailed(3, QString(6001, 'a'));
    steps->nothingHeard(3);
    EXPECT_EQ(host.shown, (QStringList{"Added to your words: Kubernetes", "Couldn't edit that",
                                       "That selection is too long to edit", "Didn't catch that"}));
    EXPECT_EQ(host.ended, (QList<int>{3, 3, 3, 3}));
}

TEST_F(DictationStepsTest, ShortcutsTypeOnlyForTheCurrentRun) {
    const Snippet snippet{Uuid::make(), QStringLiteral("sign off"), QStringLiteral("Best, Anna")};
    steps->shortcut(3, app, false, snippet);
    advance(0.05);
    // A snippet is typed as it stands, without the blank that a dictation gets.
    EXPECT_EQ(box->text, QStringLiteral("Dear Sam, Best, Anna"));
    host.current = 4;
    steps->shortcut(3, app, false, snippet);
    advance(0.05);
    EXPECT_EQ(box->text, QStringLiteral("Dear Sam, Best, Anna"));
    // Just one end is noted: the outdated second call reports none.
    EXPECT_EQ(host.ended, QList<int>{3});
}

TEST_F(DictationStepsTest, DayLabels) {
    const QDate today(2026, 12, 14);  // a Monday
    EXPECT_EQ(DictationSteps::dayLabel(QStringLiteral("2026-12-14"), today), QStringLiteral("Today"));
    // Another day gives the name of its weekday, counted from Monday as 1, so the 16th is day 3.
    // Both sides take the name from QLocale, so the test does not depend on the language.
    EXPECT_EQ(DictationSteps::dayLabel(QStringLiteral("2026-12-16"), today), QLocale().dayName(3));
    // A text that is no date gives the name of today's weekday, not `Today`.
    EXPECT_EQ(DictationSteps::dayLabel(QStringLiteral("someday"), today), QLocale().dayName(1));
}

}  // namespace

#include "app/writeup/RunContext.h"

namespace {

class RunContextTest : public TypingTest {
protected:
    // The context as the run takes it once the reads have answered.
    RunContext read(qint64 ownPid, bool useBoxContext) {
        std::optional<RunContext> answer;
        // The lambda writes to a local variable, so the answer must come before this function
        // returns. The scripted service answers within the call, and the check below fails if that
        // ever changes.
        RunContext::read(ownPid, useBoxContext, &receiver, [&](RunContext context) { answer = std::move(context); });
        EXPECT_TRUE(answer);
        // An empty context on failure lets the caller's own checks report, where reading an empty
        // optional would be undefined.
        return answer.value_or(RunContext{});
    }
    QObject receiver;
};

TEST_F(RunContextTest, ReadsTheTargetsBoxHighlightAndFocus) {
    box->text = QStringLiteral("Meeting with Anna and Ben");
    box->select(QStringLiteral("Anna"));
    // Process id 1 is passed as this program's own, so the front application counts as somebody
    // else's.
    const RunContext context = read(1, true);
    ASSERT_TRUE(context.targetApp);
    EXPECT_EQ(context.targetApp->pid, app.pid);
    EXPECT_FALSE(context.targetIsSelf);
    // The context is the text in front of the highlight with the blank at its end removed; ` and
    // Ben`, which follows the highlight, is left out.
    EXPECT_EQ(context.boxContext, QStringLiteral("Meeting with"));
    EXPECT_EQ(context.selectedAtStart, QStringLiteral("Anna"));
    EXPECT_EQ(context.boxAtStart, box);
}

TEST_F(RunContextTest, WithoutBoxContextTheHighlightAndFocusAreStillRead) {
    box->text = QStringLiteral("Meeting with Anna and Ben");
    box->select(QStringLiteral("Ben"));
    const RunContext context = read(1, false);
    // The switch covers the box's text alone; the highlight is needed for commands and the focus
    // for the delivery.
    EXPECT_FALSE(context.boxContext);
    EXPECT_EQ(context.selectedAtStart, QStringLiteral("Ben"));
    EXPECT_EQ(context.boxAtStart, box);
}

TEST_F(RunContextTest, OwnWindowReadsNothingButTheApplication) {
    box->text = QStringLiteral("Meeting with Anna and Ben");
    box->select(QStringLiteral("Ben"));
    // Comparing the number of calls shows that the service was not asked at all, and not merely
    // that its answers were dropped.
    const int before = accessibility.calls;
    const RunContext context = read(app.pid, true);
    EXPECT_TRUE(context.targetIsSelf);
    EXPECT_FALSE(context.boxContext);
    EXPECT_FALSE(context.selectedAtStart);
    EXPECT_FALSE(context.boxAtStart);
    EXPECT_EQ(accessibility.calls, before);
}

}  // namespace

#include <QThread>
#include <thread>

#include "support/WaitFor.h"

namespace {

// The test's accessibility service behind a thread that is slow to answer (a program that does not
// answer): posted work runs on a thread of its own once `release` is set.
class SlowAccessibility : public Accessibility {
public:
    // Puts itself in as the shared service, while the inner one goes on answering the questions
    // about focus.
    explicit SlowAccessibility(ScriptedAccessibility& inner) : inner_(inner) { Accessibility::setShared(this); }
    ~SlowAccessibility() override {
        // Release comes first: the threads wait for it, and join would hang without it. The inner
        // service is put back after the joins, when none of these threads can still be using this
        // object.
        release = true;
        for (std::thread& t : threads) t.join();
        Accessibility::setShared(&inner_);
    }
    bool trusted() override { return inner_.trusted(); }
    AxFocus focused(qint64 pid) override { return inner_.focused(pid); }
    bool hasFocusedWindow(qint64 pid) override { return inner_.hasFocusedWindow(pid); }
    AxRef systemFocused() override { return inner_.systemFocused(); }
    void setTimeout(double seconds) override { inner_.setTimeout(seconds); }
    void post(std::function<void()> work, double) override {
        // Until release, each posted job gets a thread that looks at the flag every 5 ms. A job
        // posted from inside one of them comes after release and runs right there, so the list of
        // threads does not grow while it is being joined.
        if (!release) {
            threads.emplace_back([this, work = std::move(work)] {
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                work();
            });
            return;
        }
        work();  // the reads' own questions, on the thread already answering
    }
    // Atomic because the test sets it while the threads read it. It turns true once and stays so.
    std::atomic<bool> release{false};
    std::vector<std::thread> threads;

private:
    ScriptedAccessibility& inner_;
};

// The event loop never waits on the reads: the front application is known at once and the rest comes
// back on the loop when the accessibility thread answers.
TEST_F(RunContextTest, TheReadsAnswerOnTheEventLoopWithoutHoldingItUp) {
    SlowAccessibility slow(accessibility);
    box->text = QStringLiteral("Meeting with Anna and Ben");
    box->select(QStringLiteral("Anna"));
    std::optional<RunContext> answer;
    QThread* answeredOn = nullptr;
    RunContext::read(1, true, &receiver, [&](RunContext context) {
        answer = std::move(context);
        answeredOn = QThread::currentThread();
    });
    EXPECT_FALSE(answer);  // returned without the answer
    slow.release = true;
    // The answer comes back through the event loop, so the wait has to serve it; just sleeping
    // here would leave the answer in the queue.
    ASSERT_TRUE(waitServing([&] { return answer.has_value(); }));
    // Reading took place on another thread, yet the callback must run on the receiver's, where it
    // can touch the receiver without locks.
    EXPECT_EQ(answeredOn, receiver.thread());
    ASSERT_TRUE(answer->targetApp);
    EXPECT_EQ(answer->targetApp->pid, app.pid);
    EXPECT_EQ(answer->boxContext, QStringLiteral("Meeting with"));
    EXPECT_EQ(answer->selectedAtStart, QStringLiteral("Anna"));
    EXPECT_EQ(answer->boxAtStart, box);
}

// The program quits while the reads are out: the receiver goes first, and the answer finds nobody.
TEST_F(RunContextTest, AReceiverGoneBeforeTheReadsAnswerHearsNothing) {
    SlowAccessibility slow(accessibility);
    box->text = QStringLiteral("Meeting with Anna and Ben");
    bool answered = false;
    // Held by a pointer so that it can be deleted in the middle of the test, while the reads are
    // still held back.
    auto gone = std::make_unique<QObject>();
    RunContext::read(1, true, gone.get(), [&](RunContext) { answered = true; });
    gone.reset();
    slow.release = true;
    // After the joins the reads have certainly finished. The list is then cleared, because the
    // destructor of `slow` would join the same threads again, and joining a thread twice throws.
    for (std::thread& t : slow.threads) t.join();
    slow.threads.clear();
    // The condition is never met, so the loop is served for the full 0.3 s, and an answer left in
    // the queue would have its chance to run.
    waitServing([] { return false; }, 0.3);
    EXPECT_FALSE(answered);
}

}  // namespace

#include <QThread>
#include <thread>

#include "app/writeup/OnMainThread.h"
#include "support/WaitFor.h"

namespace {

TEST(OnMainThreadTest, RunsOnTheEventLoopAndWaitsUntilQuitting) {
    QThread* ranOn = nullptr;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        // run holds the worker until the function is done, so `ranOn` is set before `returned`
        // turns true.
        OnMainThread::run([&] { ranOn = QThread::currentThread(); });
        returned = true;
    });
    // The loop is served before the join. Joining first would block the very thread that has to
    // run the function, and neither side would get any further.
    ASSERT_TRUE(waitServing([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());

    // Quitting: a call made now, and one already waiting, return without running.
    OnMainThread::stop();
    bool ran = false;
    std::thread late([&] { OnMainThread::run([&] { ran = true; }); });
    late.join();  // no event loop is served: it must not wait for one
    // Served now that the thread has ended, so that a call left behind in the queue would run and
    // show up in `ran`.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

}  // namespace
