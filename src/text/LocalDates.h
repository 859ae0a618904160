#pragma once
// Dates as the user's locale writes them. Qt's own formats cannot order chosen fields for a locale
// ("27 Dec" or "Dec 27"), so ICU's pattern generator picks the order and punctuation. One formatter per
// locale and pattern is kept for the run; safe from any thread.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace LocalDates {

// The date with the fields of an ICU skeleton ("dMMM": day and short month, "EEEEdMMMM": weekday, day and
// month in full), in the locale's order.
QString fields(const QDate& day, const QString& skeleton, const QLocale& locale = QLocale());
// A moment in the locale's abbreviated date style and short time style ("27 Dec 2026, 20:05"), in the
// local time zone.
QString abbreviated(const QDateTime& at, const QLocale& locale = QLocale());

// Every date the program writes takes one of these lengths, all from the locale through ICU, so no two
// places write the same length two ways:
// a day with its year ("27 Dec 2026", "Dec 27, 2026");
QString day(const QDate& date, const QLocale& locale = QLocale());
// a day in full ("Sunday, 27 December 2026");
QString longDay(const QDate& date, const QLocale& locale = QLocale());
// a moment's time of day in the short style, in the local time zone ("20:05", "8:05 PM").
QString time(const QDateTime& at, const QLocale& locale = QLocale());

}  // namespace LocalDates
