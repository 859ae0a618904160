/*
 * Drives the screen recording windows and the recorder behind them without a real capture or a
 * real wait. Most tests start the recorder on a scripted screen, move a hand-driven clock forward
 * and read back what the control panel, the chooser or the recordings page shows. The others put
 * finished records in the shared store and look at the cards, the detail page, playback and
 * export. Capturing, finishing a movie and making a guide happen on worker threads that report
 * through the event loop, so the tests must choose when to wait for workers and when to serve
 * events, and the order of the two matters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <thread>

#include "core/Files.h"
#include "core/Settings.h"
#include "core/Uuid.h"
#include "core/Workers.h"
#include "nav/ShotsNav.h"
#include "screenrec/GuideFixture.h"
#include "screenrec/RecordingStore.h"
#include "screenrec/ScreenRecorder.h"
#include "screenrec/ui/RecChooser.h"
#include "screenrec/ui/RecControl.h"
#include "screenrec/ui/RecordingDetail.h"
#include "screenrec/ui/RecordingsPane.h"
#include "support/ManualClock.h"
#include "support/ScriptedScreenCapture.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"

namespace {

// Describes a window as the desktop would list it, by default on screen and owned by another
// process. The id comes from the size, so 121 by 81 gives 121081 and windows of equal size share
// an id; a test that tells windows apart by id needs different sizes.
CaptureWindow window(const QString& app, const QString& title, QSize size, bool onScreen = true, qint64 pid = 99) {
    CaptureWindow w;
    w.id = quint64(size.width() * 1000 + size.height());
    w.frame = QRect(QPoint(10, 10), size);
    w.appName = app;
    w.title = title;
    w.pid = pid;
    w.onScreen = onScreen;
    return w;
}

// Builds a record without touching the store or the disk. The start is fixed in UTC so that date
// texts are the same in each call, and the steps are 10 s apart, have the title numbers 1, 2 and
// so on, and carry no picture.
ScreenRecording record(const QString& status, int steps) {
    ScreenRecording r;
    r.id = Uuid::make();
    r.title = QStringLiteral("Filing a claim");
    r.start = QDateTime(QDate(2025, 3, 4), QTime(8, 5, 7), QTimeZone::utc());
    r.seconds = 75;
    r.folder = QStringLiteral("rec-") + Uuid::text(r.id).left(8);
    r.source = QStringLiteral("Whole screen");
    r.status = status;
    for (int i = 0; i < steps; ++i)
        r.steps.append(GuideStep{Uuid::make(), 10.0 * i, QStringLiteral("Step title %1").arg(i + 1),
                                 QStringLiteral("Said."), std::nullopt});
    return r;
}

// The clock and the screen are declared before the recorder, so they are in place when it is built
// and are destroyed after it. Keep that order when adding members.
class ScreenRecViews : public HomeTest {
protected:
    // Voice is switched off so that a recording needs no microphone, and one display is listed for
    // the tests to record.
    void SetUp() override {
        HomeTest::SetUp();
        Settings::shared().set(QStringLiteral("screenRecVoice"), false);
        screen.listed.displays = {{1, QRect(0, 0, 1280, 800)}};
    }
    // Stops a recording that a test left running, since waiting for the workers needs the capture
    // to come to an end.
    void TearDown() override {
        if (recorder.isActive()) recorder.stop();
        // A stopped recording finishes its movie and then makes its guide on worker threads, both
        // writing to the store: let them end before the store goes.
        Workers::waitForDone();
        // The condition is never true, so this simply serves events for 0.2 s. Reports queued by
        // the workers are handled here and may start more work, which is why the workers are
        // awaited a second time.
        waitServing([] { return false; }, 0.2);
        Workers::waitForDone();
        RecordingStore::resetForTests();
        ShotsNav::shared().resetForTests();
    }
    ManualClock clock;
    ScriptedScreenCapture screen;
    ScreenRecorder recorder;
};

// The panel reads the scripted clock, so an hour of recording passes at once.
TEST_F(ScreenRecViews, TheControlPanelFollowsTheCountdownTheTimeAndThePause) {
    RecControl panel(recorder);
    recorder.start(RecTarget::of(screen.listed.displays[0]), 3);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.statusText(), QStringLiteral("Recording in 3\u2026"));
    EXPECT_EQ(panel.stopText(), QStringLiteral("Cancel"));
    EXPECT_FALSE(panel.pauseShown());
    clock.advance(1);
    EXPECT_EQ(panel.statusText(), QStringLiteral("Recording in 2\u2026"));
    clock.advance(1);
    EXPECT_EQ(panel.statusText(), QStringLiteral("Recording in 1\u2026"));
    clock.advance(1);
    // The record appears in the store when the countdown has run out, not when start is called.
    ASSERT_EQ(RecordingStore::shared().items().size(), 1);
    EXPECT_EQ(panel.statusText(), QStringLiteral("0:00"));
    EXPECT_EQ(panel.stopText(), QStringLiteral("Stop"));
    EXPECT_TRUE(panel.pauseShown());
    EXPECT_EQ(panel.pauseTip(), QStringLiteral("Pause"));
    // Seconds are cut off, not rounded: 59.9 s shows as 0:59.
    clock.advance(59.9);
    EXPECT_EQ(panel.statusText(), QStringLiteral("0:59"));
    recorder.togglePause();
    // Ten seconds go by while paused and must not be counted.
    clock.advance(10);
    EXPECT_EQ(panel.statusText(), QStringLiteral("Paused \u00b7 0:59"));
    EXPECT_EQ(panel.pauseTip(), QStringLiteral("Carry on recording"));
    // The clock stands still here; real events are served so that the dot can take its paused
    // look.
    waitServing([] { return false; }, 0.1);
    EXPECT_DOUBLE_EQ(panel.dotOpacity(), 0.35);
    recorder.togglePause();
    // 59.9 s before the pause and 3540.2 s after it make 3600.1 s, hence 1:00:00. Had the pause
    // been counted, 1:00:10 would show.
    clock.advance(3540.2);
    EXPECT_EQ(panel.statusText(), QStringLiteral("1:00:00"));
    recorder.stop();
    EXPECT_FALSE(panel.isVisible());
}

// Two recordings follow each other on one recorder, and the failure report of the first arrives
// when the second is already running. It must neither stop the second nor bring the program's
// windows back early.
TEST_F(ScreenRecViews, ALateEndReportOfAnEarlierRecordingLeavesTheNewOneAlone) {
    RecControl panel(recorder);
    QWidget mine;  // one of the program's windows, which steps aside while capture runs
    mine.show();
    screen.failGrabs = true;  // the first recording's area goes at once
    recorder.start(RecTarget::of(screen.listed.displays[0]), 0);
    ASSERT_TRUE(recorder.isActive());
    EXPECT_FALSE(mine.isVisible());
    // Its report is on its way to the event loop when the user stops and records again.
    for (int i = 0; i < 500 && screen.grabs == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(screen.grabs, 0);
    // The grab is counted before its failure has been reported, so the worker gets a moment to
    // queue the report.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    recorder.stop();
    screen.failGrabs = false;
    recorder.start(RecTarget::of(screen.listed.displays[0]), 0);
    ASSERT_TRUE(recorder.isActive());
    Workers::waitForDone();  // the first recording is finished meanwhile
    // Now the late report is delivered, with the second recording active.
    waitServing([] { return false; }, 0.3);
    EXPECT_TRUE(recorder.isActive());
    EXPECT_FALSE(mine.isVisible());  // still aside: the second capture runs
    EXPECT_TRUE(panel.isVisible());
    recorder.stop();
    Workers::waitForDone();
    EXPECT_TRUE(waitServing([&] { return mine.isVisible(); }, 5));  // and back at its end
}

// The end sound must not be picked up by the recording itself, so it has to wait until the sources
// have ended.
TEST_F(ScreenRecViews, TheStopSoundPlaysOnceNothingRecordsAnyMore) {
    // This setting does not silence the start and end sounds: both are still expected below.
    Settings::shared().set(QStringLiteral("screenRecSound"), false);
    QStringList played;
    // Starts at -1, which no grab count can equal, so a sound that was not played cannot pass for
    // one played at the right time.
    int grabsAtPop = -1;
    recorder.sound = [&](const QString& name) {
        played << name;
        if (name == QStringLiteral("Pop")) grabsAtPop = screen.grabs;
    };
    recorder.start(RecTarget::of(screen.listed.displays[0]), 0);
    // Waits for a first grab so that the capture really runs when it is stopped.
    ASSERT_TRUE(waitServing([&] { return screen.grabs > 0; }, 5));
    recorder.stop();
    // No events have been served since the stop, so the sound cannot have been played from the
    // event loop yet.
    EXPECT_FALSE(played.contains(QStringLiteral("Pop")));  // not while the sources still run
    Workers::waitForDone();
    // With the workers done the count is final; an equal count at the time of the sound means that
    // no grab came after it.
    const int grabsAtEnd = screen.grabs;
    ASSERT_TRUE(waitServing([&] { return played.contains(QStringLiteral("Pop")); }, 5));
    EXPECT_EQ(grabsAtPop, grabsAtEnd);  // nothing was grabbed after the sound
    EXPECT_EQ(played, (QStringList{QStringLiteral("Tink"), QStringLiteral("Pop")}));
}

// Stop during the countdown acts as Cancel. The clock then goes well past the three seconds to
// show that the countdown is dropped and not merely hidden.
TEST_F(ScreenRecViews, CancelDuringTheCountdownHidesThePanelAndMakesNothing) {
    RecControl panel(recorder);
    recorder.start(RecTarget::of(screen.listed.displays[0]), 3);
    clock.advance(1.5);
    recorder.stop();
    EXPECT_FALSE(panel.isVisible());
    clock.advance(5);
    EXPECT_TRUE(RecordingStore::shared().items().isEmpty());
    EXPECT_FALSE(recorder.isActive());
}

// With askFirst the screen holds back its answer until answerPrepare is called. The countdown
// starts from that answer: ten seconds before it leave the 3 as it is, and two seconds after it
// show 1.
TEST_F(ScreenRecViews, TheCountdownWaitsWhileTheDesktopAsksWhatToShare) {
    RecControl panel(recorder);
    screen.askFirst = true;
    recorder.start(RecTarget::of(screen.listed.displays[0]), 3);
    EXPECT_EQ(screen.prepares, 1);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.statusText(), QStringLiteral("Recording in 3\u2026"));
    clock.advance(10);  // the user takes their time in the desktop's chooser
    EXPECT_EQ(panel.statusText(), QStringLiteral("Recording in 3\u2026"));
    EXPECT_TRUE(RecordingStore::shared().items().isEmpty());
    EXPECT_EQ(screen.grabs, 0);
    // An answer without a reason means that sharing was allowed; a text would be the reason for a
    // refusal.
    screen.answerPrepare(QString());
    clock.advance(2);
    EXPECT_EQ(panel.statusText(), QStringLiteral("Recording in 1\u2026"));
    clock.advance(1);
    ASSERT_EQ(RecordingStore::shared().items().size(), 1);
    EXPECT_TRUE(recorder.isActive());
}

// Even with no countdown the start waits for the answer. A refusal ends it before a record is
// stored or a picture grabbed.
TEST_F(ScreenRecViews, ADesktopThatRefusesToShareEndsTheStartWithItsReason) {
    RecControl panel(recorder);
    QStringList toasts;
    recorder.toast = [&](const QString& title, const QString& detail, bool) { toasts << title << detail; };
    screen.askFirst = true;
    recorder.start(RecTarget::of(screen.listed.displays[0]), 0);
    screen.answerPrepare(QStringLiteral("No screen was chosen to share, so nothing is recorded."));
    EXPECT_FALSE(recorder.isActive());
    EXPECT_FALSE(panel.isVisible());
    ASSERT_TRUE(recorder.error());
    // The stored error puts its own words before the reason, while the toast has the reason alone
    // under a title.
    EXPECT_EQ(*recorder.error(),
              QStringLiteral("Couldn't start recording: No screen was chosen to share, so nothing is recorded."));
    EXPECT_EQ(toasts, (QStringList{QStringLiteral("Couldn't start the screen recording"),
                                   QStringLiteral("No screen was chosen to share, so nothing is recorded.")}));
    EXPECT_TRUE(RecordingStore::shared().items().isEmpty());
    EXPECT_EQ(screen.grabs, 0);
}

// The answer comes back to a start that no longer exists. It must be dropped quietly, without a
// recording and without an error.
TEST_F(ScreenRecViews, AnAnswerAfterTheUserCancelledStartsNothing) {
    RecControl panel(recorder);
    screen.askFirst = true;
    recorder.start(RecTarget::of(screen.listed.displays[0]), 0);
    recorder.stop();
    EXPECT_FALSE(panel.isVisible());
    screen.answerPrepare(QString());
    // Gives a countdown or delayed start, if one had survived the cancel, time to show itself.
    clock.advance(5);
    EXPECT_FALSE(recorder.isActive());
    EXPECT_FALSE(recorder.error());
    EXPECT_TRUE(RecordingStore::shared().items().isEmpty());
    EXPECT_EQ(screen.grabs, 0);
}

TEST_F(ScreenRecViews, TheChoicesKeptFromAnEarlierRunAreHeeded) {
    // What the settings file gives back after a restart: the switches' Booleans as text.
    for (const QString& key : {QStringLiteral("screenRecVoice"), QStringLiteral("screenRecSound")}) {
        // The fixture has already stored a real Boolean under the voice key, so the old value is
        // removed before the text goes in.
        Settings::shared().remove(key);
        Settings::shared().set(key, QStringLiteral("false"));
        // Makes sure the store hands back text; with a Boolean the test would pass without trying
        // the conversion.
        ASSERT_EQ(Settings::shared().value(key).typeId(), QMetaType::QString);
    }
    recorder.start(RecTarget::of(screen.listed.displays[0]), 0);
    ASSERT_TRUE(recorder.isActive()) << recorder.error().value_or(QString()).toStdString();
    ASSERT_EQ(RecordingStore::shared().items().size(), 1);
    EXPECT_FALSE(RecordingStore::shared().items().front().narration);  // the microphone stays off
}

TEST_F(ScreenRecViews, TheChooserOffersDisplaysAndOtherProgramsOrdinaryWindows) {
    screen.listed.windows = {window(QStringLiteral("Files"), QStringLiteral("Documents"), QSize(121, 81)),
                             window(QStringLiteral("Tiny"), QStringLiteral("x"), QSize(120, 400)),
                             window(QStringLiteral("Flat"), QStringLiteral("x"), QSize(400, 80)),
                             window(QString(), QStringLiteral("No name"), QSize(400, 400)),
                             window(QStringLiteral("Hidden"), QStringLiteral("x"), QSize(400, 400), false),
                             window(QStringLiteral("Parlune"), QStringLiteral("Mine"), QSize(400, 400), true,
                                    QCoreApplication::applicationPid()),
                             window(QStringLiteral("Editor"), QString(), QSize(500, 300))};
    CaptureWindow dock = window(QStringLiteral("Panel"), QStringLiteral("x"), QSize(400, 400));
    dock.normal = false;
    screen.listed.windows.append(dock);
    RecChooser chooser(recorder);
    chooser.showChooser();
    // The list is read in the background, so the rows appear after events have been served.
    ASSERT_TRUE(waitServing([&] { return !chooser.rows().isEmpty(); }, 5));
    QStringList seen;
    for (const RecChooser::Row& r : chooser.rows()) seen.append(r.title + QStringLiteral(" / ") + r.subtitle);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Whole screen / 1280 \u00d7 800"), QStringLiteral("Files / Documents"),
                                 QStringLiteral("Editor / Untitled window")}));
    EXPECT_TRUE(chooser.windowsHeading());
    // The note promises only what happens: the control panel is not stepped aside.
    QStringList notes;
    for (const QLabel* l : chooser.findChildren<QLabel*>())
        if (l->text().contains(QStringLiteral("step aside"))) notes << l->text();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.front().contains(QStringLiteral("control panel stays and shows in a whole-screen recording")));

    // A second display gives the rows numbers, where a single one is called just "Whole screen".
    screen.listed.displays.append({2, QRect(1280, 0, 1920, 1080)});
    screen.listed.windows.clear();
    chooser.showChooser();
    // The chooser still held three rows from before, so a count of two shows that the new list has
    // arrived.
    ASSERT_TRUE(waitServing([&] { return chooser.rows().size() == 2; }, 5));
    EXPECT_EQ(chooser.rows()[0].title, QStringLiteral("Whole screen 1"));
    EXPECT_EQ(chooser.rows()[1].title, QStringLiteral("Whole screen 2"));
    EXPECT_FALSE(chooser.windowsHeading());

    // Picking a row closes the chooser and starts the recorder with its countdown of three
    // seconds.
    chooser.pick(1);
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_TRUE(recorder.isActive());
    EXPECT_EQ(recorder.countdown(), 3);
}

// Return belongs to the first row, except when Cancel has the focus. Both cases send the key to a
// focused widget, as a user would.
TEST_F(ScreenRecViews, ReturnRecordsTheFirstRowWhereverTheFocusIsButOnCancel) {
    {
        RecChooser chooser(recorder);
        chooser.showChooser();
        // Focus is given to a widget of the active window, so the test has to wait until the
        // chooser is active as well as filled.
        ASSERT_TRUE(waitServing([&] { return !chooser.rows().isEmpty() && chooser.isActiveWindow(); }, 5));
        QPushButton* cancel = nullptr;
        for (QPushButton* b : chooser.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Cancel")) cancel = b;
        ASSERT_TRUE(cancel);
        // Return on Cancel closes the panel and starts nothing.
        cancel->setFocus();
        // Without this check the key could go to a widget that does not have the focus, and the
        // test would say nothing about it.
        ASSERT_EQ(QApplication::focusWidget(), cancel);
        QTest::keyClick(cancel, Qt::Key_Return);
        EXPECT_FALSE(chooser.isVisible());
        EXPECT_FALSE(recorder.isActive());
    }
    // The window manager hands the panel the focus on its first switch: Return still records the whole
    // screen.
    RecChooser chooser(recorder);
    // The first chooser was destroyed at the end of its block, so it cannot hold the focus or
    // answer the key here.
    chooser.showChooser();
    ASSERT_TRUE(waitServing([&] { return !chooser.rows().isEmpty() && chooser.isActiveWindow(); }, 5));
    auto* narrate = chooser.findChild<QCheckBox*>();
    ASSERT_TRUE(narrate);
    narrate->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), narrate);
    QTest::keyClick(narrate, Qt::Key_Return);
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_TRUE(recorder.isActive());
    EXPECT_EQ(recorder.countdown(), 3);
    EXPECT_FALSE(narrate->isChecked());  // Return is not the switch's key
}

// A failed listing leaves the rows empty and shows the reason in the panel. The same reason goes
// to the log, once.
TEST_F(ScreenRecViews, AChooserThatCannotReadTheDesktopSaysWhy) {
    screen.failure = QStringLiteral("No X display to record");
    RecChooser chooser(recorder);
    chooser.showChooser();
    ASSERT_TRUE(waitServing([&] { return chooser.problem().has_value(); }, 5));
    EXPECT_EQ(*chooser.problem(), QStringLiteral("No X display to record"));
    EXPECT_TRUE(chooser.rows().isEmpty());
    EXPECT_EQ(TestHome::logLinesStarting(QStringLiteral("screen rec chooser: ")),
              QStringList{QStringLiteral("screen rec chooser: No X display to record")});
}

TEST_F(ScreenRecViews, TheStartCardFollowsTheRecorder) {
    // The page follows the program's one recorder.
    ScreenRecorder& recorder = ScreenRecorder::shared();
    RecordingsPane pane;
    EXPECT_TRUE(pane.hintShown());
    EXPECT_EQ(pane.heading(), QStringLiteral("New recording"));
    EXPECT_EQ(
        pane.help(),
        QStringLiteral("Pick the whole screen or a window, then talk as you go. Or tap Record screen on the pill."));
    EXPECT_EQ(pane.buttons(), QStringList{QStringLiteral("Record the screen")});
    recorder.start(RecTarget::of(screen.listed.displays[0]), 0);
    // 75 s on the clock must show as 1:15.
    clock.advance(75);
    EXPECT_FALSE(pane.hintShown());
    EXPECT_EQ(pane.heading(), QStringLiteral("Recording \u00b7 1:15"));
    EXPECT_EQ(pane.buttons(), (QStringList{QStringLiteral("Pause"), QStringLiteral("Stop")}));
    recorder.togglePause();
    EXPECT_EQ(pane.heading(), QStringLiteral("Paused \u00b7 1:15"));
    EXPECT_EQ(pane.buttons(), (QStringList{QStringLiteral("Carry on"), QStringLiteral("Stop")}));
    ASSERT_EQ(pane.cards().size(), 1);
    recorder.stop();
    // No events are served between the stop and this check, so the recording is still being
    // finished and its card shows the loading icon.
    EXPECT_EQ(pane.cards()[0]->placeholder(), QStringLiteral("content-loading-symbolic"));
}

// The step count belongs to finished recordings: the one in making has two steps, but its card
// speaks of the work instead. One step is written in the singular and zero in the plural.
TEST_F(ScreenRecViews, CardsSayHowFarEachRecordingHasCome) {
    // All the records share the fixed start from record(), so one date text serves for all the
    // cases.
    const QString date = ScreenRecording::dateText(record(QString(), 0).start);
    const std::pair<ScreenRecording, QString> cases[] = {
        {record(RecordingStatus::done, 1), date + QStringLiteral(" \u00b7 1 step")},
        {record(RecordingStatus::done, 0), date + QStringLiteral(" \u00b7 0 steps")},
        {record(RecordingStatus::recording, 0), QStringLiteral("Recording now")},
        {record(RecordingStatus::making, 2), QStringLiteral("Making the guide\u2026")},
        {record(RecordingStatus::interrupted, 0), date + QStringLiteral(" \u00b7 guide not made yet")},
        {record(RecordingStatus::failed, 0), date + QStringLiteral(" \u00b7 failed")}};
    for (const auto& [r, sub] : cases) EXPECT_EQ(RecordingCard::sub(r), sub) << r.status.toStdString();
}

// The request is made before the page exists, so the page has to look for one when it opens and
// not just listen for changes.
TEST_F(ScreenRecViews, TheHubOpensARecordingOnceAndForgetsTheRequest) {
    const ScreenRecording r = record(RecordingStatus::done, 2);
    RecordingStore::shared().add(r);
    ShotsNav::shared().setOpenRecording(r.id);
    RecordingsPane pane;
    pane.show();
    ASSERT_TRUE(pane.detail());
    EXPECT_EQ(pane.detail()->id(), r.id);
    // The request is cleared once it is taken; otherwise asking for the same recording again would
    // be no change and would open nothing.
    EXPECT_FALSE(ShotsNav::shared().openRecording());
    // A request for a recording the store does not hold leaves the list.
    ShotsNav::shared().setOpenRecording(Uuid::make());
    EXPECT_FALSE(pane.detail());
    // The page still remembers which id it was asked to open, though it has no detail to show for
    // it.
    EXPECT_TRUE(pane.open().has_value());
    // The same recording asked for twice opens twice.
    ShotsNav::shared().setOpenRecording(r.id);
    ASSERT_TRUE(pane.detail());
    // Goes back to the list first, so that the detail below can only come from the repeated
    // request.
    pane.setOpen(std::nullopt);
    ShotsNav::shared().setOpenRecording(r.id);
    EXPECT_TRUE(pane.detail());
}

// Three records cover the differences: without steps there is nothing to copy, a failed one offers
// to make the guide, and one with a transcript drops the note about missing narration.
TEST_F(ScreenRecViews, TheDetailShowsTheGuideAndItsActions) {
    ScreenRecording none = record(RecordingStatus::done, 0);
    ScreenRecording one = record(RecordingStatus::failed, 1);
    ScreenRecording two = record(RecordingStatus::done, 2);
    two.transcript = QStringLiteral("Said. Said.");
    for (const ScreenRecording& r : {none, one, two}) RecordingStore::shared().add(r);
    bool back = false;
    RecordingDetail empty(none.id, [&] { back = true; });
    EXPECT_EQ(empty.countText(), QStringLiteral("0 steps"));
    EXPECT_FALSE(empty.copyEnabled());
    EXPECT_TRUE(empty.noNarrationNote());
    EXPECT_FALSE(empty.makeButtonShown());
    RecordingDetail single(one.id, [] {});
    EXPECT_EQ(single.countText(), QStringLiteral("1 step"));
    EXPECT_TRUE(single.makeButtonShown());
    RecordingDetail pair(two.id, [] {});
    EXPECT_EQ(pair.countText(), QStringLiteral("2 steps"));
    EXPECT_FALSE(pair.noNarrationNote());
    EXPECT_EQ(pair.stepTitles(), (QStringList{QStringLiteral("1. Step title 1"), QStringLiteral("2. Step title 2")}));

    // The copied text has the title, a blank line and the numbered steps with their times, 0 s and
    // 10 s, and the spoken text indented by three spaces.
    pair.copyGuide();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Filing a claim\n\n1. Step title 1 (0:00)\n   Said.\n"
                                                                "2. Step title 2 (0:10)\n   Said.\n"));
    EXPECT_EQ(pair.copyButton()->text(), QStringLiteral("Copied"));
    // The button goes back to its usual label by itself after a short real time, so events are
    // served instead of moving the clock.
    EXPECT_TRUE(waitServing([&] { return pair.copyButton()->text() == QStringLiteral("Copy guide"); }, 5));

    // The title is stored as typed, with its outer spaces.
    pair.submitTitle(QStringLiteral("  Spaced  "));
    EXPECT_EQ(RecordingStore::shared().get(two.id)->title, QStringLiteral("  Spaced  "));
    EXPECT_EQ(pair.titleText(), QStringLiteral("  Spaced  "));

    // Deleting removes the record from the store and calls the callback given to the page, which
    // leads back to the list.
    empty.deleteRecording();
    EXPECT_TRUE(back);
    EXPECT_FALSE(RecordingStore::shared().get(none.id));
}

// The movie opens showing its first picture, still, with a play button, where it is and its length; the
// button plays and pauses it, and the slider moves it.
TEST_F(ScreenRecViews, TheVideoShowsItsFirstPictureAndCanBePlayedPausedAndMoved) {
    // A real movie of 3 s with sound is needed here, since the player has to decode it.
    ScreenRecording r = recordingWithMovie(QStringLiteral("played"), 3, true);
    r.status = RecordingStatus::done;
    r.seconds = 3;
    RecordingStore::shared().add(r);
    RecordingDetail detail(r.id, [] {});
    detail.resize(1100, 700);
    detail.show();
    QMediaPlayer* player = detail.player();
    // Loading runs in the background and its time varies, hence the long limit. The paused state
    // is the sign that the first picture is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->playbackState() == QMediaPlayer::PausedState; }, 10'000))
        << "the first picture was not shown; status " << int(player->mediaStatus());
    EXPECT_EQ(player->position(), 0);
    EXPECT_NE(player->audioOutput(), nullptr);  // the narration is heard
    QToolButton* play = detail.playButton();
    EXPECT_TRUE(play->isEnabled());
    EXPECT_EQ(play->accessibleName(), QStringLiteral("Play"));
    EXPECT_EQ(detail.clockText(), QStringLiteral("0:00 / 0:03"));
    // The slider counts in milliseconds. The length comes from the movie file and may differ a
    // little from 3 s.
    EXPECT_NEAR(detail.seekSlider()->maximum(), 3000, 100);

    play->click();
    // A position beyond 300 ms shows that the movie is really moving, not just that the button has
    // changed its name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->position() > 300; }, 10'000));
    EXPECT_EQ(play->accessibleName(), QStringLiteral("Pause"));
    play->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->playbackState() == QMediaPlayer::PausedState; }, 5'000));
    EXPECT_EQ(play->accessibleName(), QStringLiteral("Play"));

    QSlider* seek = detail.seekSlider();
    // Pressed, moved and let go in this order, because the slider sends its drag signals only
    // while it is held down. 2000 ms must then show as 0:02.
    seek->setSliderDown(true);
    seek->setSliderPosition(2000);  // as the user drags the handle
    seek->setSliderDown(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail.clockText() == QStringLiteral("0:02 / 0:03"); }, 5'000))
        << detail.clockText().toStdString();
    EXPECT_NEAR(player->position(), 2000, 200);
}

// Answering No must leave the user's file untouched. The dialogs are modal, so the answers are
// scheduled before the button is clicked.
TEST_F(ScreenRecViews, ExportingOverAnExistingFileAsksBeforeItGoesToTheBin) {
    ScreenRecording r = record(RecordingStatus::done, 1);
    RecordingStore::shared().add(r);
    RecordingDetail detail(r.id, [] {});
    const QString taken = QDir(TestHome::root()).filePath(QStringLiteral("Filing a claim"));
    ASSERT_TRUE(Files::writeAtomic(taken, "the user's own file"));
    QPushButton* exportButton = nullptr;
    for (QPushButton* b : detail.findChildren<QPushButton*>())
        if (b->text().startsWith(QStringLiteral("Export"))) exportButton = b;
    ASSERT_TRUE(exportButton);
    QString asked;
    // The person at the dialog: names the file that is there, presses Export, and says no when asked.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (field) field->setText(taken);
        // Accepting the dialog opens the question and blocks until it is answered. The timer keeps
        // ticking in that inner loop and looks every 10 ms for the message box to answer.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text();
                box->button(QMessageBox::No)->click();
            }
        });
        answer.start(10);
        // QFileDialog has accept as a protected member. Called through QDialog it is public, and
        // being virtual it still runs the file dialog's own version with its check for an existing
        // file.
        if (field) static_cast<QDialog*>(dialog)->accept();  // Export, as its button does
        answer.stop();
        // After a No the file dialog stays open. It has to be closed here, or the click on Export
        // would not return.
        if (dialog->isVisible()) dialog->reject();
    });
    exportButton->click();
    // Proves that the question was asked; without it an export that never got as far as the file
    // would pass too.
    EXPECT_TRUE(asked.contains(QStringLiteral("already exists"))) << asked.toStdString();
    EXPECT_EQ(Files::read(taken), QByteArray("the user's own file"));
}

}  // namespace
