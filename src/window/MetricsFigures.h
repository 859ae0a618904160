#pragma once
// The figures of the Metrics page, all worked out from the archive in one pass at the time asked: the
// totals, speed, time saved, the last seven days, the streak, words a day, the busiest applications and
// how the captures were written up.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include "core/Capture.h"

struct DayCount {
    QDate day;
    qint64 words = 0;
    bool operator==(const DayCount&) const = default;
};

struct AppCount {
    QString app;
    qint64 words = 0;
    bool operator==(const AppCount&) const = default;
};

struct MetricsFigures {
    qint64 totalWords = 0;
    double totalSeconds = 0;
    qint64 recordings = 0;
    qint64 wordsPerMinute = 0;
    qint64 averageWords = 0;
    qint64 lastSevenDays = 0;
    int streak = 0;
    double minutesSaved = 0;
    QList<DayCount> days;  // `range` days, oldest first, the last one today
    QList<AppCount> apps;  // every application, most words first
    qint64 groomed = 0;
    qint64 punctuated = 0;
    qint64 asHeard = 0;
    qint64 translated = 0;
};

namespace Metrics {
constexpr double typingWPM = 40;
// How many applications the page shows.
constexpr int appsShown = 6;

// Minutes that speaking saved over typing `words` at `wpm`, having spoken for `seconds`; never below 0.
// The Home page's "saved vs typing" tile uses it too, so the two pages agree.
double minutesSaved(qint64 words, double seconds, double wpm = typingWPM);

MetricsFigures figures(const QList<Capture>& captures, const QDateTime& now, int range,
                       const QTimeZone& zone = QTimeZone::systemTimeZone());

// "13s", "2 min", "1.5 h".
QString fmtMinutes(double minutes);
// The words-a-minute tile: the number, or an en dash below 1.
QString speed(qint64 wordsPerMinute);
// "1 day", "0 days", "2 days".
QString streak(int days);
// Days between the chart's axis marks for a range.
int markEvery(int range);
// The share of `count` in `total` (0 for an empty archive).
double share(qint64 count, qint64 total);
}  // namespace Metrics
