#pragma once
// What the Home page shows of the archive, worked out without widgets: the word count of a text, the
// list after the kind filter and the search, its day groups, and the four running counts. Each call scans
// the list it is given; nothing is cached between calls.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include "core/Capture.h"

namespace HomeArchive {

// Maximal runs of characters that are not Unicode white space; 0 for an empty text.
int words(const QString& text);

// Positions in `captures` (kept in order) of the captures the archive lists: neither "proofread" nor
// "crux", and, when the trimmed, lower-cased query is not empty, holding it in the text, the heard text,
// the application or the translation.
QList<qsizetype> filtered(const QList<Capture>& captures, const QString& query);

// The line shown when the archive has captures but none passes: the query exactly as typed.
QString nothingMatches(const QString& query);

// The label of a day: "Today", "Yesterday", else the weekday, the day and the month in the locale's own
// order and punctuation (no year).
QString dayLabel(const QDate& day, const QDate& today, const QLocale& locale = QLocale());
// `at`'s calendar day in `zone`.
QDate dayOf(const QDateTime& at, const QTimeZone& zone);

struct DayGroup {
    QString label;
    QList<qsizetype> rows;  // positions in the archive, in archive order
    bool operator==(const DayGroup&) const = default;
};
// The day label of every capture of an archive, worked out once for the archive as it stands (the time
// zone and the locale's words are the slow part), so that a search only walks the rows it keeps.
struct Days {
    QDate today;
    QList<int> label;     // per capture: its label's place in `labels`
    QStringList labels;   // each label once
};
Days days(const QList<Capture>& captures, const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone(),
          const QLocale& locale = QLocale());
// `rows` (positions in the archive `days` was worked out for) grouped by neighbouring captures of the
// same label.
QList<DayGroup> groups(const Days& days, const QList<qsizetype>& rows);
QList<DayGroup> groups(const QList<Capture>& captures, const QList<qsizetype>& rows, const QDateTime& now,
                       const QTimeZone& zone = QTimeZone::systemTimeZone(), const QLocale& locale = QLocale());

struct Counts {
    qint64 wordsToday = 0;
    qint64 wordsTotal = 0;
    qint64 wordsPerMinute = 0;
    qint64 minutesSaved = 0;
};
// Over every capture, whatever its kind.
Counts counts(const QList<Capture>& captures, const QDateTime& now,
              const QTimeZone& zone = QTimeZone::systemTimeZone());

struct Tile {
    QString value;
    QString label;
};
// The four tiles, left to right.
QList<Tile> tiles(const Counts& counts);

// The greeting's name: the first piece of the full name split at blanks, or "there".
QString firstName(const QString& fullName);

}  // namespace HomeArchive
