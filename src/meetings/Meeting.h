#pragma once
// One recorded or imported meeting: its title, when it ran, where it is in processing, its transcript,
// the notes written from it and the file names of its audio tracks; and one line of its transcript.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

struct Segment {
    QUuid id;
    QString speaker;   // "You" for the microphone track, "Them" for the other side
    double start = 0;  // seconds from the start of the recording
    QString text;

    bool operator==(const Segment&) const = default;
};

struct Meeting {
    QUuid id;
    QString title;
    QDateTime start;
    double seconds = 0;  // length of the recording; 0 while recording
    QString app;         // the call's application, or "Imported recording"
    // "recording", "transcribing", "writing notes", "done", "failed" (nothing heard), "no notes" (a
    // transcript, but no notes could be written), "interrupted"
    QString status;
    QList<Segment> segments;
    QString summary;
    QStringList keyPoints;
    QStringList decisions;
    QStringList actions;
    std::optional<QString> meFile;    // microphone track: a file name inside the meetings folder
    std::optional<QString> themFile;  // system-audio track (or the imported copy) inside the meetings folder
    std::optional<QString> them;      // who else was on the call, as free text
    std::optional<bool> imported;

    // Nothing more happens to it by itself: loading keeps these statuses, and the audio sweep may take its tracks.
    bool finished() const {
        return status == QLatin1String("done") || status == QLatin1String("failed") ||
               status == QLatin1String("no notes");
    }
    QDateTime end() const { return start.addMSecs(qint64(seconds * 1000.0)); }
    // The name to show for a speaker label: the people in `them` for "Them" when known, else the label.
    QString who(const QString& speaker) const;
    bool operator==(const Meeting&) const = default;
};

namespace MeetingFile {
// The list as meetings.json holds it: one compact JSON array in list order, absent values left out.
QByteArray encode(const QList<Meeting>& meetings);
// The whole list, or none when any meeting breaks the format (a missing or mistyped key that is always
// written, a date in another form, a wrongly typed optional value).
std::optional<QList<Meeting>> decode(const QByteArray& bytes);
}  // namespace MeetingFile

namespace MeetingNames {
// `text` with every kind of white space trimmed at both ends and each inner run made one blank, so a
// name taken from outside can never break a transcript line.
QString oneLine(const QString& text);
}  // namespace MeetingNames
