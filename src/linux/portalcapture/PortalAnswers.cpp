/*
 * Turns the loosely typed answers of the desktop portal into checked values or a sentence for the
 * user. Each reader looks at the response code first, then takes its keys from the results through
 * plain(), which strips the D-Bus wrappers, and tests the type before using a value. A missing key
 * gives an invalid QVariant, which fails those type tests like a value of the wrong type, so it
 * needs no case of its own. No state is kept between calls.
 */
#include "linux/portalcapture/PortalAnswers.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QDir>
#include <QUrl>

namespace PortalAnswers {

namespace {

constexpr int deepest = 32;  // deeper than any portal answer: not followed

QVariant plainAt(const QVariant& value, int depth);

// The value at `arg`'s place, and for an array, a structure or a dictionary every value in it.
QVariant readAt(const QDBusArgument& arg, int depth) {
    // The argument is a read cursor: each asVariant() moves it on, and every begin call needs its
    // matching end before the next value can be read.
    switch (arg.currentType()) {
        case QDBusArgument::StructureType: {
            QVariantList out;
            arg.beginStructure();
            while (!arg.atEnd()) out.append(plainAt(arg.asVariant(), depth + 1));
            arg.endStructure();
            return out;
        }
        case QDBusArgument::ArrayType: {
            QVariantList out;
            arg.beginArray();
            while (!arg.atEnd()) out.append(plainAt(arg.asVariant(), depth + 1));
            arg.endArray();
            return out;
        }
        case QDBusArgument::MapType: {
            QVariantMap out;
            arg.beginMap();
            while (!arg.atEnd()) {
                arg.beginMapEntry();
                // The key has to be read before the value, in the order they lie in the entry.
                // Keys become text, so a key of 5 is found under "5", and of two equal keys the
                // later one stays.
                const QVariant key = plainAt(arg.asVariant(), depth + 1);
                const QVariant value = plainAt(arg.asVariant(), depth + 1);
                arg.endMapEntry();
                out.insert(key.toString(), value);
            }
            arg.endMap();
            return out;
        }
        case QDBusArgument::BasicType:
        case QDBusArgument::VariantType:
            return plainAt(arg.asVariant(), depth + 1);
        default:
            // An invalid value, which isText, whole and pair all refuse.
            return {};
    }
}

// Works in turn with readAt: that one walks a marshalled argument and hands each value back here.
// The depth grows on the way down and is checked only here, so a value at depth 32 is still read
// and one at 33 becomes invalid.
QVariant plainAt(const QVariant& value, int depth) {
    if (depth > deepest) return {};
    const int type = value.typeId();
    if (type == qMetaTypeId<QDBusArgument>()) return readAt(value.value<QDBusArgument>(), depth);
    if (type == qMetaTypeId<QDBusVariant>()) return plainAt(value.value<QDBusVariant>().variant(), depth + 1);
    if (type == qMetaTypeId<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
    if (type == qMetaTypeId<QDBusSignature>()) return value.value<QDBusSignature>().signature();
    // A list Qt has already unpacked can still hold wrapped values, so each one is gone through
    // again; the same goes for maps.
    if (type == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant& v : value.toList()) out.append(plainAt(v, depth + 1));
        return out;
    }
    if (type == QMetaType::QVariantMap) {
        QVariantMap out;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) out.insert(it.key(), plainAt(it.value(), depth + 1));
        return out;
    }
    return value;
}

bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

// A whole number of any D-Bus integer type; none for anything else.
std::optional<qint64> whole(const QVariant& v) {
    // Bool, double and text are left out on purpose, since toLongLong() would convert them without
    // complaint.
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
            return v.toLongLong();
        default:
            return std::nullopt;
    }
}

// A pair of whole numbers, (ii) as the portal sends a size or a position.
std::optional<QPoint> pair(const QVariant& v) {
    if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
    const QVariantList list = v.toList();
    if (list.size() != 2) return std::nullopt;
    const auto a = whole(list[0]), b = whole(list[1]);
    // The limit keeps the casts to int exact and leaves room for later arithmetic: (1920, 1080)
    // passes, (2000000, 0) gives none.
    if (!a || !b || *a < -1'000'000 || *a > 1'000'000 || *b < -1'000'000 || *b > 1'000'000) return std::nullopt;
    return QPoint(int(*a), int(*b));
}

}  // namespace

QVariant plain(const QVariant& value) { return plainAt(value, 0); }

QString refused(uint code, const QString& what) {
    // Code 1 is a refusal; any other code is told as a failure. `what` follows "the", so it is a
    // noun without an article.
    if (code == 1) return QStringLiteral("The desktop turned down the ") + what + QStringLiteral(".");
    return QStringLiteral("The desktop's portal could not make the ") + what + QStringLiteral(".");
}

Picture screenshot(uint code, const QVariantMap& results) {
    if (code != 0) return {{}, refused(code, QStringLiteral("screenshot"))};
    const QVariant uri = plain(results.value(QStringLiteral("uri")));
    const QString none = QStringLiteral("The desktop took the screenshot but named no picture file.");
    if (!isText(uri)) return {{}, none};
    const QUrl url(uri.toString());
    // Only a file on this computer: no other scheme, no host, an absolute path.
    if (!url.isValid() || url.scheme() != QLatin1String("file") || !(url.host().isEmpty() || url.host() == QLatin1String("localhost")))
        return {{}, none};
    // toLocalFile() undoes percent encoding, so "a%20b.png" becomes "a b.png" and a %00 would
    // become a NUL. The path is therefore checked after decoding: a NUL would cut it short in
    // system calls.
    const QString path = url.toLocalFile();
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0))) return {{}, none};
    return {QDir::cleanPath(path), {}};
}

QString session(uint code, const QVariantMap& results, QString& error) {
    if (code != 0) {
        error = refused(code, QStringLiteral("screen-sharing session"));
        return {};
    }
    const QVariant handle = plain(results.value(QStringLiteral("session_handle")));
    // The handle is used as a D-Bus object path afterwards, and those begin with a slash.
    if (!isText(handle) || !handle.toString().startsWith(u'/')) {
        error = QStringLiteral("The desktop opened no screen-sharing session.");
        return {};
    }
    return handle.toString();
}

Started started(uint code, const QVariantMap& results) {
    Started out;
    // Told apart from the other codes because here the user closed the choice, which deserves its
    // own sentence.
    if (code == 1) {
        out.error = QStringLiteral("No screen was chosen to share, so nothing is recorded.");
        return out;
    }
    if (code != 0) {
        out.error = refused(code, QStringLiteral("screen recording"));
        return out;
    }
    const QVariant token = plain(results.value(QStringLiteral("restore_token")));
    // An overlong token is dropped without an error: the recording can go ahead, only without a
    // token to keep.
    if (isText(token) && token.toString().size() <= 4096) out.restoreToken = token.toString();
    const QVariant streams = plain(results.value(QStringLiteral("streams")));
    if (streams.typeId() == QMetaType::QVariantList)
        for (const QVariant& entry : streams.toList()) {
            // An entry is a list of node id and properties. A malformed one is skipped, so a good
            // stream beside it can still be used.
            if (entry.typeId() != QMetaType::QVariantList) continue;
            const QVariantList parts = entry.toList();
            if (parts.isEmpty()) continue;
            const auto node = whole(parts[0]);
            // Node ids are 32 bits wide and 0 is refused, so 1 to 4294967295 pass and the cast
            // below loses nothing.
            if (!node || *node <= 0 || *node > 0xffffffffLL) continue;
            Stream s;
            s.node = quint32(*node);
            if (parts.size() > 1 && parts[1].typeId() == QMetaType::QVariantMap) {
                const QVariantMap props = parts[1].toMap();
                if (const auto size = pair(props.value(QStringLiteral("size"))); size && size->x() > 0 && size->y() > 0)
                    s.size = QSize(size->x(), size->y());
                // Unlike the size, a position may be zero or negative, as for a display left of
                // the origin.
                s.position = pair(props.value(QStringLiteral("position")));
            }
            out.streams.append(s);
        }
    // Keeps the rule callers build on: an empty error means there is at least one stream.
    if (out.streams.isEmpty()) out.error = QStringLiteral("The desktop shared no screen to record.");
    return out;
}

}  // namespace PortalAnswers
