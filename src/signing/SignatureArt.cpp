/*
 * Turns a saved signature, or a line of words, into an image with a transparent background. render
 * chooses the route by kind: strokes are smoothed and inked at the pad's scale, text is set by a
 * routine that words shares, and a picture comes from the store and has its light paper cleared. A
 * null image means there is nothing to stamp, and callers must test for it. No state is kept
 * between calls.
 */
#include "signing/SignatureArt.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "signing/Ink.h"
#include "signing/SignStore.h"

namespace SignatureArt {

namespace {

constexpr double kStrokeWidth = 3.0;  // on a pad of 240 points' height

QImage drawn(const Signature& signature, int height) {
    QRectF bounds;
    QList<QPainterPath> paths;
    for (const QList<QPointF>& stroke : signature.strokes) {
        if (stroke.isEmpty()) continue;
        paths << Ink::smooth(stroke);
        // The first path starts the box, so the pad's empty corner at 0, 0 is not drawn into it.
        bounds = bounds.isNull() ? paths.last().boundingRect() : bounds.united(paths.last().boundingRect());
    }
    if (paths.isEmpty()) return {};
    // The strokes are in pad units, so the pen is too: a pad 240 high gives 3, one 480 high gives
    // 6.
    const double pen = kStrokeWidth * signature.pad.height() / 240.0;
    // Half the pen's width lies outside the path, so without this margin the outer strokes would
    // be cut off at the image's edge.
    bounds.adjust(-pen * 2, -pen * 2, pen * 2, pen * 2);
    // The inked box is fitted to the height, not the whole pad: a box 120 high at height 240 is
    // doubled, and its pen with it. The floor of 1 keeps the division from zero.
    const double scale = height / std::max(bounds.height(), 1.0);
    const QSize size(std::max(1, int(std::ceil(bounds.width() * scale))), height);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.translate(-bounds.topLeft());
    painter.setPen(QPen(ink(), pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPainterPath& path : paths) painter.drawPath(path);
    return image;
}

QImage lettered(const QString& text, QFont font, int height) {
    // Leaves room above and below the letters: a height of 240 gives a font of 168 pixels.
    font.setPixelSize(std::max(8, int(height * 0.7)));
    const QFontMetricsF metrics(font);
    const QRectF box = metrics.boundingRect(text);
    const double margin = height * 0.1;
    QImage image(QSize(int(std::ceil(box.width() + 2 * margin)), height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(ink());
    // Centres the font's full height, not this text's own: height 240, ascent 150 and descent 40
    // put the baseline at 175, with 25 free above and below.
    const double baseline = (height + metrics.ascent() - metrics.descent()) / 2.0;
    // A slanted letter can begin left or right of the pen position, so box.left() is taken off to
    // put the ink's edge on the margin.
    painter.drawText(QPointF(margin - box.left(), baseline), text);
    return image;
}

QImage typed(const Signature& signature, int height) {
    QFont font(signature.font);
    font.setStyleHint(QFont::Cursive);
    font.setItalic(true);
    return lettered(signature.text.trimmed(), font, height);
}

}  // namespace

QColor ink() { return QColor(20, 40, 110); }

QImage words(const QString& text, int height) {
    const QString line = text.simplified();
    if (line.isEmpty()) return {};
    QFont font(QStringLiteral("sans-serif"));
    font.setStyleHint(QFont::SansSerif);
    return lettered(line, font, height);
}

QImage clearPaper(const QImage& photo) {
    QImage image = photo.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Light paper fades out smoothly, so the pen's edges stay soft.
            const int light = qGray(line[x]);
            // For an opaque pixel of grey 205 the alpha is 255 * 30 / 60 = 127. The format is not
            // premultiplied, so the colour can stay as it is while alpha changes.
            const int alpha = light >= 235 ? 0 : light <= 175 ? qAlpha(line[x]) : qAlpha(line[x]) * (235 - light) / 60;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
        }
    }
    return image;
}

QImage render(const Signature& signature, const SignStore& store, int height) {
    switch (signature.kind) {
        case Signature::Kind::drawn:
            return drawn(signature, height);
        case Signature::Kind::typed:
            return signature.text.trimmed().isEmpty() ? QImage() : typed(signature, height);
        case Signature::Kind::picture: {
            const QImage picture = store.picture(signature);
            if (picture.isNull()) return picture;
            return clearPaper(picture.height() <= height ? picture
                                                         : picture.scaledToHeight(height, Qt::SmoothTransformation));
        }
    }
    return {};
}

}  // namespace SignatureArt
