#include "correction/ui/Capsule.h"

#include <QPainter>
#include <QPainterPath>

Capsule::Capsule(const QString& text, const Look& look, QWidget* parent) : QAbstractButton(parent), look_(look) {
    setText(text);
    QFont f = font();
    f.setPointSize(look_.pointSize);
    f.setWeight(look_.weight);
    f.setStrikeOut(look_.strike);
    setFont(f);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize Capsule::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 2 * look_.padX + 2, metrics.height() + 2 * look_.padY);
}

void Capsule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = look_.outlineWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(path, look_.fill);
    if (look_.outline.alpha() > 0) p.strokePath(path, QPen(look_.outline, look_.outlineWidth));
    p.setPen(look_.text);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}
