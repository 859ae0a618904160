#include "screenshots/ShotExportFormat.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>

#include "screenshots/ShotStore.h"

namespace ShotExport {

QString defaultName(const QDateTime& at) {
    return QStringLiteral("Screenshot ") + at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
}

QString withFormat(const QString& name, bool png, const QDateTime& at) {
    // Only a known picture extension is taken off: "Screenshot 2026-12-26 at 10.20.30" has dots of its own.
    QString base = name;
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        base.chop(suffix.size() + 1);
    if (base.isEmpty()) base = defaultName(at);
    return base + (png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
}

std::optional<QByteArray> jpeg(const QImage& image, double quality) {
    if (image.isNull()) return std::nullopt;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!flat.save(&buffer, "JPEG", int(std::lround(quality * 100))) || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

std::optional<QByteArray> encode(const QImage& image, bool png) {
    return png ? ShotImage::pngData(image) : jpeg(image, 0.9);
}

}  // namespace ShotExport
