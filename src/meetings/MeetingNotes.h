#pragma once
// From a meeting's two audio tracks to its transcript: each track heard phrase by phrase, the two merged
// into one dialogue in time order, rendered as labelled lines for the language model and cut into
// chunks of bounded size; and the pipeline that runs it all for a stored meeting.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

#include "meetings/Meeting.h"

class MeetingStore;

namespace MeetingNotes {

// The lines heard in one audio file, each labelled `speaker`, in time order, with the learned spellings
// applied. Never fails: a missing, unreadable or empty file gives no lines and no log line; a recogniser
// failure logs one line and gives the lines heard until then. Blocks while it decodes: call it off the
// event loop.
QList<Segment> transcribeSegments(const QString& path, const QString& speaker);

// One transcript from the microphone's lines and the other side's: the user's lines that repeat what the
// other side said at about the same moment dropped, the rest in time order, and each speaker's run of
// lines within 45 s of its first joined into one.
QList<Segment> merge(const QList<Segment>& me, const QList<Segment>& them);

// The transcript as one text, a "label: text" line per segment; "Them" lines carry the other side's
// names when `them` has any.
QString transcriptText(const QList<Segment>& segments, const std::optional<QString>& them);

// The text cut at line ends into chunks of about `max` characters at most; every chunk ends with "\n",
// and a line longer than `max` is a chunk of its own.
QStringList chunkLines(const QString& text, int max);

// The distinct lower-cased words of at least three characters (the echo test's measure).
QSet<QString> bag(const QString& text);

// The notes written from a merged transcript, or none when they could not be written.
struct NotesDraft {
    QString title;
    QString summary;
    QStringList keyPoints;
    QStringList decisions;
    QStringList actions;
};
using NotesWriter = std::function<std::optional<NotesDraft>(const QList<Segment>& segments,
                                                            const std::optional<QString>& them, bool imported)>;
// Who writes the notes once the transcript is stored; none means no notes are written.
void setNotesWriter(NotesWriter writer);

// The whole run for a stored meeting: both tracks transcribed ("You" first), merged, the transcript
// stored with "writing notes" (or "failed" when nothing was heard), then the notes and "done". Every
// outcome goes to the store. Blocks: runs on a worker thread.
void process(MeetingStore& store, const QUuid& id);

}  // namespace MeetingNotes
