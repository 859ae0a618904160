/*
 * Works out file names and encoded bytes for exported pictures. Both naming functions strip an
 * extension only when it is png, jpg or jpeg, then append the one for the chosen format. Encoding
 * goes to the PNG helper or to the JPEG path here, which first removes transparency.
 */
#include "screenshots/ShotExportFormat.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>

#include "screenshots/ShotStore.h"

namespace ShotExport {

QString defaultName(const QDateTime& at) {
    return QStringLiteral("Screenshot ") + at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
}

namespace {
QString pictureSuffix(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    const bool picture =
        suffix == QLatin1String("png") || suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    return picture ? suffix : QString();
}

QString extension(bool png) { return png ? QStringLiteral(".png") : QStringLiteral(".jpg"); }

// Only a known picture extension is taken off: "Screenshot 2026-12-26 at 10.20.30" has dots of its own.
QString withoutExtension(const QString& name) {
    const QString suffix = pictureSuffix(name);
    // The extra 1 is the dot: "photo.JPEG" loses five characters and becomes "photo". Lowercasing
    // does not change the length of these suffixes.
    return suffix.isEmpty() ? name : name.chopped(suffix.size() + 1);
}
}  // namespace

QString withFormat(const QString& name, bool png, const QDateTime& at) {
    QString base = withoutExtension(name);
    // A name of just ".png" has nothing left once its suffix is removed, so the dated name takes
    // its place.
    if (base.isEmpty()) base = defaultName(at);
    return base + extension(png);
}

QString finalName(const QString& name, bool png) {
    const QString suffix = pictureSuffix(name);
    // With JPEG chosen, "a.JPEG" stays as typed and "a.png" becomes "a.jpg". An unknown ending is
    // kept as part of the name, so "notes.txt" becomes "notes.txt.jpg".
    if (png ? suffix == QLatin1String("png") : (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")))
        return name;
    return withoutExtension(name) + extension(png);
}

std::optional<QByteArray> jpeg(const QImage& image, double quality) {
    if (image.isNull()) return std::nullopt;
    QImage flat(image.size(), QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill must come before drawing; it also
    // supplies the white behind transparent areas.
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
