#pragma once
// Reading the highlight of the application in front: through accessibility, or by a copy shortcut
// that borrows the clipboard and puts it back. Main thread only.
#include <QString>
#include <functional>
#include <optional>

namespace Selection {

// The highlighted text of the desktop's focused element when not blank, else none. Sets the
// accessibility time-out to 0.4 s for the whole process.
std::optional<QString> axSelected();

// Sends the copy shortcut, waits 0.22 s and gives `done` the text it copied when not blank, else none;
// the clipboard is put back whenever the copy changed it. In a terminal that pastes the primary selection,
// no key is sent: `done` is given that selection's text (when not blank) at once. With the focus in a
// password field nothing is copied: `done` gets none at once.
void copySelected(std::function<void(std::optional<QString>)> done);

}  // namespace Selection
