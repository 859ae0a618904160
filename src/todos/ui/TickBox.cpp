/*
 * Draws a tick box whose look follows one spring value, fill_, while on_ holds the state itself.
 * setOn starts the spring, its moved signal stores the new value and asks for a repaint, and
 * paintEvent turns it into the fill's opacity and the mark's size. A click only emits a signal:
 * the owner decides and calls setOn.
 */
#include "todos/ui/TickBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "look/Motion.h"
#include "look/Symbol.h"
#include "todos/ui/Paper.h"

TickBox::TickBox(double size, int frame, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(frame, 30);
    setCursor(Qt::PointingHandCursor);
    // A quick spring that overshoots a little.
    spring_.setSpring(0.25, 0.6);
    connect(&spring_, &Tween::moved, this, [this](double at) {
        fill_ = at;
        update();
    });
}

void TickBox::setOn(bool on) {
    // Setting the same state again returns here, so a refresh does not restart a running spring.
    if (on_ == on) return;
    on_ = on;
    setAccessibleName(on ? QStringLiteral("Ticked") : QStringLiteral("Not ticked"));
    if (isVisible())
        spring_.to(on ? 1 : 0);
    else
        spring_.jump(on ? 1 : 0);
}

void TickBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    const double r = cornerRadius(size_);
    // The spring passes 1, which is no valid alpha, so colours use the clamped value.
    const double amount = std::clamp(fill_, 0.0, 1.0);
    QColor fill = Theme::accent();
    fill.setAlphaF(float(amount));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, r, r);
    // The border is drawn inside the square: inset by half its width.
    const QColor accent = Theme::accent(), faint = Paper::ink(0.45);
    QColor border = on_ ? accent : faint;
    if (spring_.moving()) border = Motion::mix(faint, accent, amount);
    p.setPen(QPen(border, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), r - 0.75, r - 0.75);
    if (!on_) return;
    // The mark starts at a fifth of its size: for a 17 pixel box it grows from about 2.1 to 10.5,
    // and may overshoot with fill_.
    const double check = checkSize(size_) * std::max(fill_, 0.2);
    const QRectF mark(box.center().x() - check / 2, box.center().y() - check / 2, check, check);
    Symbol::draw(p, Paper::icon(QStringLiteral("checkmark")), mark.toRect(), Qt::white);
}

void TickBox::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    spring_.settle();
}

void TickBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}
