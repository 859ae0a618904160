#pragma once
// Draws marks onto a picture and applies a crop, giving a new picture (the input is never changed).
// Blur goes first, from the picture's own pixels, so it hides them and lies under every other mark.
#include <QImage>
#include <QList>
#include <QRectF>
#include <optional>

#include "screenshots/Mark.h"

namespace MarkRenderer {
// Null when the picture is null.
QImage render(const QImage& base, const QList<Mark>& marks, const std::optional<QRectF>& crop = std::nullopt);
// The size unit: max(min(w, h) / 300, 2).
double unit(const QSize& size);
// The crop as applied: rounded outwards, clipped to the picture; none when under 4 × 4.
std::optional<QRect> cropRect(const QRectF& crop, const QSize& size);
// The rectangle `rect` of `picture` in cells of `cell` pixels, the grid anchored at its bottom-left.
QImage pixelate(const QImage& picture, const QRect& rect, int cell);
// Draws one mark (not blur) in picture pixels with the picture's size unit `u`.
void draw(QPainter& painter, const Mark& mark, double u);
}  // namespace MarkRenderer
