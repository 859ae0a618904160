/*
 * Turns signatures and log entries into JSON and back. Reading is strict: fromJson gives nothing
 * at all when a required field is missing, has the wrong type or does not parse, never a
 * half-filled value. The names of kinds and roles are spelled only in kindName and roleName, and
 * reading looks a name up by trying each value against them, so both directions agree. The kind
 * decides which further fields are written and required. fromLaterVersion has to be asked before
 * fromJson, which cannot tell an unknown role from a broken entry.
 */
#include "signing/Signature.h"

#include <nlohmann/json.hpp>

#include "core/Iso8601.h"
#include "core/Uuid.h"

using json = nlohmann::json;

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

// A missing key and a value of another type both give none, so callers need one test; an empty
// string is let through.
std::optional<QString> stringAt(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Whole numbers pass too, so 12 becomes 12.0. NaN has to be refused here because it would slip
// past a later test for zero or less, which is false for it.
std::optional<double> number(const json& value) {
    if (!value.is_number()) return std::nullopt;
    const double n = value.get<double>();
    if (!std::isfinite(n)) return std::nullopt;
    return n;
}

std::optional<Signature::Kind> kindOf(const QString& name) {
    // A new kind has to be added to this list as well as to kindName and the switches in toJson
    // and fromJson, or signatures saved with it will not load again.
    for (Signature::Kind kind : {Signature::Kind::drawn, Signature::Kind::typed, Signature::Kind::picture})
        if (Signature::kindName(kind) == name) return kind;
    return std::nullopt;
}

std::optional<Signature::Role> roleOf(const QString& name) {
    // A role left out of this list is treated as a later version's: its signatures stay in the
    // file but are not loaded.
    for (Signature::Role role : {Signature::Role::signature, Signature::Role::initials})
        if (Signature::roleName(role) == name) return role;
    return std::nullopt;
}

}  // namespace

QString Signature::roleName(Role role) {
    // Everything but initials is written as a signature, so a new role needs its own name here or
    // it would come back as the wrong one.
    return role == Role::initials ? QStringLiteral("initials") : QStringLiteral("signature");
}

QString Signature::kindName(Kind kind) {
    switch (kind) {
        case Kind::drawn:
            return QStringLiteral("drawn");
        case Kind::typed:
            return QStringLiteral("typed");
        case Kind::picture:
            return QStringLiteral("picture");
    }
    return {};
}

bool Signature::fromLaterVersion(const json& in) {
    if (!in.is_object()) return false;
    const auto role = in.find("role");
    if (role == in.end()) return false;  // written before roles were kept: a signature
    // "initials" gives false, while an unknown name such as "witness" or a value that is no
    // string, such as 7, gives true. The type is tested first because get would throw on a number.
    return !role->is_string() || !roleOf(QString::fromStdString(role->get<std::string>()));
}

json Signature::toJson() const {
    json out = {{"id", utf8(Uuid::text(id))},
                {"kind", utf8(kindName(kind))},
                {"role", utf8(roleName(role))},
                {"created", utf8(Iso8601::format(created))}};
    switch (kind) {
        case Kind::drawn: {
            json list = json::array();
            for (const QList<QPointF>& stroke : strokes) {
                json points = json::array();
                // The braces add each point as an array of two numbers, such as [3.5, 8.0], the
                // shape fromJson asks for.
                for (const QPointF& p : stroke) points.push_back({p.x(), p.y()});
                list.push_back(points);
            }
            out["strokes"] = list;
            out["pad"] = {pad.width(), pad.height()};
            break;
        }
        case Kind::typed:
            out["text"] = utf8(text);
            out["font"] = utf8(font);
            break;
        case Kind::picture:
            out["picture"] = utf8(picture);
            break;
    }
    return out;
}

std::optional<Signature> Signature::fromJson(const json& in) {
    if (!in.is_object()) return std::nullopt;
    const auto id = stringAt(in, "id");
    const auto kind = stringAt(in, "kind");
    const auto created = stringAt(in, "created");
    if (!id || !kind || !created) return std::nullopt;
    Signature s;
    const auto uuid = Uuid::parse(*id);
    const auto k = kindOf(*kind);
    const auto at = Iso8601::parse(*created);
    if (!uuid || !k || !at) return std::nullopt;
    s.id = *uuid;
    s.kind = *k;
    // With no role in the entry, the one a new Signature starts with stands; a role that is there
    // must be known.
    if (in.contains("role")) {
        const auto roleText = stringAt(in, "role");
        const auto role = roleText ? roleOf(*roleText) : std::nullopt;
        if (!role) return std::nullopt;
        s.role = *role;
    }
    s.created = *at;
    switch (s.kind) {
        case Kind::drawn: {
            const auto strokes = in.find("strokes");
            const auto pad = in.find("pad");
            // A drawn signature needs at least one stroke and a pad of exactly two numbers.
            if (strokes == in.end() || !strokes->is_array() || strokes->empty() || pad == in.end() ||
                !pad->is_array() || pad->size() != 2)
                return std::nullopt;
            const auto w = number((*pad)[0]);
            const auto h = number((*pad)[1]);
            if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
            s.pad = QSizeF(*w, *h);
            // One bad point refuses the whole signature, but a stroke with no points is accepted.
            for (const json& stroke : *strokes) {
                if (!stroke.is_array()) return std::nullopt;
                QList<QPointF> points;
                for (const json& p : stroke) {
                    if (!p.is_array() || p.size() != 2) return std::nullopt;
                    const auto x = number(p[0]);
                    const auto y = number(p[1]);
                    if (!x || !y) return std::nullopt;
                    points << QPointF(*x, *y);
                }
                s.strokes << points;
            }
            break;
        }
        case Kind::typed: {
            const auto t = stringAt(in, "text");
            const auto f = stringAt(in, "font");
            // Text of spaces alone is refused, yet accepted text keeps its outer spaces; the
            // font's name may be empty.
            if (!t || !f || t->trimmed().isEmpty()) return std::nullopt;
            s.text = *t;
            s.font = *f;
            break;
        }
        case Kind::picture: {
            // Any string passes here; SignStore checks the name against its folder when it opens
            // or deletes the picture.
            const auto p = stringAt(in, "picture");
            if (!p) return std::nullopt;
            s.picture = *p;
            break;
        }
    }
    return s;
}

json SignedCopy::toJson() const {
    return {{"id", utf8(Uuid::text(id))},
            {"source", utf8(source)},
            {"copy", utf8(copy)},
            {"at", utf8(Iso8601::format(at))},
            {"signature", utf8(Uuid::text(signature))},
            {"page", page},
            {"sha256", utf8(sha256)}};
}

std::optional<SignedCopy> SignedCopy::fromJson(const json& in) {
    if (!in.is_object()) return std::nullopt;
    const auto id = stringAt(in, "id");
    const auto source = stringAt(in, "source");
    const auto copy = stringAt(in, "copy");
    const auto at = stringAt(in, "at");
    const auto signature = stringAt(in, "signature");
    const auto sha = stringAt(in, "sha256");
    const auto page = in.find("page");
    // The page must be written as a whole number: 2 passes, 2.0 and "2" do not.
    if (!id || !source || !copy || !at || !signature || !sha || page == in.end() || !page->is_number_integer())
        return std::nullopt;
    const auto uuid = Uuid::parse(*id);
    const auto sig = Uuid::parse(*signature);
    const auto when = Iso8601::parse(*at);
    if (!uuid || !sig || !when) return std::nullopt;
    // The fields are filled by position, so swapping two of the same type in SignedCopy, such as
    // source and copy, would mix them up without an error. The hash is lowered because
    // SignStore::find looks for it in lower case.
    return SignedCopy{*uuid, *source, *copy, *when, *sig, page->get<int>(), sha->toLower()};
}
