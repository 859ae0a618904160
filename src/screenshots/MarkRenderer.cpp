/*
 * Paints a list of marks onto a converted copy of a picture in two passes: first the pixelated
 * areas, then the other marks in list order, so later ones lie on top. Line widths, text and cell
 * sizes come from one unit taken from the whole picture's size. The crop is cut out last, so marks
 * keep full-picture coordinates and a crop does not change their thickness.
 */
#include "screenshots/MarkRenderer.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "signing/Ink.h"

namespace MarkRenderer {

namespace {
QRectF spanned(const QPointF& a, const QPointF& b) {
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

QRect outwards(const QRectF& r) {
    const int left = int(std::floor(r.left())), top = int(std::floor(r.top()));
    const int right = int(std::ceil(r.left() + r.width())), bottom = int(std::ceil(r.top() + r.height()));
    return QRect(left, top, right - left, bottom - top);
}
}  // namespace

// A 1920 × 1080 picture gives 1080 / 300 = 3.6; once the shorter side is 600 or less the unit
// stays at 2, so marks on small pictures remain visible.
double unit(const QSize& size) { return std::max(std::min(size.width(), size.height()) / 300.0, 2.0); }

std::optional<QRect> cropRect(const QRectF& crop, const QSize& size) {
    // Clipping comes before the size test, so what counts is the part inside the picture. A crop
    // from x = -10 with width 12.5 ends at 2.5, rounds to 3 and keeps only 3 columns, so it is
    // refused.
    const QRect r = outwards(crop).intersected(QRect(QPoint(0, 0), size));
    if (r.width() < 4 || r.height() < 4) return std::nullopt;
    return r;
}

QImage pixelate(const QImage& picture, const QRect& rect, int cell) {
    // The result has the size of the clipped rectangle, not of the one asked for, so the caller
    // must place it at the clipped corner.
    const QRect r = rect.intersected(picture.rect());
    if (r.isEmpty() || cell < 1) return {};
    // This format holds one QRgb per pixel with colours not multiplied by alpha, which the row
    // casts and the channel sums below depend on.
    const QImage piece = picture.copy(r).convertToFormat(QImage::Format_ARGB32);
    QImage out(piece.size(), QImage::Format_ARGB32);
    const int w = piece.width(), h = piece.height();
    // Cells counted from the bottom-left corner: part cells fall along the top and right edges.
    for (int bottom = h; bottom > 0; bottom -= cell) {
        // With a height of 25 and cells of 10, the bands are rows 15–24, 5–14 and 0–4, so the
        // short one ends up at the top.
        const int top = std::max(0, bottom - cell);
        for (int left = 0; left < w; left += cell) {
            const int right = std::min(w, left + cell);
            qint64 sum[4] = {0, 0, 0, 0};
            for (int y = top; y < bottom; ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(piece.constScanLine(y));
                for (int x = left; x < right; ++x) {
                    sum[0] += qRed(line[x]);
                    sum[1] += qGreen(line[x]);
                    sum[2] += qBlue(line[x]);
                    sum[3] += qAlpha(line[x]);
                }
            }
            // Counts the pixels really in this cell, so part cells get a true average. The loop
            // bounds keep both sides at least 1, so the division is never by zero.
            const qint64 n = qint64(right - left) * (bottom - top);
            const QRgb average = qRgba(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n), int(sum[3] / n));
            for (int y = top; y < bottom; ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
                std::fill(line + left, line + right, average);
            }
        }
    }
    return out;
}

void draw(QPainter& p, const Mark& m, double u) {
    const double g = 1.6 * u * m.size;
    switch (m.kind) {
        case Mark::Kind::pen: {
            if (m.points.size() < 2) return;
            p.setPen(QPen(m.color, g, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(Ink::smooth(m.points));
            return;
        }
        case Mark::Kind::arrow: {
            const QPointF d = m.b - m.a;
            const double len = std::hypot(d.x(), d.y());
            if (len <= 4) return;
            const double angle = std::atan2(d.y(), d.x());
            // The head is six line widths long but at most 45% of the arrow. With g = 5.76 that is
            // 34.56 pixels, while an arrow of 50 pixels gets a head of 22.5.
            const double h = std::min(6 * g, 0.45 * len);
            p.setPen(QPen(m.color, g, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The shaft's centre line stops just inside the head, whose back edge lies about 0.9 h
            // from the tip. Line and head therefore join without a gap, and a full-length head
            // keeps its sharp point.
            p.drawLine(m.a, m.b - 0.8 * h * QPointF(std::cos(angle), std::sin(angle)));
            QPainterPath head;
            head.moveTo(m.b);
            head.lineTo(m.b - h * QPointF(std::cos(angle - 0.45), std::sin(angle - 0.45)));
            head.lineTo(m.b - h * QPointF(std::cos(angle + 0.45), std::sin(angle + 0.45)));
            head.closeSubpath();
            head.setFillRule(Qt::WindingFill);
            p.fillPath(head, m.color);
            return;
        }
        case Mark::Kind::box:
            p.setPen(QPen(m.color, g, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(spanned(m.a, m.b), 1.5 * g, 1.5 * g);
            return;
        case Mark::Kind::highlight: {
            QColor fill = m.color;
            // Replaces the colour's own alpha, so the picture shows through a highlight whatever
            // colour was chosen.
            fill.setAlphaF(0.35);
            p.fillRect(spanned(m.a, m.b), fill);
            return;
        }
        case Mark::Kind::text: {
            QFont font;
            font.setPixelSize(std::max(1, int(std::lround(13 * u * m.size))));
            font.setBold(true);
            const QFontMetricsF metrics(font);
            QPainterPath path;
            // addText() takes the baseline, while the mark's point is the top-left of the text, so
            // the first line moves down by the ascent.
            double y = m.a.y() + metrics.ascent();
            for (const QString& line : m.text.split(QLatin1Char('\n'))) {
                path.addText(QPointF(m.a.x(), y), font, line);
                y += metrics.lineSpacing();
            }
            if (path.isEmpty()) return;
            // The words drawn once into a picture of their own; their soft dark edge is that picture's
            // shape blurred (scaled down and up again), so the words read on any background.
            const double blur = 1.5 * u;
            // The margin of three blur widths leaves room for the soft edge, which would otherwise
            // be cut off at the border of the small picture.
            const QRect box = path.boundingRect().adjusted(-3 * blur, -3 * blur, 3 * blur, 3 * blur).toAlignedRect();
            QImage words(box.size(), QImage::Format_ARGB32_Premultiplied);
            words.fill(Qt::transparent);
            {
                QPainter w(&words);
                w.setRenderHint(QPainter::Antialiasing);
                w.translate(-box.topLeft());
                w.fillPath(path, m.color);
            }
            // Each side stays at least 1 because scaling to a zero size gives a null image. With u
            // = 2 the blur is 3, so a 120 × 60 box shrinks to 40 × 20 and back.
            const QSize small(std::max(1, int(box.width() / blur)), std::max(1, int(box.height() / blur)));
            QImage shadow = words.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .scaled(box.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            {
                QPainter s(&shadow);
                // SourceIn keeps the blurred shape's alpha and swaps its colour for the black
                // filled in next, scaled to about 55% strength.
                s.setCompositionMode(QPainter::CompositionMode_SourceIn);
                s.fillRect(shadow.rect(), QColor(0, 0, 0, int(0.55 * 255)));
            }
            p.drawImage(box.topLeft(), shadow);
            p.drawImage(box.topLeft(), words);
            return;
        }
        // Nothing is drawn here because a blur needs the base picture's pixels, which this
        // function does not receive; render() handles it beforehand.
        case Mark::Kind::blur:
            return;
    }
}

QImage render(const QImage& base, const QList<Mark>& marks, const std::optional<QRectF>& crop) {
    if (base.isNull()) return {};
    QImage out = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double u = unit(base.size());
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        const int cell = int(std::lround(std::max(5 * u, 8.0)));
        for (const Mark& m : marks) {
            if (m.kind != Mark::Kind::blur) continue;
            const QRectF r = spanned(m.a, m.b);
            if (r.width() <= 2 || r.height() <= 2) continue;
            const QRect whole = outwards(r);
            const QImage piece = pixelate(base, whole, cell);
            // A blur starting at x = -20 yields a piece that begins at column 0, so it is drawn at
            // the clipped corner; using the unclipped one would shift it 20 pixels left.
            if (!piece.isNull()) p.drawImage(whole.intersected(base.rect()).topLeft(), piece);
        }
        for (const Mark& m : marks)
            if (m.kind != Mark::Kind::blur) draw(p, m, u);
    }
    // A crop that cropRect() refuses is ignored, and the whole picture is returned.
    if (crop)
        if (const auto r = cropRect(*crop, out.size())) return out.copy(*r);
    return out;
}

}  // namespace MarkRenderer
