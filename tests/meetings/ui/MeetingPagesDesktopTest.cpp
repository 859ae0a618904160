// The real program on the desktop rig: its main window's Meetings page lists a stored meeting, and a
// click on it opens the meeting's page with its notes, read back through the accessibility bus as a
// screen reader would.
#include <gtest/gtest.h>

#include <QDir>
#include <QTimeZone>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/Uuid.h"
#include "meetings/Meeting.h"
#include "platform/Accessibility.h"
#include "support/Desktop.h"
#include "support/MainWindowDriver.h"
#include "support/ParluneApp.h"
#include "support/ShownNames.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"

namespace {

using ShownNames::find;
using ShownNames::Shown;

using MainWindowDriver::click;

class MeetingPagesDesktopTest : public HomeTest {
protected:
    // The settings are made ready here, but the program is started by the test itself, once its
    // meeting file is in place.
    void SetUp() override {
        HomeTest::SetUp();
        rig = Desktop::current();
        ASSERT_TRUE(rig) << "no desktop rig";
        ASSERT_TRUE(rig->audio()) << rig->error().toStdString();
        Settings::shared().set("setupDone", true);
        // The program runs as a process of its own, so the setting has to be written out before it
        // starts.
        Settings::shared().sync();
        Accessibility::shared().setTimeout(5.0);
    }
    Desktop* rig = nullptr;
    ParluneApp parlune;
};

TEST_F(MeetingPagesDesktopTest, TheMeetingsPageListsAStoredMeetingAndOpensItWithItsNotes) {
    Meeting m;
    m.id = Uuid::make();
    m.title = "Launch plan";
    m.start = QDateTime(QDate(2026, 3, 3), QTime(9, 0), QTimeZone::utc());
    m.seconds = 1500;
    m.app = "Zoom";
    m.status = "done";
    m.summary = "We agreed to launch on Monday.";
    m.decisions = {"Launch on Monday"};
    m.actions = {"Write the announcement"};
    m.segments = {Segment{Uuid::make(), "You", 2, "shall we launch on monday"},
                  Segment{Uuid::make(), "Them", 6, "yes monday works for us"}};
    // Written before the start, so the program finds the meeting when it loads its file; this
    // test's process has no store that could pass it on.
    ASSERT_TRUE(Files::writeAtomic(Paths::file("meetings.json"), MeetingFile::encode({m})));

    ASSERT_TRUE(MainWindowDriver::start(parlune, *rig));

    std::optional<Shown> entry;
    // The predicate keeps what it found, so the frame to click is at hand as soon as the wait
    // ends, without a second search.
    ASSERT_TRUE(waitServing([&] { return (entry = find(parlune.pid(), "Meetings")).has_value(); }, 30))
        << "no Meetings entry in the sidebar";
    ASSERT_TRUE(click(entry->frame));
    std::optional<Shown> row;
    ASSERT_TRUE(waitServing([&] { return (row = find(parlune.pid(), "Launch plan")).has_value(); }, 30))
        << "the stored meeting is not listed";
    // Read while the list is still showing: the summary and the status chip belong to the row as
    // well.
    EXPECT_TRUE(find(parlune.pid(), "We agreed to launch on Monday."));
    EXPECT_TRUE(find(parlune.pid(), "Notes ready"));

    ASSERT_TRUE(click(row->frame));
    // The title and summary are already on the list, so they could not prove that the page opened;
    // this button's name serves as the sign instead.
    ASSERT_TRUE(waitServing([&] { return find(parlune.pid(), "Delete meeting and audio").has_value(); }, 30))
        << "the meeting's page did not open";
    // One snapshot is used for all the checks, and it is printed in full if a name is missing. The
    // two stored segments give the "2 lines" in the transcript's heading.
    const QStringList names = ShownNames::names(parlune.pid());
    for (const QString& wanted :
         {QStringLiteral("We agreed to launch on Monday."), QStringLiteral("Launch on Monday"),
          QStringLiteral("Write the announcement"), QStringLiteral("Full transcript (2 lines)")})
        EXPECT_TRUE(names.contains(wanted)) << wanted.toStdString() << " not in " << names.join(" | ").toStdString();
}

}  // namespace
