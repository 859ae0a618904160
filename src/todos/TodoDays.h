#pragma once
// Day keys of the to-do list: a date as "yyyy-MM-dd" (Gregorian, ASCII digits) in the user's time zone.
// With this fixed form the text order is the date order, so keys are compared as plain strings. Every
// reader of the list (the store, the notepad, the today card, the spoken to-do parser) names days here.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace TodoDays {
// The zone days are counted in: the system's, unless a test set another.
QTimeZone zone();
void setZoneForTests(const QTimeZone& zone);

QString key(const QDate& date);
// The key of the day `moment` falls on in the zone.
QString key(const QDateTime& moment);
// The date of a key; invalid when the text is not a key.
QDate date(const QString& key);
// The date of a key, or today's date when it does not read as one.
QDate dateOr(const QString& key, const QDateTime& now);

// The present moment (the shared clock) and its day.
QDateTime now();
QDate todayDate();
QString today();
// The next calendar day, not now + 24 h: a change of the clocks never skips or repeats a day.
QString tomorrow();
// The key `days` calendar days after the given date.
QString after(const QDate& date, int days);
// The start of `date` in the zone (midnight, or the first moment that exists on that day).
QDateTime startOf(const QDate& date);
}  // namespace TodoDays
