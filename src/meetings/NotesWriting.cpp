// Writing a meeting's notes with the language model: the transcript in chunks, the chunks' notes
// combined, and the action items checked against the transcript.
#include <QHash>
#include <QSet>
#include <cstdio>

#include "cleanup/ModelGate.h"
#include "cleanup/OutputRecords.h"
#include "core/Log.h"
#include "text/Graphemes.h"
#include "meetings/MeetingNotes.h"
#include "model/Cleaner.h"

namespace {

// These sizes bound the transcript text given to one notes call, so the smaller one means more
// calls and more parts to combine for the same meeting.
constexpr int smallChunk = 6000;   // characters per notes call when only the on-device model may answer
constexpr int largeChunk = 18000;  // ... when a local engine is known
constexpr int notesTokens = 900;
constexpr int checkContext = 6000;  // characters of transcript the action check sees, from the end
// Caps for the combined notes of several chunks, applied by dedupe() after merging. They are
// higher than the 8, 6 and 8 that a single call may return.
constexpr int mostKeyPoints = 10;
constexpr int mostDecisions = 8;
constexpr int mostActions = 10;

const char* const kNotesBase =
    "You write meeting notes from a transcript. \"You\" is the person taking notes; \"Them\" is everyone else on the "
    "call.\n"
    "Only use what is in the transcript. Never invent names, dates, numbers, decisions or tasks. If something is "
    "unclear, leave it out.\n"
    "The transcript came from speech recognition, so some words may be misheard; use the meaning, not odd words. "
    "Australian spelling.";
const char* const kSingleRecording =
    "\nThis is a single recording, so every line is labelled the same; work out who said what from the words.";
const char* const kCombineRules = "You shorten meeting summaries. Keep only what is written; add nothing.";
const char* const kCheckRules =
    "You check meeting action items. An action item is a task a specific person agreed, offered or was asked to do "
    "after the meeting.\n"
    "NOT action items: facts, someone's availability, statements about what already happened, decisions, or things "
    "that will happen with nobody named to do them.\n"
    "Give one verdict per numbered line, in order. Use only words from the line and the transcript.";

// The list as the debugging lines print it: ["a", "b \"c\""].
QString listForm(const QStringList& items) {
    QStringList quoted;
    for (QString item : items) {
        // Backslashes go first: done after the quotes, this step would double the backslash that
        // had just been put before each quote. The loop variable is a copy, so the caller's list
        // stays as it was.
        item.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('"'), QLatin1String("\\\""))
            .replace(QLatin1Char('\n'), QLatin1String("\\n"))
            .replace(QLatin1Char('\r'), QLatin1String("\\r"))
            .replace(QLatin1Char('\t'), QLatin1String("\\t"));
        quoted << QLatin1Char('"') + item + QLatin1Char('"');
    }
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void debugPrint(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    // Flushed per line, so the output shows up at once even when stdout is a pipe or a file.
    std::fflush(stdout);
}

QString lastCharacters(const QString& text, int count) {
    // Counting and cutting by grapheme keeps a base letter together with its combining marks,
    // which a cut by QChar could separate.
    const Graphemes::Chars chars = Graphemes::split(text);
    // The subtraction below needs at least `count` characters, so shorter text returns here
    // unchanged. With 6500 characters and a count of 6000, the first 500 are dropped.
    if (chars.size() <= size_t(count)) return text;
    return Graphemes::text(Graphemes::Chars(chars.end() - count, chars.end()));
}

// A name list from outside (a calendar invitation, the names field) enters the instructions as one quoted
// line of data: no line of its own, and no closing quote that would let the rest read as instructions.
QString quotedNames(const QString& them) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : them) {
        // Line breaks and other control characters each become a space, while quotes and
        // backslashes keep their place behind a backslash. So Sam "S" Lee becomes "Sam \"S\" Lee",
        // still one quoted string.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            quoted += QLatin1Char(' ');
        else if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted.append(QLatin1Char('\\')).append(c);
        else
            quoted += c;
    }
    return quoted + QLatin1Char('"');
}

}  // namespace

namespace MeetingNotes {

QStringList dedupe(const QStringList& items, int limit) {
    QStringList kept;
    QSet<QString> seen;
    for (const QString& item : items) {
        // Case is ignored for the comparison only, and the first spelling is the one kept. Items
        // that differ in spacing or punctuation count as different.
        const QString key = item.toLower();
        if (seen.contains(key)) continue;
        seen.insert(key);
        kept << item;
    }
    // Cutting after the duplicates are gone keeps them from using up places: "Ship it", "ship it",
    // "Test" with a limit of 2 gives "Ship it" and "Test".
    return kept.mid(0, limit);
}

QString notesInstructions(const std::optional<QString>& them, bool imported) {
    QString instructions = QString::fromUtf8(kNotesBase);
    // oneLine() only decides whether there is a name to mention; the text that goes in is the
    // original, made into one line by quotedNames(). Without a name the sentence is left out
    // altogether.
    if (them && !MeetingNames::oneLine(*them).isEmpty())
        instructions += QStringLiteral("\nThe other people on the call: ") + quotedNames(*them) +
                        QStringLiteral(". Lines from them are labelled with their name(s).");
    if (imported) instructions += QString::fromUtf8(kSingleRecording);
    return instructions;
}

QString actionPrompt(const QStringList& actions, const QString& transcript) {
    QStringList numbered;
    // Numbering starts at 1 and follows the list order, which is what lets realActions() match
    // verdict i to action i.
    for (qsizetype i = 0; i < actions.size(); ++i)
        numbered << QString::number(i + 1) + QStringLiteral(". ") + actions[i];
    return QStringLiteral("Transcript (for context):\n") + lastCharacters(transcript, checkContext) +
           QStringLiteral("\n\nAction items:\n") + numbered.join(QLatin1Char('\n'));
}

// Filters the actions by asking the model for a verdict on each. It can only remove entries: order
// and wording stay, and when the check fails the list comes back whole.
QStringList realActions(const QStringList& actions, const QString& transcript) {
    if (actions.isEmpty()) return {};
    const bool debug = qEnvironmentVariableIsSet("PARLUNE_DEBUG");
    if (debug) debugPrint(QStringLiteral("RAW ACTIONS: ") + listForm(actions));
    // The last argument is the token limit, which grows with the list: 3 actions give 60 * 4 =
    // 240.
    const std::optional<ActionCheck> check = Cleaner::run<ActionCheck>(
        QString::fromUtf8(kCheckRules), actionPrompt(actions, transcript), 0.0, int(60 * (actions.size() + 1)));
    // Verdicts are paired with actions by position alone, so a missing or extra one would make the
    // pairing doubtful. Keeping every action then avoids losing a real task.
    if (!check || check->items.size() != actions.size()) {
        slog(QStringLiteral("actions: check skipped"));
        return actions;
    }
    if (debug) {
        QStringList verdicts;
        for (const ActionVerdict& v : check->items)
            verdicts << (v.isTask ? QStringLiteral("true ") : QStringLiteral("false ")) + v.item;
        debugPrint(QStringLiteral("CHECK: ") + listForm(verdicts));
    }
    QStringList kept;
    // Only the verdict's flag is used; its copy of the text is ignored, so a reworded copy cannot
    // change the notes.
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (check->items[i].isTask) kept << actions[i];
    if (kept.size() < actions.size())
        slog(QStringLiteral("actions: kept %1 of %2").arg(kept.size()).arg(actions.size()));
    return kept;
}

// Each chunk gets its own notes call, and the drafts that come back are merged into one. The
// result is empty when the model gate is closed, there are no segments, or every chunk fails.
std::optional<NotesDraft> write(const QList<Segment>& segments, const std::optional<QString>& them, bool imported) {
    if (!Cleaner::modelGateOpen()) return std::nullopt;
    if (segments.isEmpty()) return std::nullopt;
    const QString transcript = transcriptText(segments, them);
    const QString instructions = notesInstructions(them, imported);
    QStringList chunks = chunkLines(transcript, Cleaner::localEngineOpen() ? largeChunk : smallChunk);
    // Guarantees at least one call even when the splitting yields nothing.
    if (chunks.isEmpty()) chunks << transcript;

    QList<NotesDraft> parts;
    for (const QString& chunk : std::as_const(chunks)) {
        std::optional<NotesDraft> part =
            Cleaner::run<NotesDraft>(instructions, QStringLiteral("Transcript:\n") + chunk, std::nullopt, notesTokens);
        // A failed chunk costs only its own part of the meeting. If one of three fails, the notes
        // are built from the other two, and the log line is the only sign of the gap.
        if (!part) {
            slog(QStringLiteral("notes chunk failed"));
            continue;
        }
        parts << std::move(*part);
    }
    if (parts.isEmpty()) return std::nullopt;
    // This tests the drafts that succeeded, not the chunks, so a long meeting with one surviving
    // part also comes here. No combining call is needed, but the actions are still checked,
    // against the whole transcript's end rather than the chunk's.
    if (parts.size() == 1) {
        NotesDraft only = parts.first();
        only.actions = realActions(only.actions, transcript);
        return only;
    }
    NotesDraft combined;
    // The title comes from the earliest chunk that succeeded; the titles of later parts are not
    // used.
    combined.title = parts.first().title;
    QStringList summaries, keyPoints, decisions, actions;
    for (const NotesDraft& part : std::as_const(parts)) {
        summaries << part.summary;
        keyPoints << part.keyPoints;
        decisions << part.decisions;
        actions << part.actions;
    }
    // Also the fallback: if the shortening call fails, the part summaries stand one after another
    // in chunk order.
    const QString joined = summaries.join(QLatin1Char(' '));
    const std::optional<CleanedText> shorter = Cleaner::run<CleanedText>(
        QString::fromUtf8(kCombineRules),
        QStringLiteral("Combine these part-summaries of one meeting into 3 to 5 sentences:\n") + joined);
    combined.summary = shorter ? shorter->text : joined;
    combined.keyPoints = dedupe(keyPoints, mostKeyPoints);
    combined.decisions = dedupe(decisions, mostDecisions);
    // Duplicates and the cap are dealt with before the check, so it is asked about at most 10
    // actions and its token limit stays at or below 60 * 11 = 660.
    combined.actions = realActions(dedupe(actions, mostActions), transcript);
    return combined;
}

}  // namespace MeetingNotes
