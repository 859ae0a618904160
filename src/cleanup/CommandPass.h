#pragma once
// A spoken editing instruction ("make this shorter") applied to the text the user highlighted.
// Blocking, as every runner call: call from a worker thread.
#include <QString>
#include <optional>

#include "model/Cleaner.h"

namespace Cleaner {

// The edited text, trimmed; none without a model, for an empty text or one over 6000 characters, or
// when the model gave nothing usable.
std::optional<QString> command(const QString& instruction, const QString& text, const Context& context = {});

}  // namespace Cleaner
