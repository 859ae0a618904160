// Dates in the user's locale: the fields a page asks for, in the order and spelling that locale uses.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "text/LocalDates.h"

namespace {

struct DateCase {
    const char* locale;
    const char* dayMonth;  // "dMMM"
    const char* full;      // "EEEEdMMMM"
};

TEST(LocalDatesTest, FieldsFollowTheLocalesOrder) {
    const QDate day(2026, 12, 27);
    const DateCase cases[] = {
        {"en_GB", "27 Dec", "Sunday, 27 December"},
        {"en_US", "Dec 27", "Sunday, December 27"},
        {"de_DE", "27. Dez.", "Sonntag, 27. Dezember"},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale{QString::fromLatin1(c.locale)};
        EXPECT_EQ(LocalDates::fields(day, QStringLiteral("dMMM"), locale), QString::fromUtf8(c.dayMonth));
        EXPECT_EQ(LocalDates::fields(day, QStringLiteral("EEEEdMMMM"), locale), QString::fromUtf8(c.full));
    }
}

TEST(LocalDatesTest, AMomentIsWrittenInTheLocalesAbbreviatedStyle) {
    qputenv("TZ", "UTC");
    const QDateTime at(QDate(2026, 12, 27), QTime(20, 5), QTimeZone::utc());
    EXPECT_EQ(LocalDates::abbreviated(at, QLocale(QStringLiteral("en_GB"))), QStringLiteral("27 Dec 2026, 20:05"));
    const QString us = LocalDates::abbreviated(at, QLocale(QStringLiteral("en_US")));
    EXPECT_TRUE(us.startsWith(QStringLiteral("Dec 27, 2026"))) << us.toStdString();
}

// One way per length, from the locale: the same day in its year, in full, and a moment's time.
TEST(LocalDatesTest, EachLengthHasOneFormFromTheLocale) {
    qputenv("TZ", "UTC");
    const QDate day(2026, 12, 27);
    const QDateTime at(day, QTime(20, 5), QTimeZone::utc());
    struct Case {
        const char *locale, *day, *longDay, *time;
    };
    const Case cases[] = {
        {"en_GB", "27 Dec 2026", "Sunday, 27 December 2026", "20:05"},
        {"en_US", "Dec 27, 2026", "Sunday, December 27, 2026", "8:05\u202fPM"},
        {"de_DE", "27. Dez. 2026", "Sonntag, 27. Dezember 2026", "20:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale{QString::fromLatin1(c.locale)};
        EXPECT_EQ(LocalDates::day(day, locale), QString::fromUtf8(c.day));
        EXPECT_EQ(LocalDates::longDay(day, locale), QString::fromUtf8(c.longDay));
        EXPECT_EQ(LocalDates::time(at, locale).replace(u' ', u'\u202f'), QString::fromUtf8(c.time));
    }
}

}  // namespace
