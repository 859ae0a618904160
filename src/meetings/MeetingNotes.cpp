/*
 * Takes a stored meeting from its audio tracks to a transcript and then to notes. process drives
 * the run: transcribeSegments hears each track, merge makes one dialogue of the two, and the notes
 * writer works from that dialogue. Each stage reports through the store's status, and the
 * transcript is saved before the notes are begun, so failing to get notes does not lose it.
 * transcriptText and chunkLines shape the dialogue into text of limited size. The installed notes
 * writer is the only state kept here between calls, guarded by a mutex.
 */
#include "meetings/MeetingNotes.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "core/Log.h"
#include "core/Uuid.h"
#include "core/WordStore.h"
#include "text/Characters.h"
#include "text/Graphemes.h"
#include "input/PhraseRecognizer.h"
#include "meetings/MeetingStore.h"
#include "platform/SpeechRecognizer.h"

namespace {

constexpr double echoWindow = 4.0;   // seconds: a "You" line this close to a "Them" line may be its echo
constexpr double echoShare = 0.6;    // more than this share of the "You" line's words heard there drops it
constexpr double joinWithin = 45.0;  // seconds from a joined line's first part to the next part

std::mutex writerMutex;
MeetingNotes::NotesWriter notesWriter;

}  // namespace

namespace MeetingNotes {

QList<Segment> transcribeSegments(const QString& path, const QString& speaker) {
    if (!QFileInfo(path).isFile()) return {};
    SpeechService& service = SpeechService::shared();
    QString error;
    std::unique_ptr<AudioFileSource> source = service.openAudioFile(path, error);
    if (!source) return {};
    // A file that is not audio, or audio with no frames, gives nothing and says nothing.
    std::vector<float> samples;
    // The first block is read before a recogniser is made, so a file with nothing to hear never
    // needs one.
    AudioFileSource::Read read = source->read(samples, error);
    if (read != AudioFileSource::Read::Data) return {};

    std::unique_ptr<SpeechRecognizer> recognizer = service.makeRecognizer(error);
    if (!recognizer) {
        slog(QStringLiteral("meeting analyze ") + speaker + QStringLiteral(": ") + error);
        return {};
    }
    const WordStore& words = WordStore::shared();
    const QStringList vocabulary = words.vocabulary();
    if (!vocabulary.isEmpty()) {
        QString ignored;  // the user's words only help: recognition goes on without them
        recognizer->setWords(vocabulary, ignored);
    }

    QList<Segment> lines;
    double onset = 0;       // where the phrase being heard began, in seconds
    bool speaking = false;  // a phrase has begun and not been delivered yet
    // Samples handed over before the current piece; divided by the sample rate it gives the time
    // in seconds.
    std::size_t position = 0;
    PhraseRecognizer phrases(*recognizer, false, [&](const SpeechResult& result) {
        // Cleared even when the phrase turns out to hold no text; otherwise the next phrase would
        // keep this one's start time.
        speaking = false;
        const QString text = result.text.trimmed();
        if (text.isEmpty()) return;
        lines << Segment{Uuid::make(), speaker, onset, words.applyFixes(text)};
    });
    // Fed a piece at a time so the start of each phrase is known to the piece.
    const auto feed = [&](const std::vector<float>& block) {
        for (std::size_t at = 0; at < block.size(); at += PhraseRecognizer::pieceSize) {
            const std::size_t n = std::min(PhraseRecognizer::pieceSize, block.size() - at);
            if (!phrases.push(block.data() + at, n, error)) return false;
            if (!speaking && recognizer->inSpeech()) {
                speaking = true;
                // position is still the start of the piece just pushed, so the onset is exact to
                // one piece. Moving the addition below ahead of this would date each phrase a
                // piece late.
                onset = double(position) / SpeechRecognizer::sampleRate;
            }
            position += n;
        }
        return true;
    };
    // The block read before the recogniser was made is fed first, and only then is the next one
    // read.
    while (read == AudioFileSource::Read::Data) {
        if (!feed(samples)) {
            slog(QStringLiteral("meeting transcribe ") + speaker + QStringLiteral(": ") + error);
            return lines;
        }
        read = source->read(samples, error);
    }
    // A failed read does not return: the phrases are still finished, and the lines heard before
    // the failure are kept.
    if (read == AudioFileSource::Read::Failed) {
        slog(QStringLiteral("meeting analyze ") + speaker + QStringLiteral(": ") + error);
    }
    if (!phrases.finish(error)) slog(QStringLiteral("meeting transcribe ") + speaker + QStringLiteral(": ") + error);
    return lines;
}

// Any character that is neither a letter nor a digit ends a word, so "It's 10 o'clock, Anna" gives
// only "clock" and "anna"; the other pieces are shorter than three characters.
QSet<QString> bag(const QString& text) {
    QSet<QString> words;
    const Graphemes::Chars chars = Graphemes::split(text.toLower());
    Graphemes::Chars word;
    const auto cut = [&] {
        if (word.size() > 2) words.insert(Graphemes::text(word));
        word.clear();
    };
    for (const Graphemes::Char c : chars) {
        if (Graphemes::isLetter(c) || Graphemes::isNumber(c))
            word.push_back(c);
        else
            cut();
    }
    // The last word has no separator after it to end it.
    cut();
    return words;
}

QList<Segment> merge(const QList<Segment>& me, const QList<Segment>& them) {
    // The microphone also hears the other side through the speakers: such a line is theirs, not ours.
    QList<Segment> sorted;
    sorted.reserve(me.size() + them.size());
    for (const Segment& mine : me) {
        const QSet<QString> a = bag(mine.text);
        bool echo = false;
        // A line with fewer than two such words is never taken for an echo: both sides may well
        // say "yes" at the same moment.
        if (a.size() >= 2) {
            for (const Segment& theirs : them) {
                if (!(std::fabs(theirs.start - mine.start) < echoWindow)) continue;
                const QSet<QString> b = bag(theirs.text);
                const auto shared = std::count_if(a.begin(), a.end(), [&](const QString& w) { return b.contains(w); });
                // The share is of the user's words and must come from a single line of the other
                // side. Of five words, three shared make 0.6, which is not above the limit, so the
                // line stays; four make 0.8 and it is dropped.
                if (double(shared) / double(a.size()) > echoShare) {
                    echo = true;
                    break;
                }
            }
        }
        if (!echo) sorted << mine;
    }
    sorted << them;
    // Stable, so lines that start at the same moment keep the order they were added in: the user's
    // before the other side's.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Segment& x, const Segment& y) { return x.start < y.start; });

    QList<Segment> joined;
    for (const Segment& line : std::as_const(sorted)) {
        // The joined line keeps its first part's start, and the distance is measured from there,
        // not from the latest part. With one speaker's lines at 0, 30 and 50 seconds, the second
        // joins the first, and the third begins a new line because 50 is past the limit.
        if (!joined.isEmpty() && joined.last().speaker == line.speaker &&
            line.start - joined.last().start < joinWithin) {
            joined.last().text += QLatin1Char(' ') + line.text;
            continue;
        }
        joined << line;
    }
    return joined;
}

QString transcriptText(const QList<Segment>& segments, const std::optional<QString>& them) {
    const QString name = them ? MeetingNames::oneLine(*them) : QString();
    QStringList lines;
    lines.reserve(segments.size());
    for (const Segment& s : segments) {
        // Only the other side's label is replaced, and an empty name leaves "Them" in place.
        const QString label = s.speaker == QLatin1String("Them") && !name.isEmpty() ? name : s.speaker;
        lines << label + QStringLiteral(": ") + s.text;
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList chunkLines(const QString& text, int max) {
    QStringList chunks;
    QString current;
    int length = 0;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int size = Characters::count(line);
        // length counts the line breaks already added but not the one this line will bring, so a
        // chunk can end one character over. With max 9, two lines of 4 give 5 + 4 = 9, which fits,
        // and the chunk is 10 long. The test for an empty chunk lets an overlong line through
        // whole.
        if (!current.isEmpty() && length + size > max) {
            chunks << current;
            current.clear();
            length = 0;
        }
        current += line + QLatin1Char('\n');
        length += size + 1;
    }
    if (!current.isEmpty()) chunks << current;
    return chunks;
}

void setNotesWriter(NotesWriter writer) {
    std::lock_guard hold(writerMutex);
    notesWriter = std::move(writer);
}

void process(MeetingStore& store, const QUuid& id) {
    // A copy from before the run: the file names, the other side's names and the imported mark
    // used below all come from it, not from later changes in the store.
    const std::optional<Meeting> meeting = store.get(id);
    if (!meeting) return;
    store.update(id, [](Meeting& m) { m.status = QStringLiteral("transcribing"); });

    const auto pathOf = [&](const std::optional<QString>& file) -> std::optional<QString> {
        return file ? store.trackPath(*meeting, *file) : std::nullopt;
    };
    const std::optional<QString> mePath = pathOf(meeting->meFile);
    const std::optional<QString> themPath = pathOf(meeting->themFile);
    const auto there = [](const std::optional<QString>& path) { return path && QFileInfo(*path).isFile(); };

    QList<Segment> merged;
    // Only a meeting that already has a transcript takes this way. Without one, missing tracks
    // give no lines and the meeting ends as "failed".
    if (!there(mePath) && !there(themPath) && !meeting->segments.isEmpty()) {
        // The audio was swept or removed: hearing nothing now must not wipe the transcript it gave.
        merged = meeting->segments;
        slog(QStringLiteral("meeting %1: no audio left, keeping its transcript of %2 lines")
                 .arg(Uuid::text(id))
                 .arg(merged.size()));
    } else {
        const QList<Segment> me = mePath ? transcribeSegments(*mePath, QStringLiteral("You")) : QList<Segment>();
        const QList<Segment> them = themPath ? transcribeSegments(*themPath, QStringLiteral("Them")) : QList<Segment>();
        merged = merge(me, them);
        slog(QStringLiteral("meeting %1: you %2 lines, them %3 lines -> %4")
                 .arg(Uuid::text(id))
                 .arg(me.size())
                 .arg(them.size())
                 .arg(merged.size()));
    }
    store.update(id, [merged](Meeting& m) {
        m.segments = merged;
        m.status = merged.isEmpty() ? QStringLiteral("failed") : QStringLiteral("writing notes");
    });
    // The status is already "failed" here, and no notes are asked for.
    if (merged.isEmpty()) return;

    NotesWriter writer;
    {
        // Copied under the lock and called outside it, so a long notes call does not hold up
        // setNotesWriter.
        std::lock_guard hold(writerMutex);
        writer = notesWriter;
    }
    const bool imported = meeting->imported.value_or(false);
    const std::optional<NotesDraft> notes =
        writer ? writer(merged, meeting->them, imported) : write(merged, meeting->them, imported);
    store.update(id, [notes, imported](Meeting& m) {
        // Without notes the meeting is not passed off as done: it keeps its transcript and earlier notes.
        if (!notes) {
            m.status = QStringLiteral("no notes");
            return;
        }
        m.status = QStringLiteral("done");
        // A recorded meeting's title is replaced only while it is empty or starts with "Meeting ",
        // so "Budget review" stays. An imported meeting takes the title from the notes whatever it
        // had.
        if (m.title.startsWith(QLatin1String("Meeting ")) || m.title.isEmpty() || imported) m.title = notes->title;
        m.summary = notes->summary;
        m.keyPoints = notes->keyPoints;
        m.decisions = notes->decisions;
        m.actions = notes->actions;
    });
}

}  // namespace MeetingNotes
