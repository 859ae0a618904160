#include "window/HomeArchive.h"

#include <QHash>
#include <cmath>
#include <memory>

#include "text/LocalDates.h"
#include "text/UnicodeText.h"
#include "window/MetricsFigures.h"

namespace {

bool isWhiteSpaceUnit(QChar c) { return UnicodeText::isWhiteSpace(c.unicode()); }

}  // namespace

namespace HomeArchive {

int words(const QString& text) {
    // Every white-space character is in the Basic Multilingual Plane, so UTF-16 units suffice.
    int count = 0;
    bool inWord = false;
    for (QChar c : text) {
        const bool blank = isWhiteSpaceUnit(c);
        if (!blank && !inWord) ++count;
        inWord = !blank;
    }
    return count;
}

QList<qsizetype> filtered(const QList<Capture>& captures, const QString& query) {
    // The search box trims only spaces and tabs.
    const QString q = UnicodeText::lower(UnicodeText::trimmedBlanks(query));
    QList<qsizetype> out;
    out.reserve(captures.size());
    auto has = [&](const QString& field) { return field.contains(q, Qt::CaseInsensitive); };
    for (qsizetype i = 0; i < captures.size(); ++i) {
        const Capture& c = captures[i];
        if (c.mode == u"proofread" || c.mode == u"crux") continue;
        if (!q.isEmpty() && !has(c.text) && !has(c.raw) && !has(c.app) && !(c.translation && has(*c.translation)))
            continue;
        out << i;
    }
    return out;
}

QString nothingMatches(const QString& query) { return QStringLiteral("Nothing matches \"") + query + u'"'; }

QDate dayOf(const QDateTime& at, const QTimeZone& zone) { return at.toTimeZone(zone).date(); }

QString dayLabel(const QDate& day, const QDate& today, const QLocale& locale) {
    if (day == today) return QStringLiteral("Today");
    if (day == today.addDays(-1)) return QStringLiteral("Yesterday");
    return LocalDates::fields(day, QStringLiteral("EEEEdMMMM"), locale);
}

Days days(const QList<Capture>& captures, const QDateTime& now, const QTimeZone& zone, const QLocale& locale) {
    Days out;
    out.today = dayOf(now, zone);
    out.label.reserve(captures.size());
    QHash<QString, int> places;
    QDate lastDay;
    int lastPlace = -1;
    for (const Capture& c : captures) {
        const QDate day = dayOf(c.at, zone);
        if (lastPlace < 0 || day != lastDay) {
            lastDay = day;
            const QString label = dayLabel(day, out.today, locale);
            auto found = places.constFind(label);
            if (found == places.constEnd()) {
                found = places.insert(label, int(out.labels.size()));
                out.labels << label;
            }
            lastPlace = *found;
        }
        out.label << lastPlace;
    }
    return out;
}

QList<DayGroup> groups(const Days& days, const QList<qsizetype>& rows) {
    QList<DayGroup> out;
    int last = -1;
    for (qsizetype row : rows) {
        const int place = days.label.value(row, -1);
        if (place < 0) continue;
        if (out.isEmpty() || place != last) out.append(DayGroup{days.labels[place], {}});
        last = place;
        out.last().rows << row;
    }
    return out;
}

QList<DayGroup> groups(const QList<Capture>& captures, const QList<qsizetype>& rows, const QDateTime& now,
                       const QTimeZone& zone, const QLocale& locale) {
    return groups(days(captures, now, zone, locale), rows);
}

Counts counts(const QList<Capture>& captures, const QDateTime& now, const QTimeZone& zone) {
    const QDate today = dayOf(now, zone);
    Counts out;
    double timed = 0, allSeconds = 0;
    qint64 heardWords = 0;
    for (const Capture& c : captures) {
        const int n = words(c.text);
        out.wordsTotal += n;
        if (dayOf(c.at, zone) == today) out.wordsToday += n;
        if (c.seconds) allSeconds += *c.seconds;
        if (c.seconds && *c.seconds > 1) {
            timed += *c.seconds;
            heardWords += words(c.raw);
        }
    }
    if (timed > 0) out.wordsPerMinute = qint64(std::trunc(double(heardWords) / timed * 60));
    out.minutesSaved = qint64(std::round(Metrics::minutesSaved(out.wordsTotal, allSeconds)));
    return out;
}

QList<Tile> tiles(const Counts& counts) {
    return {{QString::number(counts.wordsToday), QStringLiteral("words today")},
            {QString::number(counts.wordsTotal), QStringLiteral("words in total")},
            {Metrics::speed(counts.wordsPerMinute), QStringLiteral("words a minute")},
            {QString::number(counts.minutesSaved) + QStringLiteral(" min"), QStringLiteral("saved vs typing")}};
}

QString firstName(const QString& fullName) {
    const QStringList pieces = fullName.split(u' ', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QStringLiteral("there") : pieces.first();
}

}  // namespace HomeArchive
