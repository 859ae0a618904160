#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTimeZone>
#include <ctime>

#include "cleanup/CalendarNames.h"
#include "core/Files.h"
#include "core/Settings.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

using CalendarNames::Event;

namespace {

const QString fixture = PARLUNE_SOURCE_DIR "/tests/cleanup/calendar/week.ics";

QDateTime utc(int day, int hour, int minute) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), QTimeZone::utc());
}

}  // namespace

class CalendarNamesTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        Settings::shared().set("useCalendar", true);
        Settings::shared().set("calendarFile", fixture);
        Settings::shared().set("calendarEmail", "sam@example.com");
    }
    ManualClock clock;
};

TEST_F(CalendarNamesTest, TheEventUnderWayGivesItsTitleAndTheOthersFirstNames) {
    struct Case {
        QDateTime now;
        std::optional<Event> event;
    };
    const Event review{"Design review", {"Priya"}};
    const Event standup{"Standup", {"Aroha", "Ben"}};
    const Case cases[] = {
        {utc(14, 10, 5), review},
        {utc(14, 9, 52), review},         // starts within ten minutes
        {utc(14, 9, 49), std::nullopt},   // too early, and the day's stand-up is over
        {utc(14, 10, 30), std::nullopt},  // just ended
        {utc(14, 9, 5), standup},         // the all-day event beside it never counts
        {utc(3, 9, 14), standup},         // any day of the series
        {utc(15, 9, 5), std::nullopt},    // a day taken out of the series
        {utc(31, 9, 5), std::nullopt},    // after its last day
        {utc(18, 9, 5), std::nullopt},    // that day's stand-up was moved to half past
        {utc(18, 9, 35), Event{"Standup (moved)", {"Ben"}}},
        {utc(14, 12, 30), Event{"Lunch with Ngaio", {"Ngaio"}}},
        {utc(16, 15, 10), Event{"All hands", {"Ana", "Bo", "Cy", "Di", "Ed", "Fay"}}},  // most attendees
        {utc(17, 14, 10), Event{"Tie A", {"Ann"}}},  // equal counts: the calendar's order
        {utc(17, 11, 0), Event{"", {}}},
        {utc(19, 9, 55), Event{"Call across the sea", {"Mere"}}},  // 20:00 at +10:00
        {utc(19, 19, 55), std::nullopt},                           // the same hour read as UTC would be wrong
    };
    for (const Case& c : cases) {
        clock.set(c.now);
        EXPECT_EQ(CalendarNames::currentEvent(), c.event) << c.now.toString(Qt::ISODate).toStdString();
    }
    EXPECT_TRUE(CalendarNames::requestAccess());
    EXPECT_TRUE(TestHome::logLines().filter("calendar").isEmpty());
}

TEST_F(CalendarNamesTest, NothingIsReadWithoutTheSettingOrAReadableFile) {
    clock.set(utc(14, 10, 5));
    Settings::shared().set("useCalendar", false);
    EXPECT_EQ(CalendarNames::currentEvent(), std::nullopt);
    EXPECT_TRUE(TestHome::logLines().isEmpty());

    Settings::shared().set("useCalendar", true);
    const std::pair<QString, QString> cases[] = {
        {"", "calendar: no calendar file set"},
        {TestHome::root() + "/missing.ics", "calendar: couldn't read " + TestHome::root() + "/missing.ics"},
        {TestHome::root(), "calendar: couldn't read " + TestHome::root()},
    };
    for (const auto& [file, line] : cases) {
        TestHome::renew();
        Settings::shared().set("useCalendar", true);
        Settings::shared().set("calendarFile", file);
        EXPECT_EQ(CalendarNames::currentEvent(), std::nullopt);
        EXPECT_EQ(TestHome::logLines(), QStringList({line}));
        EXPECT_FALSE(CalendarNames::requestAccess());
    }

    TestHome::renew();
    const QString junk = TestHome::root() + "/junk.ics";
    ASSERT_TRUE(Files::writeAtomic(junk, "this is no calendar\n"));
    Settings::shared().set("useCalendar", true);
    Settings::shared().set("calendarFile", junk);
    EXPECT_EQ(CalendarNames::currentEvent(), std::nullopt);
    EXPECT_EQ(TestHome::logLines(), QStringList({"calendar: the calendar file holds no calendar"}));
}

TEST_F(CalendarNamesTest, WithoutTheUsersAddressEveryNamedAttendeeCounts) {
    Settings::shared().remove("calendarEmail");
    clock.set(utc(14, 10, 5));
    EXPECT_EQ(CalendarNames::currentEvent(), (Event{"Design review", {"Priya", "Sam"}}));
}

TEST_F(CalendarNamesTest, TheFileIsReadOnceForEachChangeAndNotAtAllWhenItIsHuge) {
    clock.set(utc(14, 10, 5));
    const QString file = TestHome::root() + "/mine.ics";
    QByteArray week = *Files::read(fixture);
    ASSERT_TRUE(Files::writeAtomic(file, week));
    Settings::shared().set("calendarFile", file);
    EXPECT_EQ(CalendarNames::currentEvent(), (Event{"Design review", {"Priya"}}));
    const auto stamp = [&](const timespec& when) {
        const timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    };
    const auto title = [] {
        const std::optional<Event> event = CalendarNames::currentEvent();
        return event ? event->title : QString("(none)");
    };
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);

    // Rewritten in place to the same size and given back its time: the text read before still serves.
    QByteArray renamed = week;
    renamed.replace("SUMMARY:Design review", "SUMMARY:Design reviex");
    {
        QFile same(file);
        ASSERT_TRUE(same.open(QIODevice::ReadWrite));
        ASSERT_EQ(same.write(renamed), renamed.size());
    }
    stamp(before.st_mtim);
    EXPECT_EQ(title(), "Design review");
    // A new time is a change: the file is read again.
    stamp(timespec{before.st_mtim.tv_sec + 5, 0});
    EXPECT_EQ(title(), "Design reviex");
    // So is another file in its place.
    renamed.replace("SUMMARY:Design reviex", "SUMMARY:Design reviey");
    ASSERT_TRUE(Files::writeAtomic(file, renamed));
    EXPECT_EQ(title(), "Design reviey");
    EXPECT_TRUE(TestHome::logLines().filter("calendar").isEmpty());

    // Past the bound: not read, and said so.
    {
        QFile huge(file);
        ASSERT_TRUE(huge.open(QIODevice::ReadWrite));
        ASSERT_TRUE(huge.resize(33 * 1024 * 1024));  // sparse: no time spent writing it
    }
    EXPECT_EQ(CalendarNames::currentEvent(), std::nullopt);
    EXPECT_FALSE(CalendarNames::requestAccess());
    EXPECT_EQ(TestHome::logLines().filter("calendar").size(), 2);
    EXPECT_EQ(TestHome::logLines().filter(" is over 32 MB; not read").size(), 2);
}

namespace {

// Puts the process in another time zone for its lifetime.
class InZone {
public:
    explicit InZone(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~InZone() {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool had_;
    QByteArray old_;
};

// Times without a zone: a daily 10:00 stand-up whose 16 December is moved to 11:00, and a June meeting.
const QByteArray floatingCalendar = R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Parlune tests//EN
BEGIN:VEVENT
UID:local-standup@test
DTSTART:20261214T100000
DTEND:20261214T101500
RRULE:FREQ=DAILY;COUNT=5
SUMMARY:Local standup
END:VEVENT
BEGIN:VEVENT
UID:local-standup@test
RECURRENCE-ID:20261216T100000
DTSTART:20261216T110000
DTEND:20261216T111500
SUMMARY:Local standup (late)
END:VEVENT
BEGIN:VEVENT
UID:june@test
DTSTART:20260615T100000
DTEND:20260615T103000
SUMMARY:Midsummer planning
END:VEVENT
END:VCALENDAR
)";

}  // namespace

// A time without a zone is the user's local time, in summer and in winter, wherever they are.
TEST(CalendarFloatingTimes, AreTheUsersLocalTime) {
    struct Case {
        QDate day;
        QTime local;  // the local wall clock asked at
        std::optional<QString> title;
    };
    const Case cases[] = {
        {QDate(2026, 12, 14), QTime(10, 5), QString("Local standup")},
        {QDate(2026, 12, 14), QTime(9, 52), QString("Local standup")},  // starts within ten minutes
        {QDate(2026, 12, 14), QTime(10, 16), std::nullopt},             // over
        {QDate(2026, 12, 15), QTime(10, 5), QString("Local standup")},
        {QDate(2026, 12, 16), QTime(10, 5), std::nullopt},  // moved to eleven that day
        {QDate(2026, 12, 16), QTime(11, 5), QString("Local standup (late)")},
        {QDate(2026, 6, 15), QTime(10, 20), QString("Midsummer planning")},  // daylight saving time
        {QDate(2026, 6, 15), QTime(10, 31), std::nullopt},
    };
    // Far west and far east of UTC with daylight saving time, and one without it.
    for (const char* zone : {"America/Los_Angeles", "Pacific/Auckland", "Asia/Kolkata"}) {
        InZone in(zone);
        for (const Case& c : cases) {
            const QDateTime now(c.day, c.local, Qt::LocalTime);
            const std::optional<Event> event = CalendarNames::eventAt(floatingCalendar, now, {});
            const std::string label = std::string(zone) + " " + now.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(event ? std::optional<QString>(event->title) : std::nullopt, c.title) << label;
            // The same wall clock read as UTC is hours away from the local one: nothing is under way then.
            if (c.title) {
                const QDateTime asUtc(c.day, c.local, QTimeZone::utc());
                EXPECT_EQ(CalendarNames::eventAt(floatingCalendar, asUtc, {}), std::nullopt) << label;
            }
        }
    }
}
