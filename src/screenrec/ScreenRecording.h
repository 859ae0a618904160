#pragma once
// A screen recording and the steps of its guide, kept in recordings.json; and the recordings folder, in
// which every recording has a folder of its own.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

struct GuideStep {
    QUuid id;
    double at = 0;  // seconds into the movie
    QString title;
    QString text;                  // the narration; may be empty
    std::optional<QString> image;  // the step's picture, a file name in the recording's folder

    bool operator==(const GuideStep&) const = default;
};

struct ScreenRecording {
    QUuid id;
    QString title;  // may be empty
    QDateTime start;
    double seconds = 0;
    QString folder;  // the recording's folder name inside the recordings folder
    QString video = QStringLiteral("screen.mov");
    std::optional<QString> narration;
    QString source;
    QString status;
    QList<GuideStep> steps;
    QString transcript;

    bool operator==(const ScreenRecording&) const = default;

    // A length as "m:ss", or "h:mm:ss" from an hour on (whole seconds, rounded down).
    static QString time(double seconds);
    // A moment in the user's locale's abbreviated date and short time ("27 Dec 2026, 20:05" in Britain).
    static QString dateText(const QDateTime& when);
    // The titles the recorder gives, which a guide's own title may replace.
    bool hasDefaultTitle() const;
};

namespace RecordingStatus {
inline const QString recording = QStringLiteral("recording");
inline const QString making = QStringLiteral("making the guide");
inline const QString done = QStringLiteral("done");
inline const QString failed = QStringLiteral("failed");
inline const QString interrupted = QStringLiteral("interrupted");
}  // namespace RecordingStatus

namespace RecordingFile {
// The index as written: a pretty-printed array, keys in the record's order.
QByteArray encode(const QList<ScreenRecording>& items);
struct Decoded {
    QList<ScreenRecording> items;
    int refused = 0;  // records that lacked a key, had a wrong type or a bad date
};
// None when the file is not a JSON array at all.
std::optional<Decoded> decode(const QByteArray& bytes);
}  // namespace RecordingFile
