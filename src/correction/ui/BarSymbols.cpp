#include "correction/ui/BarSymbols.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPathStroker>
#include <cmath>

namespace BarSymbols {

namespace {

// A stroked line of the unit box turned into a filled outline, so every symbol is filled alike.
QPainterPath stroked(const QPainterPath& line, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line).simplified();
}

QPainterPath disc() {
    QPainterPath p;
    p.addEllipse(QRectF(0, 0, 1, 1));
    return p;
}

QPainterPath checkLine(double scale, QPointF at) {
    QPainterPath line;
    line.moveTo(at + QPointF(0.0, 0.52) * scale);
    line.lineTo(at + QPointF(0.36, 0.86) * scale);
    line.lineTo(at + QPointF(1.0, 0.14) * scale);
    return line;
}

// A four-pointed star with curved sides, centred at `c` with radius `r`.
QPainterPath star(QPointF c, double r) {
    QPainterPath p;
    const double k = r * 0.22;
    p.moveTo(c.x(), c.y() - r);
    p.quadTo(c.x() + k, c.y() - k, c.x() + r, c.y());
    p.quadTo(c.x() + k, c.y() + k, c.x(), c.y() + r);
    p.quadTo(c.x() - k, c.y() + k, c.x() - r, c.y());
    p.quadTo(c.x() - k, c.y() - k, c.x(), c.y() - r);
    p.closeSubpath();
    return p;
}

// An arc of the circle round the centre with an arrow head at its end, clockwise or not.
QPainterPath turning(bool clockwise) {
    QPainterPath arc;
    const QRectF circle(0.14, 0.14, 0.72, 0.72);
    // Qt's angles go anticlockwise from three o'clock.
    const double start = clockwise ? 110 : 70, sweep = clockwise ? -290 : 290;
    arc.arcMoveTo(circle, start);
    arc.arcTo(circle, start, sweep);
    QPainterPath shape = stroked(arc, 0.13);
    const double end = (start + sweep) * M_PI / 180.0;
    const QPointF tip(0.5 + 0.36 * std::cos(end), 0.5 - 0.36 * std::sin(end));
    // The head points along the arc's direction at its end.
    const double along = end + (clockwise ? -M_PI / 2 : M_PI / 2);
    const QPointF dir(std::cos(along), -std::sin(along));
    const QPointF side(-dir.y(), dir.x());
    QPainterPath head;
    head.moveTo(tip + dir * 0.2);
    head.lineTo(tip + side * 0.16 - dir * 0.04);
    head.lineTo(tip - side * 0.16 - dir * 0.04);
    head.closeSubpath();
    return shape.united(head);
}

QPainterPath unit(Name name) {
    switch (name) {
        case Name::exclamationCircle: {
            QPainterPath mark;
            mark.addRoundedRect(QRectF(0.43, 0.2, 0.14, 0.4), 0.07, 0.07);
            mark.addEllipse(QRectF(0.425, 0.67, 0.15, 0.15));
            return disc().subtracted(mark);
        }
        case Name::sparkles:
            return star(QPointF(0.42, 0.58), 0.4).united(star(QPointF(0.8, 0.2), 0.2));
        case Name::xmark: {
            QPainterPath line;
            line.moveTo(0.18, 0.18);
            line.lineTo(0.82, 0.82);
            line.moveTo(0.82, 0.18);
            line.lineTo(0.18, 0.82);
            return stroked(line, 0.16);
        }
        case Name::arrowRight: {
            QPainterPath line;
            line.moveTo(0.12, 0.5);
            line.lineTo(0.86, 0.5);
            line.moveTo(0.56, 0.2);
            line.lineTo(0.86, 0.5);
            line.lineTo(0.56, 0.8);
            return stroked(line, 0.14);
        }
        case Name::check:
            return stroked(checkLine(0.76, QPointF(0.12, 0.12)), 0.16);
        case Name::checkCircle:
            return disc().subtracted(stroked(checkLine(0.46, QPointF(0.27, 0.27)), 0.11));
        case Name::turnBack:
            return turning(false);
        case Name::turnAgain:
            return turning(true);
    }
    return {};
}

}  // namespace

QPainterPath path(Name name, const QRectF& box) {
    const double side = std::min(box.width(), box.height());
    QTransform t;
    t.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    t.scale(side, side);
    return t.map(unit(name));
}

void draw(QPainter& painter, Name name, const QRectF& box, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path(name, box), colour);
    painter.restore();
}

}  // namespace BarSymbols

SymbolMark::SymbolMark(BarSymbols::Name name, int pointSize, const QColor& colour, QWidget* parent)
    : QWidget(parent), name_(name), colour_(colour) {
    QFont f = font();
    f.setPointSize(pointSize);
    // About a capital letter's height, as a symbol beside text sits.
    side_ = std::max(6, QFontMetrics(f).capHeight() + 3);
    setFixedSize(side_, side_);
}

QSize SymbolMark::sizeHint() const { return QSize(side_, side_); }

void SymbolMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    BarSymbols::draw(p, name_, QRectF(rect()), colour_);
}
