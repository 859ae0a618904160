#pragma once
// The one-pass rewrite: grooms a dictation and gives it a tone blend in a single request to the local
// engine. Any failure (no local engine, no tones, no answer, an answer the fact guard or the length
// bound rejects) answers nothing, and the caller grooms and tones in two passes instead. Blocking: call
// it from a worker thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stop_token>

#include "cleanup/Style.h"
#include "cleanup/Tone.h"

namespace Cleaner {

// The answer budget in tokens for a piece of `chunkLength` characters.
int onePassTokens(int chunkLength);

// The longest acceptable answer, in characters, for a piece of `chunkLength` characters in `tones`:
// flourish may triple the length, concise or direct keep it near the piece's, anything else may double it.
double onePassLimit(const QList<Tone>& tones, int chunkLength);

// `text` cleaned and toned piece by piece, the pieces joined by blank lines. `stop` ends the model
// calls early (the pass then answers nothing).
std::optional<QString> sweepAndMassage(const QString& text, const QList<Tone>& tones, Style style,
                                       const QStringList& words, std::stop_token stop = {});

}  // namespace Cleaner
