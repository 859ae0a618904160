#pragma once
// Whether the user's input is meant for one of this program's own windows: a click over one of them,
// or a key while one of them has the keyboard. Watchers of what happens in other applications leave
// such input alone. Without a graphical application both answer false. Event loop only.
#include <QPoint>

namespace OwnWindows {
// A visible window of ours lies under `at` (desktop pixels) and takes clicks there.
bool under(const QPoint& at);
// One of our windows has the keyboard focus.
bool focused();
}  // namespace OwnWindows
