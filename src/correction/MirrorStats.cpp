#include "correction/MirrorStats.h"

#include <QDate>
#include <QFile>
#include <nlohmann/json.hpp>

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"

namespace {

struct Level {
    int threshold;
    const char* name;
};
constexpr Level kLevels[] = {
    {0, "Scout"}, {10, "Spotter"}, {40, "Tracker"}, {120, "Navigator"}, {300, "Mirror Master"}};

QString dayKey(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

QDate today() { return Clock::shared().now().toLocalTime().date(); }

std::optional<MirrorStats::Saved> decode(const QByteArray& bytes) {
    const nlohmann::json doc = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!doc.is_object() || !doc.contains("total") || !doc.contains("days")) return std::nullopt;
    const nlohmann::json& total = doc["total"];
    const nlohmann::json& days = doc["days"];
    if (!total.is_number_integer() || !days.is_object()) return std::nullopt;
    MirrorStats::Saved saved;
    saved.total = total.get<int>();
    for (auto it = days.begin(); it != days.end(); ++it) {
        if (!it.value().is_number_integer()) return std::nullopt;
        saved.days.insert(QString::fromStdString(it.key()), it.value().get<int>());
    }
    return saved;
}

}  // namespace

MirrorStats& MirrorStats::shared() {
    static MirrorStats stats(Paths::file(QStringLiteral("mirror.json")));
    return stats;
}

MirrorStats::MirrorStats(const QString& path) : file_(path) {
    if (!QFile::exists(file_)) return;
    const std::optional<QByteArray> bytes = Files::read(file_);
    const std::optional<Saved> saved = bytes ? decode(*bytes) : std::nullopt;
    if (saved) {
        data_ = *saved;
        return;
    }
    // A damaged score starts again at zero; the file is kept aside rather than overwritten blind.
    writable_ = Paths::setAside(file_);
}

std::optional<QString> MirrorStats::add(int n) {
    if (n <= 0) return std::nullopt;
    const QString before = level(data_.total);
    data_.total += n;
    data_.days[dayKey(today())] += n;
    if (writable_) {
        nlohmann::json days = nlohmann::json::object();
        for (auto it = data_.days.cbegin(); it != data_.days.cend(); ++it) days[it.key().toStdString()] = it.value();
        const nlohmann::json doc = {{"total", data_.total}, {"days", days}};
        const std::string text = doc.dump();
        if (!Files::writeAtomic(file_, QByteArray::fromStdString(text)))
            slog(QStringLiteral("mirror: could not save the score"));
    }
    const QString after = level(data_.total);
    if (after != before) return after;
    return std::nullopt;
}

int MirrorStats::streak() const {
    QDate day = today();
    if (!data_.days.contains(dayKey(day))) day = day.addDays(-1);
    int count = 0;
    while (data_.days.contains(dayKey(day))) {
        ++count;
        day = day.addDays(-1);
    }
    return count;
}

QString MirrorStats::level(int total) {
    QString name = QString::fromLatin1(kLevels[0].name);
    for (const Level& l : kLevels)
        if (total >= l.threshold) name = QString::fromLatin1(l.name);
    return name;
}

std::optional<int> MirrorStats::nextThreshold(int total) {
    for (const Level& l : kLevels)
        if (l.threshold > total) return l.threshold;
    return std::nullopt;
}
