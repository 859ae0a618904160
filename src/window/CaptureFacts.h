#pragma once
// The texts of an archive row: the body shown while it is closed, and the line of facts under it.
#include <QString>
#include <QStringList>
#include <optional>

#include "core/Capture.h"

namespace CaptureFacts {
// The finished text, or what was heard when that is empty.
QString body(const Capture& capture);
// "+ Italian" when the capture was translated.
std::optional<QString> translation(const Capture& capture);
// The recording's length in whole seconds, halves away from zero: "13s".
std::optional<QString> length(const Capture& capture);
// "Check 1 word", "Check 3 words"; none without possibly misheard words.
std::optional<QString> badge(const Capture& capture);
// "May be misheard: a, b, c".
QString badgeHelp(const Capture& capture);
}  // namespace CaptureFacts
