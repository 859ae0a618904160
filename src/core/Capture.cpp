#include "core/Capture.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/Iso8601.h"
#include "core/Uuid.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QString qstring(const json& value) {
    const auto& s = value.get_ref<const json::string_t&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A required string, or false when missing or of another type.
bool required(const json& object, const char* key, QString& out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return false;
    out = qstring(*it);
    return true;
}

// An optional value: missing and null both mean absent; anything else must be of the right type.
const json* optionalValue(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

bool optionalString(const json& object, const char* key, std::optional<QString>& out) {
    const json* value = optionalValue(object, key);
    if (!value) return true;
    if (!value->is_string()) return false;
    out = qstring(*value);
    return true;
}

std::optional<Capture> decodeOne(const json& object) {
    if (!object.is_object()) return std::nullopt;
    Capture capture;
    QString id, at;
    if (!required(object, "id", id) || !required(object, "at", at) || !required(object, "app", capture.app) ||
        !required(object, "raw", capture.raw) || !required(object, "text", capture.text) ||
        !required(object, "mode", capture.mode))
        return std::nullopt;
    const auto uuid = Uuid::parse(id);
    const auto date = Iso8601::parse(at);
    if (!uuid || !date) return std::nullopt;
    capture.id = *uuid;
    capture.at = *date;
    if (!optionalString(object, "typed", capture.typed) ||
        !optionalString(object, "translation", capture.translation) ||
        !optionalString(object, "translationLang", capture.translationLang) ||
        !optionalString(object, "audio", capture.audio))
        return std::nullopt;
    if (const json* seconds = optionalValue(object, "seconds")) {
        if (!seconds->is_number()) return std::nullopt;
        capture.seconds = seconds->get<double>();
    }
    if (const json* unsure = optionalValue(object, "unsure")) {
        if (!unsure->is_array()) return std::nullopt;
        QStringList words;
        words.reserve(qsizetype(unsure->size()));
        for (const json& word : *unsure) {
            if (!word.is_string()) return std::nullopt;
            words << qstring(word);
        }
        capture.unsure = std::move(words);
    }
    if (const json* hints = optionalValue(object, "unsureHints")) {
        if (!hints->is_object()) return std::nullopt;
        QMap<QString, QString> map;
        for (auto it = hints->begin(); it != hints->end(); ++it) {
            if (!it.value().is_string()) return std::nullopt;
            map.insert(QString::fromStdString(it.key()), qstring(it.value()));
        }
        capture.unsureHints = std::move(map);
    }
    return capture;
}

}  // namespace

namespace CaptureFile {

QByteArray encode(const QList<Capture>& captures) {
    ordered_json list = ordered_json::array();
    for (const Capture& c : captures) {
        ordered_json o = ordered_json::object();
        o["id"] = utf8(Uuid::text(c.id));
        o["at"] = utf8(Iso8601::format(c.at));
        o["app"] = utf8(c.app);
        o["raw"] = utf8(c.raw);
        o["text"] = utf8(c.text);
        o["mode"] = utf8(c.mode);
        if (c.typed) o["typed"] = utf8(*c.typed);
        if (c.translation) o["translation"] = utf8(*c.translation);
        if (c.translationLang) o["translationLang"] = utf8(*c.translationLang);
        if (c.audio) o["audio"] = utf8(*c.audio);
        // JSON has no NaN or infinity; such a length is left out rather than failing the whole archive.
        if (c.seconds && std::isfinite(*c.seconds)) o["seconds"] = *c.seconds;
        if (c.unsure) {
            ordered_json words = ordered_json::array();
            for (const QString& w : *c.unsure) words.push_back(utf8(w));
            o["unsure"] = std::move(words);
        }
        if (c.unsureHints) {
            ordered_json hints = ordered_json::object();
            for (auto it = c.unsureHints->cbegin(); it != c.unsureHints->cend(); ++it)
                hints[utf8(it.key())] = utf8(it.value());
            o["unsureHints"] = std::move(hints);
        }
        list.push_back(std::move(o));
    }
    const std::string text = list.dump(-1, ' ', false, json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<QList<Capture>> decode(const QByteArray& bytes) {
    const json document = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (document.is_discarded() || !document.is_array()) return std::nullopt;
    QList<Capture> captures;
    captures.reserve(qsizetype(document.size()));
    for (const json& object : document) {
        auto capture = decodeOne(object);
        if (!capture) return std::nullopt;
        captures << std::move(*capture);
    }
    return captures;
}

}  // namespace CaptureFile
