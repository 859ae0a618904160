#include "cleanup/CalendarNames.h"

#include <libical/ical.h>
#include <sys/stat.h>

#include <QFile>
#include <QMutex>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <vector>

#include "core/Clock.h"
#include "core/Log.h"
#include "core/Settings.h"

namespace CalendarNames {

namespace {

constexpr qint64 kWindow = 900;      // events are looked for this far either side of now
constexpr qint64 kStartsSoon = 600;  // an event starting within this counts as under way
constexpr int kMaxNames = 6;

// One occurrence of an event: the component that describes it and when it runs.
struct Occurrence {
    icalcomponent* event;
    time_t start;
    time_t end;
    int attendees;
};

struct Collect {
    std::vector<Occurrence>* out;
    const QSet<QString>* moved;  // "uid|start" of occurrences an override component replaces
    QString uid;
    bool floating;  // times without a zone, which libical reads as UTC
    QSet<time_t> seen;
};

QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

int attendeeCount(icalcomponent* event) { return icalcomponent_count_properties(event, ICAL_ATTENDEE_PROPERTY); }

QString key(const QString& uid, time_t start) { return uid + QLatin1Char('|') + QString::number(qint64(start)); }

// A time without a zone (a "floating" time) means the same wall-clock time wherever the user is: libical
// reads its wall clock as UTC, so that reading is moved to the local time of the same wall clock.
time_t localFromWallClock(time_t wallAsUtc) {
    const QDateTime wall = QDateTime::fromSecsSinceEpoch(wallAsUtc, QTimeZone::utc());
    return time_t(QDateTime(wall.date(), wall.time(), Qt::LocalTime).toSecsSinceEpoch());
}

// The other way: the local wall clock at `t`, read as UTC.
time_t wallClockAsUtc(time_t t) {
    const QDateTime local = QDateTime::fromSecsSinceEpoch(t, Qt::LocalTime);
    return time_t(QDateTime(local.date(), local.time(), QTimeZone::utc()).toSecsSinceEpoch());
}

bool isFloating(const icaltimetype& time) { return !icaltime_is_utc(time) && !time.zone; }

void collect(icalcomponent* event, icaltime_span* span, void* data) {
    auto* c = static_cast<Collect*>(data);
    if (c->seen.contains(span->start) || c->moved->contains(key(c->uid, span->start))) return;
    c->seen.insert(span->start);
    if (c->floating)
        c->out->push_back(
            {event, localFromWallClock(span->start), localFromWallClock(span->end), attendeeCount(event)});
    else
        c->out->push_back({event, span->start, span->end, attendeeCount(event)});
}

// The calendars in a parsed file: the root itself, or each one in a file holding several.
std::vector<icalcomponent*> calendars(icalcomponent* root) {
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) return {root};
    std::vector<icalcomponent*> out;
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        out.push_back(c);
    return out;
}

bool isUser(icalproperty* attendee, const QString& userEmail) {
    if (userEmail.isEmpty()) return false;
    QString address = text(icalproperty_get_attendee(attendee)).trimmed();
    if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) address = address.mid(7);
    return address.compare(userEmail.trimmed(), Qt::CaseInsensitive) == 0;
}

QStringList firstNames(icalcomponent* event, const QString& userEmail) {
    QStringList names;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY);
         p && names.size() < kMaxNames; p = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
        if (isUser(p, userEmail)) continue;
        icalparameter* cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER);
        if (!cn) continue;
        const QString name = text(icalparameter_get_cn(cn));
        if (name.contains(u'@')) continue;  // an address, not a name
        const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
        if (!words.isEmpty()) names.append(words.first());
    }
    return names;
}

QMutex& libraryMutex() {
    // libical keeps global state (its error number, the built-in time zones).
    static QMutex mutex;
    return mutex;
}

}  // namespace

std::optional<Event> eventAt(const QByteArray& ics, const QDateTime& now, const QString& userEmail) {
    QMutexLocker lock(&libraryMutex());
    icalerror_set_errors_are_fatal(0);
    icalcomponent* root = icalparser_parse_string(ics.constData());
    const std::vector<icalcomponent*> cals = root ? calendars(root) : std::vector<icalcomponent*>();
    if (cals.empty()) {
        slog(QStringLiteral("calendar: the calendar file holds no calendar"));
        if (root) icalcomponent_free(root);
        return std::nullopt;
    }

    const time_t t = time_t(now.toSecsSinceEpoch());
    icaltimezone* utc = icaltimezone_get_utc_timezone();
    const icaltimetype from = icaltime_from_timet_with_zone(t - kWindow, 0, utc);
    const icaltimetype to = icaltime_from_timet_with_zone(t + kWindow, 0, utc);
    // Floating events are looked for around the local wall clock, an hour wider for a change of
    // daylight saving time inside the window; what is under way is decided below, in real time.
    const time_t wall = wallClockAsUtc(t);
    const icaltimetype wallFrom = icaltime_from_timet_with_zone(wall - kWindow - 3600, 0, utc);
    const icaltimetype wallTo = icaltime_from_timet_with_zone(wall + kWindow + 3600, 0, utc);

    std::vector<Occurrence> found;
    for (icalcomponent* cal : cals) {
        // Occurrences of a series that an override component moves or changes are taken from the override.
        QSet<QString> moved;
        for (icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
            if (!icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY)) continue;
            const icaltimetype rid = icalcomponent_get_recurrenceid(e);
            if (!icaltime_is_null_time(rid))
                moved.insert(key(text(icalcomponent_get_uid(e)), icaltime_as_timet_with_zone(rid, rid.zone)));
        }
        for (icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
            const icaltimetype start = icalcomponent_get_dtstart(e);
            if (icaltime_is_null_time(start) || start.is_date) continue;  // all-day events are no meeting
            // An override is one occurrence of its own; only the series' own dates give way to overrides.
            static const QSet<QString> none;
            const bool isOverride = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY) != nullptr;
            const bool floating = isFloating(start);
            Collect c{&found, isOverride ? &none : &moved, text(icalcomponent_get_uid(e)), floating, {}};
            icalcomponent_foreach_recurrence(e, floating ? wallFrom : from, floating ? wallTo : to, collect, &c);
        }
    }

    std::vector<Occurrence> kept;
    for (const Occurrence& o : found)
        if (o.start <= t + kStartsSoon && o.end > t) kept.push_back(o);
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Occurrence& a, const Occurrence& b) { return a.attendees > b.attendees; });

    std::optional<Event> result;
    if (!kept.empty())
        result = Event{text(icalcomponent_get_summary(kept.front().event)), firstNames(kept.front().event, userEmail)};
    icalcomponent_free(root);
    return result;
}

namespace {

// A calendar file larger than this is not read: years of a busy calendar take a few megabytes.
constexpr qint64 kMostBytes = 32 * 1024 * 1024;

// The file's text as last read, and the file it was read from as it was then; it is read again only
// once the file has changed (or another file is named).
struct Kept {
    QByteArray path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    QByteArray text;
    bool sameFile(const QByteArray& at, const struct stat& info) const {
        return path == at && device == info.st_dev && inode == info.st_ino && size == info.st_size &&
               modified.tv_sec == info.st_mtim.tv_sec && modified.tv_nsec == info.st_mtim.tv_nsec;
    }
};
QMutex keptLock;
std::optional<Kept> kept;

// The calendar file's text, or none with one log line saying why.
std::optional<QByteArray> readCalendar() {
    const QString path = Settings::shared().string(QStringLiteral("calendarFile")).trimmed();
    if (path.isEmpty()) {
        slog(QStringLiteral("calendar: no calendar file set"));
        return std::nullopt;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        slog(QStringLiteral("calendar: couldn't read ") + path);
        return std::nullopt;
    }
    if (info.st_size > kMostBytes) {
        slog(QStringLiteral("calendar: ") + path + QStringLiteral(" is over 32 MB; not read"));
        return std::nullopt;
    }
    QMutexLocker lock(&keptLock);
    if (kept && kept->sameFile(native, info)) return kept->text;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        slog(QStringLiteral("calendar: couldn't read ") + path);
        return std::nullopt;
    }
    // Bounded again: the file may have grown since it was looked at.
    QByteArray text = file.read(kMostBytes + 1);
    if (text.size() > kMostBytes) {
        slog(QStringLiteral("calendar: ") + path + QStringLiteral(" is over 32 MB; not read"));
        return std::nullopt;
    }
    // Kept with the file as it was before the read: a change during the read makes the next use read again.
    kept = Kept{native, info.st_dev, info.st_ino, info.st_size, info.st_mtim, text};
    return text;
}

}  // namespace

bool requestAccess() { return readCalendar().has_value(); }

std::optional<Event> currentEvent() {
    if (!Settings::shared().boolean(QStringLiteral("useCalendar"), false)) return std::nullopt;
    const auto bytes = readCalendar();
    if (!bytes) return std::nullopt;
    return eventAt(*bytes, Clock::shared().now(), Settings::shared().string(QStringLiteral("calendarEmail")));
}

}  // namespace CalendarNames
