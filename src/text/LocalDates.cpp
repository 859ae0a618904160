/*
 * Turns dates and moments into text through ICU formatters that are built on first use and kept
 * under a string key. Each formatting path takes the mutex, asks the lookup for its formatter, and
 * formats a count of milliseconds since the epoch. Plain dates are pinned to UTC, while moments
 * use the system time zone, whose id is part of their key. When no formatter could be made, Qt's
 * short format for the same locale answers instead.
 */
#include "text/LocalDates.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QHash>
#include <QMutex>
#include <QTimeZone>
#include <functional>
#include <memory>

namespace LocalDates {

namespace {

icu::UnicodeString icuString(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString qString(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QLocale& locale) { return icu::Locale(locale.name().toLatin1().constData()); }

QMutex mutex;  // ICU formatters are not safe to share between threads

// The kept formatter for `key`, made by `make` the first time (none when ICU could not make one).
std::shared_ptr<icu::DateFormat> formatter(const QString& key, const std::function<icu::DateFormat*()>& make) {
    // Has no lock of its own: a caller must already hold the mutex, and keep it for as long as it
    // uses the formatter it gets back.
    static QHash<QString, std::shared_ptr<icu::DateFormat>> kept;
    const auto found = kept.constFind(key);
    if (found != kept.cend()) return *found;
    std::shared_ptr<icu::DateFormat> format(make());
    // A null result is kept as well, so a key that failed once goes straight to the caller's
    // fallback and is not tried again.
    kept.insert(key, format);
    return format;
}

}  // namespace

QString fields(const QDate& day, const QString& skeleton, const QLocale& locale) {
    // Held until the function returns, because the format call further down uses the shared
    // formatter too, not just the lookup.
    QMutexLocker lock(&mutex);
    const auto format =
        formatter(QStringLiteral("fields|") + locale.name() + u'|' + skeleton, [&]() -> icu::DateFormat* {
            UErrorCode status = U_ZERO_ERROR;
            const icu::Locale where = icuLocale(locale);
            std::unique_ptr<icu::DateTimePatternGenerator> generator(
                icu::DateTimePatternGenerator::createInstance(where, status));
            if (U_FAILURE(status)) return nullptr;
            // The skeleton names only the wanted fields; the generator answers with a full
            // pattern. For US English "yMMMd" becomes "MMM d, y".
            const icu::UnicodeString pattern = generator->getBestPattern(icuString(skeleton), status);
            if (U_FAILURE(status) || pattern.isEmpty()) return nullptr;
            auto* out = new icu::SimpleDateFormat(pattern, where, status);
            if (U_FAILURE(status)) {
                // Nothing owns the new formatter yet, so it has to be freed by hand before null is
                // returned.
                delete out;
                return nullptr;
            }
            // Noon UTC of the date is formatted in UTC: the date itself, whatever the zone.
            out->adoptTimeZone(icu::TimeZone::createTimeZone(icuString(QStringLiteral("UTC"))));
            return out;
        });
    if (!format) return locale.toString(day, QLocale::ShortFormat);
    icu::UnicodeString out;
    // ICU takes a moment as a double of milliseconds since 1970: 2 January 1970 goes in as
    // 86,400,000 + 43,200,000 = 129,600,000.
    format->format(double(QDateTime(day, QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch()), out);
    return qString(out);
}

QString abbreviated(const QDateTime& at, const QLocale& locale) {
    QMutexLocker lock(&mutex);
    // Read on every call and put in the key, so a change of the system zone leads to a new
    // formatter rather than one still set to the old zone.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    const auto format = formatter(QStringLiteral("abbreviated|") + locale.name() + u'|' + zone, [&] {
        icu::DateFormat* out = icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium,
                                                                       icu::DateFormat::kShort, icuLocale(locale));
        // The formatter takes ownership of the zone object, so nothing here deletes it.
        if (out) out->adoptTimeZone(icu::TimeZone::createTimeZone(icuString(zone)));
        return out;
    });
    if (!format) return locale.toString(at.toLocalTime(), QLocale::ShortFormat);
    icu::UnicodeString out;
    format->format(double(at.toMSecsSinceEpoch()), out);
    return qString(out);
}

// Takes no lock itself: fields() locks the same mutex, which is not recursive, so locking here as
// well would deadlock.
QString day(const QDate& date, const QLocale& locale) { return fields(date, QStringLiteral("yMMMd"), locale); }

QString longDay(const QDate& date, const QLocale& locale) {
    return fields(date, QStringLiteral("yMMMMEEEEd"), locale);
}

QString time(const QDateTime& at, const QLocale& locale) {
    QMutexLocker lock(&mutex);
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    const auto format = formatter(QStringLiteral("time|") + locale.name() + u'|' + zone, [&] {
        icu::DateFormat* out = icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icuLocale(locale));
        if (out) out->adoptTimeZone(icu::TimeZone::createTimeZone(icuString(zone)));
        return out;
    });
    if (!format) return locale.toString(at.toLocalTime().time(), QLocale::ShortFormat);
    icu::UnicodeString out;
    format->format(double(at.toMSecsSinceEpoch()), out);
    return qString(out);
}

}  // namespace LocalDates
