#pragma once
// A finished recording becomes a step-by-step guide: its narration is transcribed and cut into steps,
// the local model titles them, and each step gets a picture of the screen at its moment. The guide also
// leaves as plain text, a self-contained web page, Markdown and an export folder, and the movie can be
// trimmed with its steps following the cut.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

#include "meetings/Meeting.h"
#include "screenrec/ScreenRecording.h"

namespace TrainingGuide {

// Makes (or remakes) the guide of a recording. Called on the event loop's thread: the record is read
// there, the work runs on the thread pool, and the result reaches the store.
void make(const QUuid& id);
// The same work for a record already read, on the calling thread (blocking).
void makeNow(const ScreenRecording& recording);

// Writes the movie's first audio track (the microphone) to `out` as an .m4a.
void extractVoice(const QString& movie, const QString& out);

// Cuts transcript lines into steps; without lines, evenly spaced numbered steps over `duration`.
QList<GuideStep> chunk(const QList<Segment>& lines, double duration);
// The first words of a step's text, as a short title.
QString fallbackTitle(const QString& text);

struct Titles {
    QString title;      // the whole guide's, possibly empty
    QStringList steps;  // one per step text, each possibly empty
};
// The model's titles for the steps' texts; none when it gives no reply.
std::optional<Titles> titles(const QStringList& texts);
// What a reply says for `count` steps.
Titles readTitles(const QString& reply, int count);
// The request sent for these texts.
QString titlesMessage(const QStringList& texts);
extern const QString titlesSystem;

// The text forms.
QString plain(const ScreenRecording& recording);
QString html(const ScreenRecording& recording, const std::optional<QString>& video);
QString markdown(const ScreenRecording& recording, const QString& images);

// Writes the export folder at `folder` (whatever is there goes to the trash first). False with
// `error` when the folder or a document cannot be written; a picture or the movie that will not copy
// is left out.
bool exportTo(const ScreenRecording& recording, const QString& folder, QString& error);

// Cuts the movie to [start, end] seconds without re-encoding and updates the record. Blocking; the
// record is read on the event loop's thread by the caller and handed in.
void trim(const ScreenRecording& recording, double start, double end);

}  // namespace TrainingGuide
