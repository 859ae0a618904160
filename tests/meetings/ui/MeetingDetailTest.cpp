/*
 * Checks the page of one meeting against a real store and controller: its figures, transcript,
 * notes, editing, deletion and playback. A test shapes a meeting, open() stores it and shows the
 * page, and the test then acts on the page's widgets or changes the store behind it. The page has
 * to follow such changes without being opened again. Delayed steps such as the jump to a line run
 * on the fixture's clock, so a test advances time by hand. The tracks are files without real
 * audio, since the checks look at the chosen path and starting point and not at sound.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "meetings/ui/MeetingDetail.h"
#include "meetings/ui/MeetingPageFixture.h"
#include "meetings/ui/TrackPlayer.h"
#include "support/ScriptedOnDeviceModel.h"
#include "support/WaitFor.h"

namespace {

// Adds page and track helpers to the shared meeting fixture. The page is owned by the test, so
// going back does not destroy it: it merely raises `backs`.
class MeetingDetailTest : public MeetingPageTest {
protected:
    std::unique_ptr<MeetingDetail> open(const Meeting& m, std::optional<QUuid> focus = std::nullopt) {
        // A meeting already in the store is left as it is there. A test that opens a page a second
        // time therefore sees the stored state, not its own copy.
        if (!store->get(m.id)) store->add(m);
        auto page = std::make_unique<MeetingDetail>(*store, *controller, m.id, focus, [this] { ++backs; });
        // The height is kept small, so that the forty-line transcripts below do not fit and the
        // scroll bar has somewhere to go.
        page->resize(900, 500);
        page->show();
        return page;
    }
    // A file the store would play for this meeting's track.
    QString track(const Meeting& m, const QString& side) {
        // The name is built from the meeting's id and the side. A test must put it into meFile or
        // themFile itself, since creating the file does not link it to the meeting.
        const QString name = Uuid::text(m.id) + "-" + side + ".m4a";
        QFile f(QDir(MeetingStore::dir()).filePath(name));
        // EXPECT and not ASSERT, because the latter returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not really audio");
        return name;
    }
    int backs = 0;
};

// Covers rounding, counting and naming in one table. In the first case 1 of 8 words is 12.5%,
// shown as 13, and the other side gets the remaining 87, so that the two add up to 100. The
// doubled blank adds no word.
TEST_F(MeetingDetailTest, TheBreakdownCountsWordsAtBlanksAndSplitsTheTalk) {
    struct Case {
        QStringList lines;  // You, Them, You, ...
        std::optional<QString> them;
        double seconds;
        QStringList figures;
        bool share;
        QString you, other;
    };
    // 89 seconds give 1 minute and 90 give 2, so the length is rounded, and 0 still reads as 1.
    // Names are trimmed before they are shown. The name "Q%1 team" holds a Qt placeholder and must
    // come out unchanged, not be filled in with a number.
    const Case cases[] = {
        {{"hello", "one two  three four five six seven"},
         std::nullopt,
         89,
         {"1", "8", "0", "0", "0"},
         true,
         "You 13%",
         "Them 87%"},
        {{"hello", "one two three four five six seven"},
         QString(" Sam, Priya\t"),
         90,
         {"2", "8", "0", "0", "0"},
         true,
         "You 13%",
         "Sam, Priya 87%"},
        {{"", "a b c d e f g h i j"}, std::nullopt, 0, {"1", "10", "0", "0", "0"}, true, "You 0%", "Them 100%"},
        {{"hello", "a b c"}, QString("Q%1 team"), 20, {"1", "4", "0", "0", "0"}, true, "You 25%", "Q%1 team 75%"},
        // Only the blank separates words: a tab or a line break does not.
        {{"a\tb\nc", "d"}, std::nullopt, 60, {"1", "2", "0", "0", "0"}, true, "You 50%", "Them 50%"},
        {{}, std::nullopt, 0, {"1", "0", "0", "0", "0"}, false, "", ""},
    };
    // Each case gets a new meeting and a new page, so nothing carries over from the case before.
    for (const Case& c : cases) {
        Meeting m = meeting("Sync", c.lines);
        m.them = c.them;
        m.seconds = c.seconds;
        auto page = open(m);
        EXPECT_EQ(page->figures(), c.figures) << c.lines.join('|').toStdString();
        // A 20-second meeting reads "1 minute", never "1 minutes".
        EXPECT_EQ(page->figureNames().first(), c.figures.first() == "1" ? "minute" : "minutes");
        EXPECT_EQ(page->shareShown(), c.share);
        // With no words there is nothing to divide, so the bar is hidden and its texts are not
        // compared.
        if (c.share) {
            EXPECT_EQ(page->shareYou(), c.you);
            EXPECT_EQ(page->shareThem(), c.other);
        }
    }
}

// One meeting with something in each section. The counts follow from its content: 2 + 2 + 3 words,
// one key point, one decision and two actions, with singular names for the ones.
TEST_F(MeetingDetailTest, TheTranscriptListsEveryLineWithItsSpeakerAndTime) {
    ScriptedOnDeviceModel model(true);
    Meeting m = meeting("Sync", {"Morning all", "Hi there", "Shall we start"});
    // 65 seconds must show as 1:05, with the seconds filled up to two digits.
    m.segments[1].start = 65;
    m.them = "Sam, Priya";
    m.keyPoints = {"Launch on Monday"};
    m.decisions = {"Ship it"};
    m.actions = {"Write the post", "Book the room"};
    auto page = open(m);
    EXPECT_EQ(page->figures(), QStringList({"30", "7", "1", "1", "2"}));
    EXPECT_EQ(page->figureNames(), QStringList({"minutes", "words", "key point", "decision", "actions"}));
    EXPECT_EQ(page->transcriptToggle()->text(), "Full transcript (3 lines)");
    // The rows exist and can be read while the transcript is still folded away.
    EXPECT_FALSE(page->transcriptOpen());
    const QList<TranscriptRow*> rows = page->transcriptRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->who(), "You");
    EXPECT_EQ(rows[1]->who(), "Sam, Priya");
    EXPECT_EQ(rows[1]->timeButton()->text(), "1:05");
    EXPECT_EQ(rows[1]->timeButton()->toolTip(), "Play from here");
    EXPECT_EQ(rows[2]->text(), "Shall we start");
    // The list keeps the order on the page. No summary was set, so the text that explains this
    // stands first, above the sections that do have content.
    EXPECT_EQ(page->summaryTexts(),
              QStringList({"No summary was written. Try again, or read the transcript below.", "Key points",
                           "Launch on Monday", "Decisions", "Ship it", "Actions", "Write the post", "Book the room"}));
    EXPECT_EQ(page->dateText(), "Tuesday, 3 March 2026, 09:00 · Zoom");
    EXPECT_EQ(page->chipText(), "Notes ready");

    const Meeting none = meeting("Empty");
    auto empty = open(none);
    EXPECT_EQ(empty->transcriptToggle()->text(), "Full transcript (0 lines)");
}

// The table pairs a status and a summary with what the page offers. A retry is offered for a run
// that ended without a summary, but not while one is under way or once a summary is there.
TEST_F(MeetingDetailTest, TryAgainAndTheSummaryFollowTheStatus) {
    struct Case {
        const char* status;
        const char* summary;
        bool tryAgain;
        const char* shown;
    };
    const Case cases[] = {
        {"done", "", true, "No summary was written. Try again, or read the transcript below."},
        {"done", "All agreed.", false, "All agreed."},
        {"interrupted", "", true, "The summary appears here when the notes are ready."},
        {"failed", "", true, "The summary appears here when the notes are ready."},
        {"no notes", "", true, "No summary was written. Try again, or read the transcript below."},
        {"transcribing", "", false, "The summary appears here when the notes are ready."},
    };
    ScriptedOnDeviceModel model(true);  // a model is there: no summary is the notes' own failure
    for (const Case& c : cases) {
        Meeting m = meeting("Sync");
        m.status = c.status;
        m.summary = c.summary;
        auto page = open(m);
        // isVisible() is true only when the parents are shown too, which holds because open()
        // shows the page.
        EXPECT_EQ(page->tryAgainButton()->isVisible(), c.tryAgain) << c.status;
        EXPECT_EQ(page->summaryTexts().value(0), QString(c.shown)) << c.status;
    }
    // With no model at all the page says what the notes need, and where to get it.
    model.setAvailable(false);
    Meeting unwritten = meeting("No model");
    unwritten.status = "no notes";
    auto page0 = open(unwritten);
    EXPECT_TRUE(page0->summaryTexts().value(0).startsWith("No summary was written: notes need a language model"));
    EXPECT_TRUE(page0->summaryTexts().value(0).contains("Settings → Engine"));
    Meeting m = meeting("Retry me");
    m.status = "failed";
    auto page = open(m);
    // The model is still unavailable here. The button starts the run regardless.
    page->tryAgainButton()->click();
    // The run is a task of the controller, so the counters are read after it has finished.
    controller->waitForTasks();
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(lastProcessed, m.id);
}

// The page of the meeting being recorded offers its Stop; another meeting's page does not.
TEST_F(MeetingDetailTest, TheMeetingBeingRecordedCanBeStoppedFromItsOwnPage) {
    const Meeting earlier = meeting("Earlier");
    // This page is opened before the recording starts and stays open, to show that a recording
    // elsewhere does not bring up its Stop button.
    auto other = open(earlier);
    EXPECT_FALSE(other->stopButton()->isVisible());
    controller->start("");
    // The start finishes later than the call, and active() is read for the meeting's id only after
    // recording has begun.
    ASSERT_TRUE(waitServing([&] { return controller->isRecording(); }, 20));
    const std::optional<Meeting> now = store->get(*controller->active());
    ASSERT_TRUE(now);
    auto page = open(*now);
    EXPECT_TRUE(page->stopButton()->isVisible());
    EXPECT_EQ(page->stopButton()->text(), "Stop and write notes");
    EXPECT_FALSE(other->stopButton()->isVisible());
    // The recording has ended by the time the click returns, so no wait is needed before the
    // checks.
    page->stopButton()->click();
    EXPECT_FALSE(controller->isRecording());
    EXPECT_FALSE(page->stopButton()->isVisible());
}

// Drives one open page through the stages of a run by changing the store alone. The page must
// redraw at each update, the title field included.
TEST_F(MeetingDetailTest, TheOpenPageFollowsTheNotesRunAndEmptiesWhenTheMeetingGoes) {
    Meeting m = meeting("Meeting 3 March", {"hello"});
    m.status = "transcribing";
    auto page = open(m);
    EXPECT_TRUE(page->progressShown());
    EXPECT_EQ(page->progressText(), "Turning the recording into text…");
    EXPECT_EQ(page->chipText(), "Transcribing…");
    store->update(m.id, [](Meeting& x) { x.status = "writing notes"; });
    EXPECT_EQ(page->progressText(), "Writing the notes…");
    // Status, summary and title change within a single update, so the page sees them together.
    store->update(m.id, [](Meeting& x) {
        x.status = "done";
        x.summary = "We planned the launch.";
        x.title = "Launch plan";
    });
    EXPECT_FALSE(page->progressShown());
    EXPECT_EQ(page->summaryTexts().value(0), "We planned the launch.");
    EXPECT_EQ(page->titleField()->text(), "Launch plan");
    EXPECT_TRUE(page->drawn());
    // The page object outlives its meeting. It has to empty itself and must not go on reading a
    // meeting that is no longer stored.
    store->remove(m.id);
    EXPECT_FALSE(page->drawn());
}

TEST_F(MeetingDetailTest, TheTitleIsStoredAsTyped) {
    const Meeting m = meeting("Sync");
    auto page = open(m);
    EXPECT_EQ(page->titleField()->text(), "Sync");
    page->titleField()->setFocus();
    // With the old title selected, the first key replaces it and the rest are added behind.
    page->titleField()->selectAll();
    QTest::keyClicks(page->titleField(), "  Plan ");
    // The title reaches the store while typing, with no Return needed. Its blanks are kept, unlike
    // those of the names.
    EXPECT_EQ(store->get(m.id)->title, "  Plan ");
    page->titleField()->selectAll();
    QTest::keyClick(page->titleField(), Qt::Key_Backspace);
    // An empty title is stored as empty and is not replaced by the old one.
    EXPECT_EQ(store->get(m.id)->title, "");
}

// The button to rewrite appears as soon as the text differs from the stored names, even by a
// blank. Trimming comes later, when the names are stored.
TEST_F(MeetingDetailTest, NamesAreComparedAsTypedAndStoredTrimmed) {
    Meeting m = meeting("Sync", {"hi", "hello"});
    m.them = "Sam";
    auto page = open(m);
    EXPECT_EQ(page->peopleCaption(), "Who was on the call");
    EXPECT_EQ(page->peopleField()->text(), "Sam");
    EXPECT_FALSE(page->rewriteButton()->isVisible());
    // "Sam " would be stored as "Sam" again, yet it counts as a change because the comparison uses
    // the text as typed.
    page->peopleField()->setText("Sam ");
    EXPECT_TRUE(page->rewriteButton()->isVisible());
    page->peopleField()->setText("\tSam, Priya ");
    page->rewriteButton()->click();
    EXPECT_EQ(store->get(m.id)->them, QString("Sam, Priya"));
    controller->waitForTasks();
    // New names lead to one run of the notes, and the transcript rows take the new name as well.
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(page->transcriptRows()[1]->who(), "Sam, Priya");

    // Blanks only, then Return: the names go, the lines read "Them" again, and nothing is rewritten.
    page->peopleField()->setText("  \t ");
    QTest::keyClick(page->peopleField(), Qt::Key_Return);
    // No names means an empty optional, not an empty string. That is what lets the rows fall back
    // to "Them".
    EXPECT_FALSE(store->get(m.id)->them);
    EXPECT_EQ(page->transcriptRows()[1]->who(), "Them");
    controller->waitForTasks();
    EXPECT_EQ(processed, 1);
}

// An imported recording has no separate side for the user, so a split between "You" and the others
// would mean nothing and stays hidden.
TEST_F(MeetingDetailTest, AnImportedMeetingNamesItsSpeakerAndShowsNoTalkShare) {
    Meeting m = meeting("Voice memo", {"first", "second"});
    m.imported = true;
    m.them = "Speaker";
    m.app = "Imported recording";
    auto page = open(m);
    EXPECT_EQ(page->peopleCaption(), "Who's speaking");
    EXPECT_EQ(page->peopleField()->text(), "Speaker");
    EXPECT_FALSE(page->shareShown());
}

TEST_F(MeetingDetailTest, DeleteRemovesTheMeetingAndItsAudioThenGoesBack) {
    Meeting m = meeting("Sync");
    m.meFile = track(m, "you");
    m.themFile = track(m, "them");
    auto page = open(m);
    // The meeting, both files and the step back are checked right after the click, so the deletion
    // asks for no confirmation and is finished when the click returns.
    page->deleteButton()->click();
    EXPECT_FALSE(store->get(m.id));
    EXPECT_FALSE(QFile::exists(QDir(MeetingStore::dir()).filePath(*m.meFile)));
    EXPECT_FALSE(QFile::exists(QDir(MeetingStore::dir()).filePath(*m.themFile)));
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(page->deleteButton()->toolTip(), "Delete meeting and audio");
}

TEST_F(MeetingDetailTest, PlayTakesTheSpeakersTrackFromJustBeforeTheLine) {
    Meeting m = meeting("Sync", {"mine", "theirs"});
    m.segments[0].start = 0.2;
    m.segments[1].start = 12.5;
    m.meFile = track(m, "you");
    // The meeting is stored with the user's track alone, so the second line has nothing to play at
    // first.
    auto page = open(m);
    page->play(m.segments[0]);
    ASSERT_TRUE(page->player());
    EXPECT_EQ(page->player()->path(), QDir(MeetingStore::dir()).filePath(*m.meFile));
    EXPECT_DOUBLE_EQ(page->player()->from(), 0);
    // The other side has no track: the player before is stopped and nothing plays.
    page->play(m.segments[1]);
    EXPECT_FALSE(page->player());

    m.themFile = track(m, "them");
    // The page looks the track up in the store, so changing the test's own copy would not be
    // enough.
    store->update(m.id, [&](Meeting& x) { x.themFile = m.themFile; });
    page->transcriptRows()[1]->timeButton()->click();
    ASSERT_TRUE(page->player());
    EXPECT_DOUBLE_EQ(page->player()->from(), 12.2);
    // A stored name that is not one of the meeting's own is never opened.
    QFile::copy(QDir(MeetingStore::dir()).filePath(*m.themFile), TestHome::root() + "/elsewhere.m4a");
    // The name leads out of the store's folder with "..". It must be refused because it is not
    // built from this meeting's id.
    store->update(m.id, [](Meeting& x) { x.themFile = "../elsewhere.m4a"; });
    page->play(store->get(m.id)->segments[1]);
    EXPECT_FALSE(page->player());
}

// The times run like this: the first jump at 0 is lit by 0.2, the second at 1.2 is lit by 1.4. At
// 6.4 the first light's six seconds have passed and must not put out the second. At 7.5 the second
// has had its own six seconds and is off.
TEST_F(MeetingDetailTest, AJumpOpensTheTranscriptThenLightsTheLineForSixSeconds) {
    QStringList lines;
    for (int i = 0; i < 40; ++i) lines << QString("line number %1 of the meeting").arg(i);
    const Meeting m = meeting("Long", lines);
    auto page = open(m);
    const QUuid a = m.segments[30].id, b = m.segments[35].id;
    page->jump(a);
    EXPECT_TRUE(page->transcriptOpen());
    // The transcript unfolds at once, but the light waits. The rows need their place in the layout
    // before the page can scroll to one.
    EXPECT_FALSE(page->lit());
    clock->advance(0.2);
    EXPECT_EQ(page->lit(), a);
    EXPECT_TRUE(page->transcriptRows()[30]->lit());
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    EXPECT_GT(bar->value(), 0);
    const int firstScroll = bar->value();

    clock->advance(1);
    page->jump(b);
    clock->advance(0.2);
    EXPECT_EQ(page->lit(), b);
    EXPECT_GT(bar->value(), firstScroll);
    EXPECT_FALSE(page->transcriptRows()[30]->lit());
    clock->advance(5);  // the first line's six seconds are up: the second stays lit
    EXPECT_EQ(page->lit(), b);
    clock->advance(1.1);
    EXPECT_FALSE(page->lit());
}

// Starts from a page that is scrolled down, so that the move to the summary can be seen. An
// unknown id acts at once, with no delay to wait for.
TEST_F(MeetingDetailTest, AJumpToALineTheMeetingLacksGoesToTheSummary) {
    QStringList lines;
    for (int i = 0; i < 40; ++i) lines << QString("line %1").arg(i);
    const Meeting m = meeting("Long", lines);
    auto page = open(m);
    page->jump(m.segments[39].id);
    clock->advance(0.2);
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->value(), 0);
    page->jump(Uuid::make());
    // The card's position is measured within the scrolled content, which is the scale the bar's
    // value uses.
    EXPECT_EQ(bar->value(), page->summaryCard()->mapTo(page->scrollArea()->widget(), QPoint(0, 0)).y());
    EXPECT_FALSE(page->lit() == std::nullopt);  // the light of the earlier jump is not touched
}

// There are two delays in a row: the first, over by 0.15 seconds, starts the jump, and the second
// leads to the light and the playback. The line starts at 10 seconds, so playback begins at 9.7.
TEST_F(MeetingDetailTest, TheFocusLineIsJumpedToWhenThePageComesOnScreen) {
    Meeting m = meeting("Sync", {"one", "two", "three"});
    m.themFile = track(m, "them");
    auto page = open(m, m.segments[1].id);
    // The focus line does not act while the page is being opened. It waits for the first delay.
    EXPECT_FALSE(page->transcriptOpen());
    clock->advance(0.15);
    EXPECT_TRUE(page->transcriptOpen());
    clock->advance(0.2);
    EXPECT_EQ(page->lit(), m.segments[1].id);
    ASSERT_TRUE(page->player());
    EXPECT_DOUBLE_EQ(page->player()->from(), 9.7);
}

// Closes the page at three points where a delayed step is still outstanding. Each time the clock
// then runs past that step, which must not reach into the destroyed page.
TEST_F(MeetingDetailTest, APageClosedWithinTheDelayPlaysNothingAndTouchesNothing) {
    Meeting m = meeting("Sync", {"one", "two"});
    m.themFile = track(m, "them");
    auto page = open(m, m.segments[1].id);
    page.reset();  // gone before the focus jump
    // Enough for the focus jump and what follows it, had the page still been there.
    clock->advance(1);
    page = open(m);
    page->jump(m.segments[1].id);
    page.reset();  // gone before the scroll, the light and the play
    clock->advance(10);
    page = open(m);
    page->jump(m.segments[1].id);
    // Lets the light and the player start first, so that this time the page is destroyed with both
    // in use.
    clock->advance(0.2);
    ASSERT_TRUE(page->player());
    page.reset();  // gone with its light still on
    clock->advance(10);
    // There is nothing left to compare. The test passes when the late steps have run without a
    // crash.
    SUCCEED();
}

TEST_F(MeetingDetailTest, LeavingTheScreenStopsThePlayer) {
    Meeting m = meeting("Sync", {"one"});
    m.meFile = track(m, "you");
    auto page = open(m);
    page->play(m.segments[0]);
    ASSERT_TRUE(page->player());
    // The page is hidden and not destroyed, so the player has to be dropped by the hiding itself.
    page->hide();
    EXPECT_FALSE(page->player());
}

}  // namespace
