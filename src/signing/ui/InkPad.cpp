/*
 * Collects pointer strokes and repaints them smoothed. A press starts a list of points, moves add
 * to it, and a release ends it and emits changed, so listeners hear of finished strokes and of
 * clearing, not of each point.
 */
#include "signing/ui/InkPad.h"

#include <QMouseEvent>
#include <QPainter>

#include "look/Theme.h"
#include "signing/Ink.h"
#include "signing/SignatureArt.h"

InkPad::InkPad(QWidget* parent) : QWidget(parent) {
    setFixedSize(480, 240);
    setCursor(Qt::CrossCursor);
    // Qt then skips erasing the background, so paintEvent must fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void InkPad::clear() {
    strokes_.clear();
    update();
    emit changed();
}

void InkPad::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1, Qt::DashLine));
    painter.drawLine(QPointF(24, height() * 0.75), QPointF(width() - 24, height() * 0.75));
    painter.setPen(QPen(SignatureArt::ink(), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QList<QPointF>& stroke : strokes_) painter.drawPath(Ink::smooth(stroke));
}

void InkPad::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    drawing_ = true;
    strokes_.append({event->position()});
    update();
}

void InkPad::mouseMoveEvent(QMouseEvent* event) {
    if (!drawing_) return;
    const QPointF at = event->position();
    // Points closer than a pixel add nothing but jitter.
    if ((at - strokes_.last().last()).manhattanLength() < 1.5) return;
    strokes_.last().append(at);
    update();
}

void InkPad::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !drawing_) return;
    drawing_ = false;
    emit changed();
}
