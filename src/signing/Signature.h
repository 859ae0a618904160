#pragma once
// One saved signature or set of initials: strokes drawn with the pointer, a name typed in a script face,
// or a picture of a pen signature (a file in the signatures folder).
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <nlohmann/json_fwd.hpp>
#include <optional>

struct Signature {
    enum class Kind { drawn, typed, picture };
    // What it stands for on a page; files written before initials were kept hold only signatures.
    enum class Role { signature, initials };

    QUuid id;
    Kind kind = Kind::drawn;
    Role role = Role::signature;
    QDateTime created;
    QList<QList<QPointF>> strokes;  // drawn: points on the pad, top-left origin
    QSizeF pad;                     // drawn: the pad's size the points refer to
    QString text;                   // typed
    QString font;                   // typed: the face's family
    QString picture;                // picture: a plain file name in the signatures folder

    bool operator==(const Signature&) const = default;

    nlohmann::json toJson() const;
    // None when a field is missing or of the wrong type, or a drawn one has no strokes.
    static std::optional<Signature> fromJson(const nlohmann::json& json);
    // Whether `json` is an entry whose role this version does not know (a later version's): kept, not used.
    static bool fromLaterVersion(const nlohmann::json& json);
    static QString kindName(Kind kind);
    static QString roleName(Role role);
};

// One signed copy in the signing log.
struct SignedCopy {
    QUuid id;
    QString source;  // the original's file name
    QString copy;    // the signed copy's path
    QDateTime at;
    QUuid signature;  // the first signature or initials stamped; null when only a name or date was
    int page = 0;     // the first stamped page, counted from 1
    QString sha256;   // of the copy as written, lower-case hexadecimal

    bool operator==(const SignedCopy&) const = default;

    nlohmann::json toJson() const;
    static std::optional<SignedCopy> fromJson(const nlohmann::json& json);
};
