#pragma once
// Shared between the in-place fixer's files; not for other callers.
#include <QDateTime>

namespace InPlaceFix {
namespace OutsideInputState {
// The last click or key press that was not one of this program's own events.
QDateTime lastForeign();
}  // namespace OutsideInputState
namespace ApplyState {
void reset();
}  // namespace ApplyState
}  // namespace InPlaceFix
