/*
 * Checks the Meetings pane and the small functions that format its figures. The pane tests share a
 * store and a controller from the page fixture: a test changes the store, clicks a widget or files
 * a navigation request, then reads the pane's rows, its open meeting and its detail page. List and
 * page cover each other, so many checks ask which of the two is visible. Store changes are
 * expected to show as soon as the call returns, while starting a recording is waited for.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>

#include "core/Settings.h"
#include "nav/ShotsNav.h"
#include "meetings/ui/MeetingBits.h"
#include "meetings/ui/MeetingDetail.h"
#include "meetings/ui/MeetingPageFixture.h"
#include "meetings/ui/MeetingsPane.h"
#include "support/WaitFor.h"

namespace {

class MeetingsPaneTest : public MeetingPageTest {
protected:
    void SetUp() override {
        MeetingPageTest::SetUp();
        // The navigation object is shared by the whole process, so a request left by an earlier
        // test would otherwise open a meeting in this one.
        ShotsNav::shared().resetForTests();
    }
    // True only if the page exists and is not hidden inside the pane, as it would be behind the
    // list.
    bool showsDetail(const MeetingsPane& pane) {
        return pane.detail() && pane.detail()->isVisibleTo(const_cast<MeetingsPane*>(&pane));
    }
};

// Minutes are rounded to the nearest, halves up: 89 s is 1.48 and gives 1, 90 s is 1.5 and gives
// 2, 29 s gives 0 and 30 s gives 1. An empty app drops out together with its separator, and only a
// count of one takes the singular "action".
TEST(MeetingFiguresTest, TheFactsLineJoinsItsPartsWithoutEmptyOnes) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The expected lines hold a British date and a UTC time, so both are fixed here; this plain
    // test has no fixture to do it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    Meeting m;
    m.start = QDateTime(QDate(2026, 3, 3), QTime(9, 5), QTimeZone::utc());
    struct Case {
        double seconds;
        QString app;
        int actions;
        QString line;
    };
    const Case cases[] = {
        {89, "Zoom", 1, "3 Mar 2026, 09:05 · 1 min · Zoom · 1 action"},
        {90, "Zoom", 0, "3 Mar 2026, 09:05 · 2 min · Zoom · 0 actions"},
        {29, "", 2, "3 Mar 2026, 09:05 · 0 min · 2 actions"},
        {30, "Imported recording", 1, "3 Mar 2026, 09:05 · 1 min · Imported recording · 1 action"},
    };
    for (const Case& c : cases) {
        m.seconds = c.seconds;
        m.app = c.app;
        m.actions.clear();
        for (int i = 0; i < c.actions; ++i) m.actions << QString("task %1").arg(i);
        EXPECT_EQ(MeetingFigures::facts(m), c.line) << c.seconds;
    }
}

TEST(MeetingFiguresTest, StatusWordsLevelsAndShares) {
    // An unknown status reads the same as "failed", so a word the program does not know still gets
    // a chip text.
    const std::pair<const char*, const char*> chips[] = {
        {"done", "Notes ready"},
        {"recording", "Recording"},
        {"transcribing", "Transcribing…"},
        {"writing notes", "Writing notes…"},
        {"interrupted", "Interrupted"},
        {"failed", "Couldn't hear anything"},
        {"gibberish", "Couldn't hear anything"},
        {"no notes", "Notes not written"},
    };
    for (const auto& [status, text] : chips) EXPECT_EQ(MeetingFigures::statusText(status), QString(text)) << status;
    EXPECT_EQ(MeetingFigures::statusColour("failed"), MeetingFigures::grey());
    EXPECT_EQ(MeetingFigures::statusColour("recording"), MeetingFigures::red());

    // The bar fills at three times the level, held between 0 and 1: 0.1 gives 0.3, a third already
    // fills it, and a negative level counts as silence.
    EXPECT_DOUBLE_EQ(MeetingFigures::levelFill(0), 0);
    EXPECT_NEAR(MeetingFigures::levelFill(0.1f), 0.3, 1e-6);
    EXPECT_DOUBLE_EQ(MeetingFigures::levelFill(1.0f / 3.0f), 1);
    EXPECT_DOUBLE_EQ(MeetingFigures::levelFill(0.9f), 1);
    EXPECT_DOUBLE_EQ(MeetingFigures::levelFill(-1), 0);

    // 0.125 is 12.5 percent, exactly halfway, and goes up to 13.
    EXPECT_EQ(MeetingFigures::percent(0.125), 13);  // halves away from zero
    EXPECT_EQ(MeetingFigures::percent(0), 0);
    // A share of 1 leaves nothing for the other part, never a negative width; none gives the 2 minimum.
    const MeetingFigures::ShareWidths all = MeetingFigures::shareWidths(1, 400);
    EXPECT_DOUBLE_EQ(all.you, 400);
    EXPECT_DOUBLE_EQ(all.them, 0);
    const MeetingFigures::ShareWidths none = MeetingFigures::shareWidths(0, 400);
    EXPECT_DOUBLE_EQ(none.you, 2);
    // 2 and 396 add up to 398, so 2 of the 400 belong to neither part.
    EXPECT_DOUBLE_EQ(none.them, 396);
    EXPECT_DOUBLE_EQ(MeetingFigures::shareWidths(0.125, 400).you, 50);
    // 0.999 of 400 is 399.6, which leaves 0.4, less than the 2 kept free, so a plain subtraction
    // would go below zero.
    EXPECT_GE(MeetingFigures::shareWidths(0.999, 400).them, 0);
}

TEST_F(MeetingsPaneTest, TheListShowsTheEmptyStateOrOneRowPerMeetingWithDividersBetween) {
    MeetingsPane pane(*store, *controller);
    pane.resize(900, 700);
    pane.show();
    EXPECT_TRUE(pane.emptyShown());
    EXPECT_TRUE(pane.rows().isEmpty());

    store->add(meeting("First"));
    EXPECT_FALSE(pane.emptyShown());
    ASSERT_EQ(pane.rows().size(), 1);
    // Dividers stand between rows only, so there is always one fewer than there are rows: none for
    // one row, two for three.
    EXPECT_EQ(pane.dividers(), 0);

    Meeting third = meeting("Third");
    third.summary = "We agreed the launch date.";
    third.status = "writing notes";
    // Every meeting from the fixture has the same start time, so "newest" here means last added.
    store->add(meeting("Second"));
    store->add(third);
    ASSERT_EQ(pane.rows().size(), 3);
    EXPECT_EQ(pane.dividers(), 2);
    // The store's order, newest first; a row without a summary says so.
    EXPECT_EQ(pane.rows()[0]->title(), "Third");
    EXPECT_EQ(pane.rows()[0]->summary(), "We agreed the launch date.");
    EXPECT_EQ(pane.rows()[0]->chip(), "Writing notes…");
    EXPECT_EQ(pane.rows()[2]->title(), "First");
    EXPECT_EQ(pane.rows()[2]->summary(), "No summary yet");
    EXPECT_EQ(pane.rows()[2]->facts(), "3 Mar 2026, 09:00 · 30 min · Zoom · 0 actions");
}

// A change touches only the rows it is about: the others stay the same widgets, and while a meeting's
// page covers the list, the list waits and catches up when it shows again.
TEST_F(MeetingsPaneTest, AChangeUpdatesTheRowsItIsAboutAndKeepsTheOthers) {
    const Meeting a = meeting("A"), b = meeting("B"), c = meeting("C");
    // Each one is added on top, so the rows are C, B, A: before[1] is B and before[2] is A in all
    // that follows.
    for (const Meeting& m : {a, b, c}) store->add(m);
    MeetingsPane pane(*store, *controller);
    pane.resize(900, 700);
    pane.show();
    const QList<MeetingRow*> before = pane.rows();
    ASSERT_EQ(before.size(), 3);

    store->update(b.id, [](Meeting& m) {
        m.title = "B, renamed";
        m.status = "writing notes";
        m.actions = {"Sam: book the room"};
    });
    // Compares the widget pointers, so a list rebuilt with equal contents would fail here.
    EXPECT_EQ(pane.rows(), before);
    EXPECT_EQ(before[1]->title(), "B, renamed");
    EXPECT_EQ(before[1]->chip(), "Writing notes\u2026");
    EXPECT_EQ(before[1]->facts(), "3 Mar 2026, 09:00 · 30 min · Zoom · 1 action");

    const Meeting d = meeting("D");
    store->add(d);
    ASSERT_EQ(pane.rows().size(), 4);
    // D takes the top place, and the three old widgets only move down by one.
    EXPECT_EQ(pane.rows().mid(1), before);
    EXPECT_EQ(pane.rows()[0]->title(), "D");
    EXPECT_EQ(pane.dividers(), 3);
    store->remove(c.id);
    // C's row, before[0], is gone after the removal, so its old pointer is not used again.
    EXPECT_EQ(pane.rows(), (QList<MeetingRow*>{pane.rows()[0], before[1], before[2]}));
    EXPECT_EQ(pane.dividers(), 2);

    pane.setOpen(a.id, std::nullopt);
    ASSERT_TRUE(showsDetail(pane));
    // The list is covered from here on, so the edit reaches the store at once while A's row keeps
    // its old title.
    pane.detail()->titleField()->setFocus();
    QTest::keyClicks(pane.detail()->titleField(), "!");
    EXPECT_EQ(store->get(a.id)->title, "A!");
    EXPECT_EQ(pane.rows()[2]->title(), "A");  // not shown: not written yet
    pane.detail()->backButton()->click();
    // Showing the list again applies the waiting change before the click returns, and B's row is
    // still the same widget.
    EXPECT_EQ(pane.rows()[2]->title(), "A!");
    EXPECT_EQ(pane.rows()[1], before[1]);
}

TEST_F(MeetingsPaneTest, ARowOpensItsMeetingAndBackOrDeleteReturnsToTheList) {
    const Meeting m = meeting("Weekly sync");
    store->add(m);
    MeetingsPane pane(*store, *controller);
    pane.resize(900, 700);
    pane.show();
    ASSERT_EQ(pane.rows().size(), 1);
    QTest::mouseClick(pane.rows()[0], Qt::LeftButton);
    EXPECT_EQ(pane.open(), m.id);
    ASSERT_TRUE(showsDetail(pane));
    EXPECT_EQ(pane.detail()->id(), m.id);

    pane.detail()->backButton()->click();
    EXPECT_FALSE(pane.open());
    EXPECT_FALSE(pane.detail());
    EXPECT_TRUE(pane.listPage()->isVisibleTo(&pane));

    // The second id is a new one that matches no line of the meeting; the page must open all the
    // same, and deleting has to clear this focus along with the open meeting.
    pane.setOpen(m.id, Uuid::make());
    ASSERT_TRUE(pane.detail());
    pane.detail()->deleteButton()->click();
    EXPECT_FALSE(store->get(m.id));
    EXPECT_FALSE(pane.open());
    EXPECT_FALSE(pane.focus());
    EXPECT_TRUE(pane.listPage()->isVisibleTo(&pane));
}

TEST_F(MeetingsPaneTest, ARequestWaitsUntilThePageShowsAndIsClearedWhenTaken) {
    const Meeting m = meeting("Planning");
    store->add(m);
    MeetingsPane pane(*store, *controller);
    pane.resize(900, 700);
    ShotsNav::shared().setOpenMeeting(m.id);
    // A hidden pane leaves the request where it is, so it is still pending when the pane is shown
    // and takes it.
    EXPECT_FALSE(pane.open());  // not on screen yet
    EXPECT_TRUE(ShotsNav::shared().openMeeting());
    pane.show();
    EXPECT_EQ(pane.open(), m.id);
    EXPECT_FALSE(ShotsNav::shared().openMeeting());
    EXPECT_TRUE(showsDetail(pane));

    // While on screen a request is taken at once; one for a meeting the store lacks shows the list.
    pane.setOpen(std::nullopt, std::nullopt);
    ShotsNav::shared().setOpenMeeting(Uuid::make());
    EXPECT_FALSE(ShotsNav::shared().openMeeting());
    // The unknown id is kept as the open meeting although no page exists for it, so open() alone
    // does not tell that a page is showing.
    EXPECT_TRUE(pane.open());
    EXPECT_FALSE(pane.detail());
    EXPECT_TRUE(pane.listPage()->isVisibleTo(&pane));
}

TEST_F(MeetingsPaneTest, AMeetingDeletedElsewhereTakesItsPageDown) {
    const Meeting m = meeting("Gone soon");
    store->add(m);
    MeetingsPane pane(*store, *controller);
    pane.show();
    pane.setOpen(m.id, std::nullopt);
    ASSERT_TRUE(pane.detail());
    // The removal bypasses the pane's own delete button, so the pane learns of it only through the
    // store.
    store->remove(m.id);
    EXPECT_FALSE(pane.detail());
    EXPECT_TRUE(pane.listPage()->isVisibleTo(&pane));
    EXPECT_EQ(pane.open(), m.id);  // kept until the next change
}

TEST_F(MeetingsPaneTest, ImportingOpensTheLastFileThatCameIn) {
    const QString dir = TestHome::root();
    ASSERT_TRUE(writeWav(dir + "/one.wav", 1));
    ASSERT_TRUE(writeWav(dir + "/three.wav", 1));
    MeetingsPane pane(*store, *controller);
    pane.show();
    // Replaces the file dialog. The missing file in the middle must be skipped without stopping
    // the one after it.
    pane.setChooser([&](QWidget*) { return QStringList{dir + "/one.wav", dir + "/missing.wav", dir + "/three.wav"}; });
    pane.importRecording();
    ASSERT_EQ(store->meetings().size(), 2);
    // The title is the file name without its extension, and the last file imported is first in the
    // store, so it is the one opened.
    EXPECT_EQ(store->meetings().first().title, "three");
    EXPECT_EQ(pane.open(), store->meetings().first().id);
    EXPECT_TRUE(showsDetail(pane));

    pane.setOpen(std::nullopt, std::nullopt);
    // With nothing imported there is no meeting to open, so the pane stays on the list and the
    // store keeps its two.
    pane.importFiles({dir + "/missing.wav", dir + "/gone.m4a"});
    EXPECT_FALSE(pane.open());
    EXPECT_EQ(store->meetings().size(), 2);
    pane.setChooser([](QWidget*) { return QStringList(); });  // cancelled
    pane.importRecording();
    EXPECT_FALSE(pane.open());
}

TEST_F(MeetingsPaneTest, TheCardFollowsTheRecordingWithItsClock) {
    MeetingsPane pane(*store, *controller);
    pane.resize(900, 700);
    pane.show();
    EXPECT_TRUE(pane.startButton()->isVisible());
    EXPECT_FALSE(pane.stopButton()->isVisible());
    pane.startButton()->click();
    // The recording does not have to be running when the click returns, so the test waits up to 20
    // s for it; stopping is checked right after its click.
    ASSERT_TRUE(waitServing([&] { return controller->isRecording(); }, 20));
    EXPECT_FALSE(pane.startButton()->isVisible());
    EXPECT_TRUE(pane.stopButton()->isVisible());
    // The manual clock has not moved, so this reads 0:00 however long the wait took.
    EXPECT_EQ(pane.clockText(), "Taking notes · 0:00");
    clock->advance(59);
    EXPECT_EQ(pane.clockText(), "Taking notes · 0:59");
    pane.stopButton()->click();
    EXPECT_FALSE(controller->isRecording());
    EXPECT_TRUE(pane.startButton()->isVisible());
    EXPECT_FALSE(pane.warning()->isVisible());
}

TEST_F(MeetingsPaneTest, AStartThatFailsShowsTheControllersMessageInTheWarningBox) {
    // Set before the click, because the recorder opens its streams when the recording starts.
    me->refuse = true;
    MeetingsPane pane(*store, *controller);
    pane.show();
    EXPECT_FALSE(pane.warning()->isVisible());
    pane.startButton()->click();
    ASSERT_TRUE(waitServing([&] { return controller->error().has_value(); }, 20));
    EXPECT_TRUE(pane.warning()->isVisible());
    EXPECT_EQ(pane.warningText(), *controller->error());
    EXPECT_TRUE(pane.startButton()->isVisible());  // still the idle face
}

TEST_F(MeetingsPaneTest, TheCallSwitchStoresFalseAndAnUntouchedOneCountsAsOn) {
    MeetingsPane pane(*store, *controller);
    pane.show();
    // No value is stored, yet the switch shows on, so the default comes from the pane and is not
    // written just by showing it.
    EXPECT_FALSE(Settings::shared().contains("autoDetectMeetings"));
    EXPECT_TRUE(pane.autoDetectSwitch()->isChecked());
    pane.autoDetectSwitch()->click();
    EXPECT_TRUE(Settings::shared().contains("autoDetectMeetings"));
    // The fallback passed here is true, so a false result can only be the stored value.
    EXPECT_FALSE(Settings::shared().boolean("autoDetectMeetings", true));
    // A second pane starts from the stored value, which shows that the choice outlasts the widget.
    MeetingsPane again(*store, *controller);
    EXPECT_FALSE(again.autoDetectSwitch()->isChecked());
}

}  // namespace
