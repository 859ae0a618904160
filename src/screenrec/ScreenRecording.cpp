/*
 * Turns recordings into the JSON text of the index and back, and formats their lengths and dates
 * for display. Encoding writes one object for each recording, with its steps nested inside.
 * Decoding goes record by record: the small readers throw on a missing key or a wrong type, and
 * decode() catches that around each record, so a bad entry costs only itself.
 */
#include "screenrec/ScreenRecording.h"

#include <QLocale>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/Iso8601.h"
#include "core/Uuid.h"
#include "text/LocalDates.h"

// Zero, negative and non-finite lengths all give "0:00", and the upper bound keeps the cast within
// range. 75 gives "1:15" and 3725.9 gives "1:02:05".
QString ScreenRecording::time(double seconds) {
    const long long s = std::isfinite(seconds) && seconds > 0 && seconds < 9.2e18 ? (long long)seconds : 0;
    if (s >= 3600) return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    return QString::asprintf("%lld:%02lld", s / 60, s % 60);
}

QString ScreenRecording::dateText(const QDateTime& when) { return LocalDates::abbreviated(when); }

// Must match the titles ScreenRecorder::begin() gives. A title typed by the user that begins with
// "Recording in " counts as a default too.
bool ScreenRecording::hasDefaultTitle() const {
    return title == QLatin1String("Screen recording") || title.startsWith(QLatin1String("Recording in "));
}

namespace {
using json = nlohmann::ordered_json;

std::string utf8(const QString& s) { return s.toStdString(); }

json encodeStep(const GuideStep& s) {
    json j;
    j["id"] = utf8(Uuid::text(s.id));
    j["at"] = s.at;
    j["title"] = utf8(s.title);
    j["text"] = utf8(s.text);
    if (s.image) j["image"] = utf8(*s.image);
    return j;
}

// `at` throws for a missing key and the check below for a wrong type; number() follows the same
// pattern.
QString text(const json& j, const char* key) {
    const json& v = j.at(key);
    if (!v.is_string()) throw std::runtime_error(key);
    return QString::fromStdString(v.get<std::string>());
}

double number(const json& j, const char* key) {
    const json& v = j.at(key);
    if (!v.is_number()) throw std::runtime_error(key);
    return v.get<double>();
}

QUuid uuid(const json& j, const char* key) {
    const auto id = Uuid::parse(text(j, key));
    if (!id) throw std::runtime_error(key);
    return *id;
}

// A missing key and null both mean none, but another type still throws and so refuses the whole
// record.
std::optional<QString> optionalText(const json& j, const char* key) {
    if (!j.contains(key) || j.at(key).is_null()) return std::nullopt;
    return text(j, key);
}

GuideStep decodeStep(const json& j) {
    if (!j.is_object()) throw std::runtime_error("step");
    GuideStep s;
    s.id = uuid(j, "id");
    s.at = number(j, "at");
    s.title = text(j, "title");
    s.text = text(j, "text");
    s.image = optionalText(j, "image");
    return s;
}

// Every key except `narration` and a step's `image` must be present, and one bad step refuses the
// whole recording. Unknown keys are ignored, so they are gone after the next encode().
ScreenRecording decodeRecording(const json& j) {
    if (!j.is_object()) throw std::runtime_error("recording");
    ScreenRecording r;
    r.id = uuid(j, "id");
    r.title = text(j, "title");
    const auto start = Iso8601::parse(text(j, "start"));
    if (!start) throw std::runtime_error("start");
    r.start = *start;
    r.seconds = number(j, "seconds");
    r.folder = text(j, "folder");
    r.video = text(j, "video");
    r.narration = optionalText(j, "narration");
    r.source = text(j, "source");
    r.status = text(j, "status");
    const json& steps = j.at("steps");
    if (!steps.is_array()) throw std::runtime_error("steps");
    for (const json& s : steps) r.steps.append(decodeStep(s));
    r.transcript = text(j, "transcript");
    return r;
}
}  // namespace

namespace RecordingFile {

QByteArray encode(const QList<ScreenRecording>& items) {
    json all = json::array();
    for (const ScreenRecording& r : items) {
        json j;
        j["id"] = utf8(Uuid::text(r.id));
        j["title"] = utf8(r.title);
        j["start"] = utf8(Iso8601::format(r.start));
        j["seconds"] = r.seconds;
        j["folder"] = utf8(r.folder);
        j["video"] = utf8(r.video);
        // Left out when unset, which optionalText() reads back as none.
        if (r.narration) j["narration"] = utf8(*r.narration);
        j["source"] = utf8(r.source);
        j["status"] = utf8(r.status);
        json steps = json::array();
        for (const GuideStep& s : r.steps) steps.push_back(encodeStep(s));
        j["steps"] = std::move(steps);
        j["transcript"] = utf8(r.transcript);
        all.push_back(std::move(j));
    }
    // A number that is not finite has no JSON form; the recorder never stores one.
    return QByteArray::fromStdString(all.dump(2, ' ', false, json::error_handler_t::replace));
}

// The parser is told not to throw: malformed text comes back as a discarded value and gives none.
// An array with bad entries still succeeds and counts them in `refused`.
std::optional<Decoded> decode(const QByteArray& bytes) {
    const json all = json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (all.is_discarded() || !all.is_array()) return std::nullopt;
    Decoded out;
    for (const json& j : all) {
        try {
            out.items.append(decodeRecording(j));
        } catch (const std::exception&) {
            ++out.refused;
        }
    }
    return out;
}

}  // namespace RecordingFile
