#pragma once
// The meeting under way now, read from the user's calendar: its title and the first names of the other
// people invited. The calendar is an iCalendar file the user names in the setting `calendarFile`; the
// user's own address in `calendarEmail` tells which attendee is them. Nothing is read unless
// `useCalendar` is on. A file over 32 MB is not read; a file is read again only once it has changed;
// both calls may read it and block: call them from a worker thread.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace CalendarNames {

struct Event {
    QString title;      // empty when the event has none
    QStringList names;  // at most 6 first names of the others invited, in attendee order

    bool operator==(const Event&) const = default;
};

// Whether the calendar can be read: a file is named and it opens. Nothing is shown to the user here.
bool requestAccess();

// The event under way now, or none (setting off, no readable calendar, nothing under way).
std::optional<Event> currentEvent();

// The event under way at `now` in the iCalendar text `ics`; `userEmail` (may be empty) is the user's
// own address. Recurring events are expanded; none when nothing fits, or (with one log line) when the
// text holds no calendar.
std::optional<Event> eventAt(const QByteArray& ics, const QDateTime& now, const QString& userEmail);

}  // namespace CalendarNames
