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
#include "meetings/NotesRecords.h"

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

// The notes of a merged transcript: the transcript cut into chunks (6000 characters when only the
// on-device model may answer, 18000 with a local engine), a notes call per chunk, several chunks' notes
// combined, and the action items checked. None when no model may answer, there are no segments or every
// chunk's call failed. Blocks: call it off the event loop.
std::optional<NotesDraft> write(const QList<Segment>& segments, const std::optional<QString>& them, bool imported);
// The action items the check confirms as tasks, in their order and wording; all of them when the check
// could not be made.
QStringList realActions(const QStringList& actions, const QString& transcript);
// The instructions of the notes calls, and the action check's prompt.
QString notesInstructions(const std::optional<QString>& them, bool imported);
QString actionPrompt(const QStringList& actions, const QString& transcript);
// The first of each item ignoring letter case, at most `limit` of them.
QStringList dedupe(const QStringList& items, int limit);

using NotesWriter = std::function<std::optional<NotesDraft>(const QList<Segment>& segments,
                                                            const std::optional<QString>& them, bool imported)>;
// Who writes the notes once the transcript is stored: write() unless a test installs another.
void setNotesWriter(NotesWriter writer);

// The whole run for a stored meeting: both tracks transcribed ("You" first), merged, the transcript
// stored with "writing notes" (or "failed" when nothing was heard), then the notes and "done"; when no
// notes could be written the meeting keeps its transcript and earlier notes with "no notes", which a
// retry can take up again. A meeting whose tracks are both gone keeps the transcript it has. Every
// outcome goes to the store. Blocks: runs on a worker thread.
void process(MeetingStore& store, const QUuid& id);

}  // namespace MeetingNotes
