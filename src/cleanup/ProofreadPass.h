#pragma once
// Proofreading a whole text without rewording it, and the count of words a proofread changed.
// `proofread` blocks, as every runner call: call it from a worker thread.
#include <QString>
#include <optional>

#include "model/Cleaner.h"

namespace Cleaner {

// The corrected text; none without a model, for an empty text or one over 12,000 characters, or when a
// piece got no answer. A piece whose answer changes its length by more than 15 per cent stays as it was.
std::optional<QString> proofread(const QString& text, const Context& context = {});

// How many words differ between the two texts (split at white space): 0 exactly when their words are
// the same. Pure; fast enough for the event loop.
int changes(const QString& a, const QString& b);

}  // namespace Cleaner
