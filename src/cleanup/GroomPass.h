#pragma once
// The thorough repair of a dictation by the language model: sound-alike mistakes, broken sentences,
// fillers, written in the target application's style, with the text written just before as context.
// It answers nothing when no model can be asked or a model call gives no answer, so the caller can fall
// back; an answer the guards reject is replaced by the light clean-up of that piece. Blocking: call it
// from a worker thread.
#include <QString>
#include <QStringList>
#include <optional>

#include "cleanup/Style.h"
#include "model/Cleaner.h"

namespace Cleaner {

// What goes ahead of every piece's prompt: the last 300 characters of the text written just before, as
// context not to repeat; empty without such a text.
QString groomLead(const std::optional<QString>& before);

// Whether a groomed answer of `answerLength` characters is a plausible repair of a piece of
// `chunkLength` characters.
bool groomLengthOK(int answerLength, int chunkLength);

// `text` groomed piece by piece, the pieces joined by blank lines; `context` goes with every model call,
// the light clean-up of a rejected piece included.
std::optional<QString> groom(const QString& text, Style style, const QStringList& words,
                             const std::optional<QString>& before, const Context& context = {});

}  // namespace Cleaner
