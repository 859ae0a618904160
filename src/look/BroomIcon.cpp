#include "look/BroomIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>

BroomIcon::BroomIcon(double size, QWidget* parent) : AnimatedIcon(parent), size_(size) {
    setAccessibleName(QStringLiteral("Groom"));
    setFixedSize(sizeHint());
}

QSize BroomIcon::sizeHint() const { return QSize(qCeil(size_), qCeil(size_)); }

double BroomIcon::handleWidth(double w) { return std::max(0.11 * w, 1.4); }

void BroomIcon::draw(QPainter& painter, double w, const QColor& color) {
    const double h = w;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, handleWidth(w), Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawLine(QPointF(0.92 * w, 0.06 * h), QPointF(0.52 * w, 0.5 * h));
    QPainterPath head;
    head.setFillRule(Qt::WindingFill);
    head.moveTo(0.4 * w, 0.4 * h);
    head.lineTo(0.62 * w, 0.6 * h);
    head.lineTo(0.3 * w, 0.96 * h);
    head.lineTo(0.04 * w, 0.7 * h);
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(head);
    painter.restore();
}

void BroomIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    draw(p, size_, color());
}
