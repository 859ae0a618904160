#pragma once
// Small pictures of the kept shots for the page's tiles: at most 520 pixels on the longer side, made
// once per picture file and version and kept in one cache with a memory budget. Main thread only.
#include <QImage>
#include <optional>

#include "screenshots/Shot.h"

namespace Thumbs {
constexpr int kLongSide = 520;
// The thumbnail of `shot`'s picture, or none when it cannot be read.
std::optional<QImage> get(const Shot& shot);
// The thumbnail when it is made already; none otherwise (nothing is decoded).
std::optional<QImage> cached(const Shot& shot);
// Which version of a picture file a thumbnail shows: its modification time in nanoseconds and its size
// (both 0 when the file cannot be read).
struct Version {
    qint64 modifiedNs = 0;
    qint64 size = 0;
};
// The cache's key: the file name, then its version.
QString key(const QString& file, const Version& version);
// Forgets every thumbnail; the budget in bytes the cache keeps under.
void clear();
qint64 budget();
void setBudget(qint64 bytes);  // tests
qint64 used();
}  // namespace Thumbs
