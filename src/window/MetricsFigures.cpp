#include "window/MetricsFigures.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "window/HomeArchive.h"

namespace Metrics {

double minutesSaved(qint64 words, double seconds, double wpm) {
    return std::max(0.0, double(words) / wpm - seconds / 60);
}

MetricsFigures figures(const QList<Capture>& captures, const QDateTime& now, int range, const QTimeZone& zone) {
    MetricsFigures f;
    f.recordings = captures.size();
    const QDateTime local = now.toTimeZone(zone);
    const QDate today = local.date();
    const QDateTime weekAgo = local.addDays(-7);
    const QDate firstDay = today.addDays(-(range - 1));
    QList<qint64> perDay(std::max(range, 0), 0);
    QSet<QDate> active;
    QHash<QString, qint64> perApp;
    QStringList appOrder;
    double timedSeconds = 0;
    qint64 timedWords = 0;

    for (const Capture& c : captures) {
        const qint64 n = HomeArchive::words(c.text);
        f.totalWords += n;
        if (c.seconds) {
            f.totalSeconds += *c.seconds;
            if (*c.seconds > 1) {
                timedSeconds += *c.seconds;
                timedWords += HomeArchive::words(c.raw);
            }
        }
        if (c.at >= weekAgo) f.lastSevenDays += n;
        const QDate day = HomeArchive::dayOf(c.at, zone);
        active.insert(day);
        if (day >= firstDay && day <= today) perDay[firstDay.daysTo(day)] += n;
        auto found = perApp.find(c.app);
        if (found == perApp.end()) {
            perApp.insert(c.app, n);
            appOrder << c.app;
        } else {
            *found += n;
        }
        if (c.mode.startsWith(u"groom"))
            ++f.groomed;
        else if (c.mode.startsWith(u"punctuate"))
            ++f.punctuated;
        if (c.translation) ++f.translated;
    }
    f.asHeard = f.recordings - f.groomed - f.punctuated;
    if (timedSeconds > 0) f.wordsPerMinute = qint64(std::trunc(double(timedWords) / timedSeconds * 60));
    if (f.recordings > 0) f.averageWords = f.totalWords / f.recordings;
    f.minutesSaved = minutesSaved(f.totalWords, f.totalSeconds);

    QDate start = active.contains(today) ? today : today.addDays(-1);
    while (active.contains(start)) {
        ++f.streak;
        start = start.addDays(-1);
    }
    for (int i = 0; i < range; ++i) f.days << DayCount{firstDay.addDays(i), perDay[i]};
    for (const QString& app : appOrder) f.apps << AppCount{app, perApp.value(app)};
    std::stable_sort(f.apps.begin(), f.apps.end(),
                     [](const AppCount& a, const AppCount& b) { return a.words > b.words; });
    return f;
}

QString fmtMinutes(double minutes) {
    if (minutes < 1) return QString::number(qint64(std::round(minutes * 60))) + u's';
    if (minutes < 60) return QString::number(qint64(std::round(minutes))) + QStringLiteral(" min");
    return QString::asprintf("%.1f h", minutes / 60);
}

QString speed(qint64 wordsPerMinute) {
    return wordsPerMinute < 1 ? QStringLiteral("–") : QString::number(wordsPerMinute);
}

QString streak(int days) {
    return QString::number(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
}

int markEvery(int range) { return range <= 14 ? 2 : range <= 30 ? 5 : 14; }

double share(qint64 count, qint64 total) { return total > 0 ? double(count) / double(total) : 0; }

}  // namespace Metrics
