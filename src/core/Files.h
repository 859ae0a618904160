#pragma once
// Small file helpers every store uses.
#include <QByteArray>
#include <QString>
#include <optional>

namespace Files {
// Writes `data` to `path` whole and atomically: a reader sees the old file or the new one, never a
// torn one. `privateFile` creates it readable by the owner only (0600). False on any failure, and the
// previous file is left in place. A link found at `path` is never written through: it is set aside
// (setLinkAside) and a file of its own takes its place.
bool writeAtomic(const QString& path, const QByteArray& data, bool privateFile = false);

// Opens `path` for writing (`flags`: O_TRUNC or O_APPEND, say; O_CREAT is implied) as a file of its
// own, 0600 when made: a link there is set aside first, and anything but a plain file is refused. The
// descriptor (close-on-exec), or -1 with errno set.
int openOwn(const QString& path, int flags);

// When `path` is a link, renames the link itself (never what it points to) to
// "<name>.link-<yyyy-MM-dd-HHmmss>" beside it, with one log line. True when no link is left at `path`.
bool setLinkAside(const QString& path);

// Makes a link at `path` a file of its own with the content the link led to (a plain file of at most
// `limit` bytes; an empty file otherwise), the link set aside. Nothing to do when `path` is no link.
void ownCopy(const QString& path, qint64 limit);

// Makes `path` a folder only its user may enter: created 0700 when missing, closed up to 0700 when it is
// the user's own with a looser mode. False for anything else there (a symlink, a file, another user's
// folder), which is left as it is.
bool privateFolder(const QString& path);

// What a store's file may hold at most, unless the store knows better: far more than years of use.
constexpr qint64 storeLimit = 256LL << 20;

// Reads a whole plain file of at most `limit` bytes; none when it cannot be opened, is not a plain file
// (a folder, a pipe, a device, also when a link leads to one) or is larger (one log line then).
std::optional<QByteArray> read(const QString& path, qint64 limit = storeLimit);

// The first `count` bytes of a plain file (fewer when it is shorter) and the file's size; none as read().
struct Start {
    QByteArray bytes;
    qint64 size = 0;
};
std::optional<Start> readStart(const QString& path, qint64 count);

// True when `name` is one plain path component: not empty, no '/', no NUL, not "." or "..".
bool isPlainName(const QString& name);

// The path of `name` inside `folder` when `name` is a plain file name; otherwise none, with one log line
// "<area>: refused file name <name>" so a stored "../x" or absolute path can never reach outside.
std::optional<QString> inside(const QString& folder, const QString& name, const QString& area);
}  // namespace Files
