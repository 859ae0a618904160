#include "input/ui/VisualEffect.h"

#include <QEvent>
#include <QPainter>

#include "input/ui/PanelWindow.h"
#include "look/Theme.h"

VisualEffect::VisualEffect(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

QColor VisualEffect::material(bool translucent) {
    const bool dark = Theme::isDark();
    QColor c = dark ? QColor(38, 38, 41) : QColor(246, 246, 244);
    if (translucent) c.setAlphaF(dark ? 0.86f : 0.9f);
    return c;
}

void VisualEffect::paint(QPainter& painter, const QPainterPath& shape) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, material(PanelWindow::compositing()));
    painter.restore();
}

QPainterPath VisualEffect::shape() const {
    const QRectF r = QRectF(rect());
    const double radius = radius_ < 0 ? r.height() / 2 : radius_;
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

void VisualEffect::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, shape());
}

void VisualEffect::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}
