#include "look/SweepingBroom.h"

#include <QPainter>
#include <QtMath>
#include <cmath>

#include "look/BroomIcon.h"

SweepingBroom::SweepingBroom(double size, QWidget* parent) : AnimatedIcon(parent), size_(size) {
    setAccessibleName(QStringLiteral("Grooming"));
    setFixedSize(sizeHint());
}

QSize SweepingBroom::sizeHint() const { return QSize(qCeil(1.4 * size_), qCeil(size_)); }

SweepingBroom::Frame SweepingBroom::frame(double t, double size) {
    Frame f{};
    f.swing = std::sin(2 * M_PI * 1.4 * t);
    f.rotation = 20 * f.swing;
    f.shiftX = 0.12 * size * f.swing;
    for (int i = 0; i < 3; ++i) {
        const double p = 1.4 * t + i / 3.0;
        const double frac = p - std::trunc(p);
        const double d = f.swing >= 0 ? 0.45 * frac : -0.45 * frac;
        f.dots[size_t(i)] = Dot{size * (0.2 + 0.05 - d), -0.35 * size * frac, 0.13 * size, 0.55 * (1 - frac)};
    }
    return f;
}

void SweepingBroom::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Frame f = frame(frameTime(), size_);
    const double bottom = size_;
    const QColor c = color();
    p.setPen(Qt::NoPen);
    for (const Dot& dot : f.dots) {
        QColor dc = c;
        dc.setAlphaF(float(c.alphaF() * dot.opacity));
        p.setBrush(dc);
        p.drawEllipse(QRectF(dot.x, bottom + dot.y - dot.diameter, dot.diameter, dot.diameter));
    }
    // The broom sits bottom-left, turned about its own top-right corner, then shifted sideways.
    p.save();
    p.translate(f.shiftX, 0);
    p.translate(size_, bottom - size_);
    p.rotate(f.rotation);
    p.translate(-size_, 0);
    BroomIcon::draw(p, size_, c);
    p.restore();
}
