#pragma once
// A text turned into bullet lines ("• " and an item). Without a model, or when its answer is no list,
// the text is split at its sentence marks instead. Blocking: call from a worker thread.
#include <QString>
#include <optional>

#include "model/Cleaner.h"

namespace Cleaner {

// One "• " line per item, joined by line breaks; none only when neither the model nor the split gives
// two or more items.
std::optional<QString> toList(const QString& text, const Context& context = {});

}  // namespace Cleaner
