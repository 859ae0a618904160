#pragma once
// The instruction texts the clean-up passes share (groom, and the one-pass clean and tone), the
// context a dictation start gathers for them, and the prime that hands those instructions to the
// built-in engine while the user is still talking. Texts are assembled by plain concatenation: nothing
// is escaped or trimmed on the way.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "cleanup/Style.h"
#include "cleanup/Tone.h"

namespace Cleaner {

// The text before the cursor in the target box at the latest dictation start; none when it could not
// or may not be read, and after a cancel or a highlight proofread. Written on the main thread, read by
// the passes from any thread.
std::optional<QString> boxContext();
void setBoxContext(const std::optional<QString>& text);

// The names and terms the screen-word scan found during the latest dictation; empty at first.
QStringList mirrorTerms();
void setMirrorTerms(const QStringList& terms);

// The user's words, then the box text and the screen's terms when there are any.
QString wordsLine(const QStringList& words);

// The words the user is practising, when learning may be woven in (`weaveLearning`, on unless stored
// false); otherwise the empty text.
QString learningLine();
// The same line for a given list of practised words.
QString learningLine(const QStringList& practising);

// The paragraph that tells the model what kind of text the target application takes.
QString styleParagraph(Style style);

// The groom pass's instructions.
QString sweepRules(Style style, const QStringList& words);

// The groom instructions followed by the tone paragraph, for the pass that cleans and tones at once.
QString oneTimeRules(const QList<Tone>& tones, Style style, const QStringList& words);

// Hands the instructions a dictation will need to the built-in engine while the user is still talking,
// so it has them cached as a prompt prefix: the one-pass instructions when the tone rewrite applies
// (`massage` on and some tones), else the groom instructions unless the on-device model will groom.
// Nothing with the engine setting "apple" or before a local engine is known. Builds the text on the
// caller's thread and returns at once; the request goes out on a worker thread that nobody waits for.
void prime(const QList<Tone>& tones, bool massage, Style style, const QStringList& words);

}  // namespace Cleaner
