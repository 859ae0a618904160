#pragma once
// The clean-up rules that need no model: the floor under every model pass. All pure, synchronous,
// callable from any thread; none can fail. Lengths are user-perceived characters; patterns are ICU's.
#include <QString>
#include <QStringList>

namespace Cleaner {

// Spoken fillers removed, runs of white space collapsed to one space, trimmed, first character
// upper-cased. No full stop is added and no other letter changes case.
QString basic(const QString& text);

// Spoken self-corrections of a day or a time applied ("on Tuesday, actually make that Wednesday"):
// the correction goes and the last earlier mention takes the new value. Unchanged when there is none.
QString applyCorrections(const QString& text);

// True when an utterance over highlighted text reads as an editing instruction, not dictation.
bool looksLikeCommand(const QString& text);

// Up to 20 distinct capitalised words (names, terms) of the text already in the target box, in order
// of first appearance; the latest ones when there are more.
QStringList namesIn(const QString& text);

// Whole sentences packed into pieces of at most `max` characters, each trimmed, none empty. A text of
// at most `max` characters comes back whole and untrimmed; a sentence longer than `max` is a piece of
// its own; a blank text gives no piece.
QStringList chunks(const QString& text, int max);

}  // namespace Cleaner
