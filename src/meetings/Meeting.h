#pragma once
// One recorded meeting: when it ran, how far its processing got, and its two audio tracks.
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

struct Meeting {
    QUuid id;
    QDateTime start;
    double seconds = 0;               // length of the recording
    QString status;                   // "done" and "failed" are the finished states
    std::optional<QString> meFile;    // microphone track: a file name inside the meetings folder
    std::optional<QString> themFile;  // system-audio track: a file name inside the meetings folder

    bool finished() const { return status == QLatin1String("done") || status == QLatin1String("failed"); }
    QDateTime end() const { return start.addMSecs(qint64(seconds * 1000.0)); }
    bool operator==(const Meeting&) const = default;
};
