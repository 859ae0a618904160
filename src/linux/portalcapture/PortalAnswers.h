#pragma once
// Reading the desktop portal's answers to a screenshot and a screen-sharing session. An answer is a
// response code and a map of results whose values may be missing or of any type; every reader here
// takes what it finds without trusting it, and says in the user's words what went wrong.
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace PortalAnswers {

// A D-Bus value as plain Qt values: structures and arrays become lists, dictionaries maps, object paths
// and signatures text; anything else is as it came.
QVariant plain(const QVariant& value);

// The picture a Screenshot answer names: the local file, or the sentence saying why there is none.
struct Picture {
    QString path;
    QString error;
};
Picture screenshot(uint code, const QVariantMap& results);

// The session handle a CreateSession answer gives (text or object path); empty with `error` set when
// there is none.
QString session(uint code, const QVariantMap& results, QString& error);

// One stream of a ScreenCast Start answer.
struct Stream {
    quint32 node = 0;
    QSize size;                     // empty when not given
    std::optional<QPoint> position;  // in the desktop's coordinates, when given
};
struct Started {
    QList<Stream> streams;
    QString restoreToken;  // empty when the desktop gave none
    QString error;         // empty when a stream can be recorded
};
Started started(uint code, const QVariantMap& results);

// The sentence for a request's response code other than 0 (1: the user or the desktop said no).
QString refused(uint code, const QString& what);

}  // namespace PortalAnswers
