#pragma once
// One archived piece of work (a dictation, a proofread, a crux, a translation, a spoken command) and
// its form in captures.json.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

struct Capture {
    QUuid id;
    QDateTime at;
    QString app;
    QString raw;
    QString text;
    QString mode;
    std::optional<QString> typed;
    std::optional<QString> translation;
    std::optional<QString> translationLang;
    std::optional<QString> audio;  // a file name inside the audio folder, never a path
    std::optional<double> seconds;
    std::optional<QStringList> unsure;
    std::optional<QMap<QString, QString>> unsureHints;

    bool operator==(const Capture&) const = default;
};

namespace CaptureFile {
// The archive as captures.json holds it: one compact JSON array, in list order, absent values left out.
QByteArray encode(const QList<Capture>& captures);
// The whole list, or none when any object breaks the format (a missing or mistyped required key, a
// date in another form, a wrongly typed optional value).
std::optional<QList<Capture>> decode(const QByteArray& bytes);
}  // namespace CaptureFile
