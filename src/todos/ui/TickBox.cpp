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
    // A spring of 0.25 s that overshoots a little.
    spring_.setDuration(250);
    spring_.setEasingCurve(QEasingCurve(QEasingCurve::OutBack));
    connect(&spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        fill_ = v.toDouble();
        update();
    });
}

void TickBox::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    setAccessibleName(on ? QStringLiteral("Ticked") : QStringLiteral("Not ticked"));
    spring_.stop();
    if (!isVisible()) {
        fill_ = on ? 1 : 0;
        update();
        return;
    }
    spring_.setStartValue(fill_);
    spring_.setEndValue(on ? 1.0 : 0.0);
    spring_.start();
}

void TickBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    const double r = cornerRadius(size_);
    const double amount = std::clamp(fill_, 0.0, 1.0);
    QColor fill = Theme::accent();
    fill.setAlphaF(float(amount));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, r, r);
    // The border is drawn inside the square: inset by half its width.
    const QColor accent = Theme::accent(), faint = Paper::ink(0.45);
    QColor border = on_ ? accent : faint;
    if (spring_.state() == QAbstractAnimation::Running) border = Motion::mix(faint, accent, amount);
    p.setPen(QPen(border, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), r - 0.75, r - 0.75);
    if (!on_) return;
    const double check = checkSize(size_) * std::max(fill_, 0.2);
    const QRectF mark(box.center().x() - check / 2, box.center().y() - check / 2, check, check);
    Symbol::draw(p, Paper::icon(QStringLiteral("checkmark")), mark.toRect(), Qt::white);
}

void TickBox::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    spring_.stop();
    fill_ = on_ ? 1 : 0;
}

void TickBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}
