#pragma once
// A screen recording and the steps of its guide, as far as printing reads them; and the recordings
// folder, in which every recording has a folder of its own.
#include <QList>
#include <QString>
#include <optional>

struct GuideStep {
    QString title;
    QString text;                  // the narration; may be empty
    std::optional<QString> image;  // the step's picture, a file name in the recording's folder
};

struct ScreenRecording {
    QString title;  // may be empty
    double seconds = 0;
    QString folder;  // the recording's folder name inside the recordings folder
    QList<GuideStep> steps;

    // A length as "m:ss", or "h:mm:ss" from an hour on (whole seconds, rounded down).
    static QString time(double seconds);
};

namespace RecordingStore {
// "Recordings" in the data folder.
QString dir();
}  // namespace RecordingStore
