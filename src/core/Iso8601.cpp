#include "core/Iso8601.h"

#include <QTimeZone>
#include <cstdio>

namespace Iso8601 {

QString format(const QDateTime& date) {
    // By hand from the seconds since 1970: no locale or calendar objects, so the log can stamp its
    // lines even while the process is exiting and the library's own statics are going away.
    const qint64 secs = date.toSecsSinceEpoch();
    qint64 days = secs / 86400;
    qint64 rest = secs % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from a day count (proleptic Gregorian calendar).
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[40];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(year), month, day,
                  int(rest / 3600), int(rest % 3600 / 60), int(rest % 60));
    return QString::fromLatin1(text);
}

std::optional<QDateTime> parse(const QString& text) {
    // "yyyy-MM-ddTHH:mm:ss" then "Z" or "+hh:mm" / "-hh:mm" (the colon optional), read by hand: the
    // archive parses one per capture, so this is on the path of every launch.
    const qsizetype n = text.size();
    if (n != 20 && n != 24 && n != 25) return std::nullopt;
    auto digits = [&](qsizetype at, int count, int& out) {
        out = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = text.at(at + i).unicode();
            if (c < u'0' || c > u'9') return false;
            out = out * 10 + int(c - u'0');
        }
        return true;
    };
    auto is = [&](qsizetype at, char16_t c) { return text.at(at).unicode() == c; };
    int year, month, day, hour, minute, second;
    if (!digits(0, 4, year) || !is(4, u'-') || !digits(5, 2, month) || !is(7, u'-') || !digits(8, 2, day) ||
        !is(10, u'T') || !digits(11, 2, hour) || !is(13, u':') || !digits(14, 2, minute) || !is(16, u':') ||
        !digits(17, 2, second))
        return std::nullopt;
    int offset = 0;
    if (n == 20) {
        if (!is(19, u'Z')) return std::nullopt;
    } else {
        const bool minus = is(19, u'-');
        if (!minus && !is(19, u'+')) return std::nullopt;
        int hours, minutes;
        const qsizetype at = n == 25 ? 23 : 22;
        if (!digits(20, 2, hours) || (n == 25 && !is(22, u':')) || !digits(at, 2, minutes)) return std::nullopt;
        if (hours > 23 || minutes > 59) return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (minus ? -1 : 1);
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const qint64 seconds =
        (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400 + time.msecsSinceStartOfDay() / 1000 - offset;
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

QDateTime wholeSeconds(const QDateTime& date) {
    return QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), QTimeZone::utc());
}

}  // namespace Iso8601
