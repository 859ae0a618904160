#include "look/FocusRing.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace FocusRing {

void draw(QPainter& painter, const QWidget& widget, const QRectF& shape, double radius) {
    if (!widget.hasFocus()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(widget.palette().color(QPalette::Highlight), 2));
    painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), qMax(0.0, radius - 1), qMax(0.0, radius - 1));
    painter.restore();
}

}  // namespace FocusRing
