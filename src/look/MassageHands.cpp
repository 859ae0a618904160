#include "look/MassageHands.h"

#include <QPainter>
#include <QtMath>
#include <cmath>

#include "look/Glyphs.h"

MassageHands::MassageHands(double size, bool moving, QWidget* parent)
    : AnimatedIcon(parent), size_(size), moving_(moving) {
    setAccessibleName(QStringLiteral("Massage"));
    setFixedSize(sizeHint());
}

QSize MassageHands::sizeHint() const { return QSize(qCeil(1.3 * size_), qCeil(size_)); }

void MassageHands::setMoving(bool moving) {
    if (moving_ == moving) return;
    moving_ = moving;
    updateTicking();
    update();
}

MassageHands::Frame MassageHands::frame(double t, double size, bool moving) {
    const double b = moving ? std::sin(2 * M_PI * 1.3 * t) : 0.0;
    return Frame{b, Hand{6 * b - 25, 0.16 * size * b, false}, Hand{6 * b + 25, -0.16 * size * b, true}};
}

void MassageHands::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Frame f = frame(frameTime(), size_, moving_);
    const double handW = 0.62 * size_;
    const double handH = handW / Glyphs::handAspect;
    const double spacing = -0.12 * size_;
    const double rowW = 2 * handW + spacing;
    const double left = (1.3 * size_ - rowW) / 2;
    const double top = (size_ - handH) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(color());
    int index = 0;
    for (const Hand& hand : {f.first, f.second}) {
        const QPointF centre(left + index * (handW + spacing) + handW / 2, top + handH / 2);
        p.save();
        p.translate(centre.x(), centre.y() + hand.shiftY);
        p.rotate(hand.rotation);
        if (hand.mirrored) p.scale(-1, 1);
        p.drawPath(Glyphs::hand(QRectF(-handW / 2, -handH / 2, handW, handH)));
        p.restore();
        ++index;
    }
}
