#include "screenshots/Thumbs.h"

#include <sys/stat.h>

#include <QCache>
#include <QFile>
#include <QImageReader>

#include "core/Files.h"
#include "screenshots/ShotStore.h"

namespace Thumbs {

namespace {
// About 130 thumbnails of the largest size: a few screens of tiles, far below what 2,000 would take.
constexpr qint64 kBudget = 128ll * 1024 * 1024;

QCache<QString, QImage>& cache() {
    static QCache<QString, QImage> c(int(kBudget / 1024));  // costs are counted in KiB
    return c;
}
}  // namespace

QString key(const QString& file, const Version& version) {
    return file + QLatin1Char('-') + QString::number(version.modifiedNs) + QLatin1Char('-') +
           QString::number(version.size);
}

namespace {
// The file's version to the nanosecond with its size: a picture saved over twice within a second (or on
// a disk that keeps coarse times) still gets a key of its own.
Version versionOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, qint64(st.st_size)};
}

std::optional<std::pair<QString, QString>> pathAndKey(const Shot& shot) {
    const auto path = Files::inside(Paths::shots(), shot.file, QStringLiteral("screenshot"));
    if (!path) return std::nullopt;
    return std::pair(*path, key(shot.file, versionOf(*path)));
}
}  // namespace

std::optional<QImage> cached(const Shot& shot) {
    const auto found = pathAndKey(shot);
    if (!found) return std::nullopt;
    if (const QImage* hit = cache().object(found->second)) return *hit;
    return std::nullopt;
}

std::optional<QImage> get(const Shot& shot) {
    const auto found = pathAndKey(shot);
    if (!found) return std::nullopt;
    const auto& [path, k] = *found;
    if (const QImage* hit = cache().object(k)) return *hit;
    QImageReader reader(path);
    QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > kLongSide) {
        size.scale(kLongSide, kLongSide, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    if (std::max(image.width(), image.height()) > kLongSide)
        image = image.scaled(kLongSide, kLongSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    cache().insert(k, new QImage(image), int(std::max<qint64>(1, image.sizeInBytes() / 1024)));
    return image;
}

void clear() { cache().clear(); }
qint64 budget() { return qint64(cache().maxCost()) * 1024; }
void setBudget(qint64 bytes) { cache().setMaxCost(int(bytes / 1024)); }
qint64 used() { return qint64(cache().totalCost()) * 1024; }

}  // namespace Thumbs
