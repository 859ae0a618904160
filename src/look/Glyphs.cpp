#include "look/Glyphs.h"

#include <QTransform>

namespace {
// A capsule from (x, y) of width w and height h, in unit coordinates.
void capsule(QPainterPath& path, double x, double y, double w, double h) {
    path.addRoundedRect(QRectF(x, y, w, h), w / 2, w / 2);
}

QPainterPath fit(const QPainterPath& unit, const QRectF& box, double unitW, double unitH) {
    QTransform t;
    t.translate(box.x(), box.y());
    t.scale(box.width() / unitW, box.height() / unitH);
    return t.map(unit);
}
}  // namespace

namespace Glyphs {

QPainterPath hand(const QRectF& box) {
    // Drawn on a box 0.82 wide and 1 high.
    QPainterPath p;
    p.setFillRule(Qt::WindingFill);
    p.addRoundedRect(QRectF(0.17, 0.42, 0.6, 0.58), 0.26, 0.26);  // palm
    capsule(p, 0.19, 0.14, 0.13, 0.5);                            // index
    capsule(p, 0.34, 0.02, 0.13, 0.6);                            // middle
    capsule(p, 0.49, 0.06, 0.13, 0.58);                           // ring
    capsule(p, 0.64, 0.18, 0.12, 0.48);                           // little
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(0.0, 0.0, 0.14, 0.42), 0.07, 0.07);
    QTransform turn;
    turn.translate(0.02, 0.46);
    turn.rotate(-28);
    p.addPath(turn.map(thumb));
    return fit(p.simplified(), box, 0.82, 1.0);
}

QPainterPath mic(const QRectF& box) {
    // Drawn on a box 0.7 wide and 1 high.
    QPainterPath p;
    p.setFillRule(Qt::WindingFill);
    capsule(p, 0.19, 0.0, 0.32, 0.62);  // head
    // The cradle: a U of width 0.07 round the head.
    QPainterPath outer, inner;
    outer.addRoundedRect(QRectF(0.04, 0.12, 0.62, 0.66), 0.31, 0.31);
    inner.addRoundedRect(QRectF(0.11, 0.12, 0.48, 0.59), 0.24, 0.24);
    QPainterPath cradle = outer.subtracted(inner);
    QPainterPath top;
    top.addRect(QRectF(0.0, 0.0, 0.7, 0.42));
    p.addPath(cradle.subtracted(top));
    p.addRect(QRectF(0.315, 0.76, 0.07, 0.16));                   // stem
    p.addRoundedRect(QRectF(0.15, 0.92, 0.4, 0.08), 0.04, 0.04);  // base
    return fit(p.simplified(), box, 0.7, 1.0);
}

}  // namespace Glyphs
