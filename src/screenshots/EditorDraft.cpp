/*
 * Turns an editor's marks and crop into JSON and back, and keeps the result in a file named after
 * the shot's id. Writing goes from keep through encode to an atomic write; reading goes from find
 * through decode, which checks each value before using it. Decoding is all or nothing: one bad
 * mark, point or crop value rejects the whole draft, so an editor does not open with part of the
 * marks. Finding a draft does not remove it; that is left to drop.
 */
#include "screenshots/EditorDraft.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Uuid.h"

using json = nlohmann::json;

namespace EditorDraft {

namespace {

QString pathOf(const QUuid& id) { return QDir(folder()).filePath(Uuid::text(id) + QStringLiteral(".json")); }

json point(const QPointF& p) { return json::array({p.x(), p.y()}); }

// Accepts exactly two finite numbers: [3, 4] gives the point (3, 4), while [3] and [3, null] give
// nothing.
std::optional<QPointF> pointFrom(const json& j) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return std::nullopt;
    const double x = j[0].get<double>(), y = j[1].get<double>();
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return QPointF(x, y);
}

// Nothing when the key is missing or its value is not a string. An empty string counts as present,
// so a mark without words still reads.
std::optional<QString> textFrom(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<Mark> markFrom(const json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto id = textFrom(j, "id"), kind = textFrom(j, "kind"), colour = textFrom(j, "color"),
               text = textFrom(j, "text");
    if (!id || !kind || !colour || !text) return std::nullopt;
    Mark m;
    // An id that does not parse becomes the null id, which the test below turns away with the
    // other bad values.
    m.id = Uuid::parse(*id).value_or(QUuid());
    const auto k = Mark::kindFrom(*kind);
    m.color = QColor::fromString(*colour);
    const auto a = j.contains("a") ? pointFrom(j["a"]) : std::nullopt;
    const auto b = j.contains("b") ? pointFrom(j["b"]) : std::nullopt;
    const auto size = j.find("size");
    const auto points = j.find("points");
    // The order matters: size and points are compared with end() before they are dereferenced.
    if (m.id.isNull() || !k || !m.color.isValid() || !a || !b || size == j.end() || !size->is_number() ||
        !std::isfinite(size->get<double>()) || points == j.end() || !points->is_array())
        return std::nullopt;
    m.kind = *k;
    m.a = *a;
    m.b = *b;
    m.text = *text;
    m.size = size->get<double>();
    for (const json& p : *points) {
        const auto at = pointFrom(p);
        if (!at) return std::nullopt;
        m.points.append(*at);
    }
    return m;
}

}  // namespace

QString folder() { return Paths::file(QStringLiteral("shot-drafts")); }

QByteArray encode(const Draft& draft) {
    json marks = json::array();
    for (const Mark& m : draft.marks) {
        json points = json::array();
        for (const QPointF& p : m.points) points.push_back(point(p));
        marks.push_back({{"id", Uuid::text(m.id).toStdString()},
                         {"kind", Mark::raw(m.kind).toStdString()},
                         {"a", point(m.a)},
                         {"b", point(m.b)},
                         {"color", m.color.name(QColor::HexArgb).toStdString()},
                         {"text", m.text.toStdString()},
                         {"size", m.size},
                         {"points", std::move(points)}});
    }
    // The crop key is written even without a crop, as null, because decode refuses a document that
    // lacks it.
    json doc = {{"marks", std::move(marks)}, {"crop", nullptr}};
    if (draft.crop) doc["crop"] = {draft.crop->x(), draft.crop->y(), draft.crop->width(), draft.crop->height()};
    // With the replace handler, text that is not valid UTF-8 gets replacement characters. The
    // default handler would throw, and the whole draft would be lost over one character.
    const std::string out = doc.dump(-1, ' ', false, json::error_handler_t::replace);
    return QByteArray(out.data(), qsizetype(out.size()));
}

std::optional<Draft> decode(const QByteArray& bytes) {
    // Exceptions are turned off here: broken or empty input gives a discarded value, which fails
    // the is_object test below.
    const json doc = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    // The keys are checked first because operator[] on a const document must not be asked for a
    // missing one.
    if (!doc.is_object() || !doc.contains("marks") || !doc["marks"].is_array() || !doc.contains("crop"))
        return std::nullopt;
    Draft draft;
    for (const json& j : doc["marks"]) {
        const auto m = markFrom(j);
        if (!m) return std::nullopt;
        draft.marks.append(*m);
    }
    const json& crop = doc["crop"];
    if (!crop.is_null()) {
        if (!crop.is_array() || crop.size() != 4) return std::nullopt;
        double v[4];
        // The four numbers are left, top, width and height, in the order encode writes them.
        for (size_t i = 0; i < 4; ++i) {
            if (!crop[i].is_number() || !std::isfinite(crop[i].get<double>())) return std::nullopt;
            v[i] = crop[i].get<double>();
        }
        draft.crop = QRectF(v[0], v[1], v[2], v[3]);
    }
    return draft;
}

bool keep(const QUuid& id, const Draft& draft) {
    // The folder may not exist before the first draft. A failure here is not tested separately; it
    // shows as a failed write.
    QDir().mkpath(folder());
    if (Files::writeAtomic(pathOf(id), encode(draft), true)) {
        slog(QStringLiteral("screenshot: kept the unsaved marks as a draft"));
        return true;
    }
    slog(QStringLiteral("screenshot: couldn't keep the unsaved marks as a draft either; they are lost"));
    return false;
}

// No file is the ordinary case and gives nothing. A file that cannot be read or decoded is moved
// out of the way, so the next call does not meet it again.
std::optional<Draft> find(const QUuid& id) {
    const QString path = pathOf(id);
    if (!QFile::exists(path)) return std::nullopt;
    const auto bytes = Files::read(path);
    auto draft = bytes ? decode(*bytes) : std::nullopt;
    if (!draft) Paths::setAside(path);
    return draft;
}

void drop(const QUuid& id) {
    const QString path = pathOf(id);
    if (QFile::exists(path)) QFile::remove(path);
}

}  // namespace EditorDraft
