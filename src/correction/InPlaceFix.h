#pragma once
// Replacing words the user already typed into another application, where they stand, and the text
// work it relies on: whole-word search, carrying a capital over, near spellings, placing heard words in
// the written-up text. Ranges are in UTF-16 code units. Main thread only for everything that touches
// another application (`apply`, `focusedText`, the watch of outside input).
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "text/Graphemes.h"
#include "correction/TextRange.h"
#include "platform/Apps.h"

namespace InPlaceFix {

// --- Text side ---------------------------------------------------------------------------------------

// Every whole-word, case-insensitive occurrence of `word` in `text`, in text order. A letter, digit or
// apostrophe just before, or a letter or digit just after, is no word boundary.
QList<TextRange> ranges(const QString& word, const QString& text);
// `word` with its first character upper-cased when `like` starts with a capital and `word` with a small
// letter; otherwise `word` unchanged. Never lower-cases.
QString matchCase(const QString& word, const QString& like);
// `text` with the first whole-word occurrence of `heard` replaced by `right` in that occurrence's case.
QString fixed(const QString& text, const QString& heard, const QString& right);

// The same spelling up to a small edit: equal once lower-cased, or both of at least 4 characters and
// at most 2 insertions, deletions or substitutions apart.
bool near(const QString& a, const QString& b);
// `near` for words already lower-cased and split into characters (callers comparing many words).
bool near(const Graphemes::Chars& a, const Graphemes::Chars& b);

struct Token {
    QString word;  // lower-cased, with ’ read as '
    TextRange range;
};
// Letters and digits, with apostrophes inside.
QList<Token> tokens(const QString& text);

// Where `heard`, a phrase of the raw transcript `raw`, ended up in the written-up `text`: the span of
// `text` in its own spelling, or none.
std::optional<QString> locate(const QString& heard, const QString& raw, const QString& text);

// The text of the focused element of the application with process id `pid`, or none.
std::optional<QString> focusedText(qint64 pid);

// --- Replacing in place ------------------------------------------------------------------------------

// How one replacement went; the names are also log vocabulary.
enum class Result { accessibility, keystrokes, copied, notFound };
QString name(Result result);

// Replaces `heard`, as it stands in `pasted` (the text Parlune typed into `app` at `pastedAt`), by
// `right`: through accessibility (not in terminals), else by keystrokes while the user has not clicked
// or typed elsewhere since the paste, else by leaving the corrected text on the clipboard. `done` gets
// the outcome on the event loop. Calls run one at a time: a call made while another runs waits its turn.
void apply(const QString& heard, const QString& right, const QString& pasted, const std::optional<RunningApp>& app,
           const QDateTime& pastedAt, std::function<void(Result)> done);
// Whether an `apply` is running or waiting.
bool applying();

// Whether the application is a terminal (paste and copy with Shift, no accessibility edits).
bool isTerminal(const RunningApp& app);

// --- Outside input -----------------------------------------------------------------------------------

// A click or key press in another application.
struct OutsideInput {
    enum class Kind { leftClick, rightClick, key };
    Kind kind = Kind::key;
    quint16 keyCode = 0;  // for keys (program key space)
    quint64 flags = 0;    // modifiers held with a key
};

// Starts the watch of clicks and key presses in other applications (once; later calls do nothing).
void startWatching();
// The time of the last outside click or key press (our own tagged keys excepted); the distant past
// (an invalid date) when there was none.
QDateTime lastOutsideInput();
void setLastOutsideInput(const QDateTime& when);
// Called on the event loop for every outside input; replaces any earlier hook (null removes it).
void setOnOutsideInput(std::function<void(const OutsideInput&)> hook);
// Hands one input to the watch as if the desktop had reported it (the watch's own path; tests).
void noteOutsideInput(const OutsideInput& input);

// Forgets the watch state and waiting calls (tests).
void resetForTests();

}  // namespace InPlaceFix
