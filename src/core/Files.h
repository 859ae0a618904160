#pragma once
// Small file helpers every store uses.
#include <QByteArray>
#include <QString>
#include <optional>

namespace Files {
// Writes `data` to `path` whole and atomically: a reader sees the old file or the new one, never a
// torn one. `privateFile` creates it readable by the owner only (0600). False on any failure, and the
// previous file is left in place.
bool writeAtomic(const QString& path, const QByteArray& data, bool privateFile = false);

// Makes `path` a folder only its user may enter: created 0700 when missing, closed up to 0700 when it is
// the user's own with a looser mode. False for anything else there (a symlink, a file, another user's
// folder), which is left as it is.
bool privateFolder(const QString& path);

// Reads a whole file; none when it cannot be opened.
std::optional<QByteArray> read(const QString& path);

// True when `name` is one plain path component: not empty, no '/', no NUL, not "." or "..".
bool isPlainName(const QString& name);

// The path of `name` inside `folder` when `name` is a plain file name; otherwise none, with one log line
// "<area>: refused file name <name>" so a stored "../x" or absolute path can never reach outside.
std::optional<QString> inside(const QString& folder, const QString& name, const QString& area);
}  // namespace Files
