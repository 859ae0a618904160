#pragma once
// The crux of a text for a busy reader: one sentence, the key points and the reader's actions.
// Blocking, as every runner call: call from a worker thread.
#include <QString>
#include <optional>

#include "cleanup/CruxNotes.h"
#include "model/Cleaner.h"

namespace Cleaner {

// The notes of the text's first 20,000 characters; none without a model, for an empty text, or when
// the model gave no usable answer.
std::optional<CruxNotes> crux(const QString& text, const Context& context = {});

}  // namespace Cleaner
