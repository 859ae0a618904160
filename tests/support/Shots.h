#pragma once
// Pictures of widgets taken by drawing tests, kept under the build folder (shots/<suite>/<name>.png)
// so that a person can look at them after a run.
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

namespace Shots {
// Renders `widget` (its own background included) and saves it; returns the image.
inline QImage take(QWidget* widget, const QString& suite, const QString& name) {
    const QImage image = widget->grab().toImage();
#ifdef PARLUNE_BINARY_DIR
    const QString dir = QStringLiteral(PARLUNE_BINARY_DIR "/shots/") + suite;
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
#endif
    return image;
}

// How many pixels of `image` are close to `colour` (each channel within `tolerance`).
inline int count(const QImage& image, const QColor& colour, int tolerance = 24) {
    int n = 0;
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > 128 && std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance && std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}
}  // namespace Shots
