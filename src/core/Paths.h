#pragma once
// The data folder ($XDG_DATA_HOME/Parlune, 0700) and the fixed names of the shared stores under it.
#include <QString>

namespace Paths {
QString dir();              // created with its parents on first use; a failure is ignored
QString words();            // words.json
QString captures();         // captures.json
QString audio();            // audio/, created on first use
QString historyReadable();  // Parlune history.md
// `name` under the data folder (for stores of later subsystems).
QString file(const QString& name);

// Moves an unreadable store file aside as <name>.unreadable-<yyyy-MM-dd-HHmmss>.json in its folder, with
// one log line; does nothing when no file exists there. True when the file is gone from `path` (moved,
// or never there), false when it could not be moved, so the caller knows not to save over it.
bool setAside(const QString& path);

// Keeps what Parlune writes to its owner alone: from now on every file it makes is 0600 and every
// folder 0700 (the process's file mode mask, which its children inherit), and the data folder and the
// settings folder already there are brought to that with everything in them (group and others lose
// every right; links are left alone). Called once at launch, before anything is written.
void makePrivate();

// Forgets the computed folders so they are found again from the environment (tests give each case a
// fresh home).
void resetForTests();
}  // namespace Paths
