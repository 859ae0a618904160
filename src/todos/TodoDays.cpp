/*
 * Turns moments into calendar days and days into text keys, with zone() as the one place that
 * decides which time zone counts. Moments are converted to that zone before their date is taken,
 * so the same instant can give different keys in different zones. The present comes from
 * Clock::shared(), which today() and tomorrow() reach through todayDate().
 */
#include "todos/TodoDays.h"

#include <optional>

#include "core/Clock.h"

namespace {
std::optional<QTimeZone>& overridden() {
    static std::optional<QTimeZone> zone;
    return zone;
}
}  // namespace

namespace TodoDays {
QTimeZone zone() { return overridden() ? *overridden() : QTimeZone::systemTimeZone(); }

// An invalid zone, such as a default-built QTimeZone, removes the override and brings the system's
// zone back.
void setZoneForTests(const QTimeZone& zone) {
    if (zone.isValid())
        overridden() = zone;
    else
        overridden().reset();
}

QString key(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QString key(const QDateTime& moment) { return key(moment.toTimeZone(zone()).date()); }

QDate date(const QString& key) {
    if (key.size() != 10) return {};
    return QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
}

// `now` is passed in, so the fallback day follows the caller's moment and not the shared clock.
QDate dateOr(const QString& key, const QDateTime& now) {
    const QDate d = date(key);
    return d.isValid() ? d : now.toTimeZone(zone()).date();
}

QDateTime now() { return Clock::shared().now(); }

QDate todayDate() { return now().toTimeZone(zone()).date(); }

QString today() { return key(todayDate()); }

QString tomorrow() { return after(todayDate(), 1); }

QString after(const QDate& date, int days) { return key(date.addDays(days)); }

QDateTime startOf(const QDate& date) { return date.startOfDay(zone()); }
}  // namespace TodoDays
