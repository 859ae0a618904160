#pragma once
// A text translated into a language named in English ("Italian", "Chinese (Simplified)"), piece by
// piece. Blocking: call from a worker thread.
#include <QString>
#include <optional>

#include "model/Cleaner.h"

namespace Cleaner {

// The translation, its pieces joined by single spaces; none without a model, for an empty text, when
// any piece got no answer, or when nothing came back.
std::optional<QString> translate(const QString& text, const QString& language, const Context& context = {});

}  // namespace Cleaner
