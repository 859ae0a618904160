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

namespace {
constexpr int kGap = 4;  // between the symbol and the text
}

void Capsule::setSymbol(std::optional<BarSymbols::Name> symbol, int pointSize) {
    symbol_ = symbol;
    symbolPoints_ = pointSize;
    updateGeometry();
    update();
}

int Capsule::symbolSide() const {
    if (!symbol_) return 0;
    QFont f = font();
    if (symbolPoints_ > 0) f.setPointSize(symbolPoints_);
    return QFontMetrics(f).capHeight() + 3;
}

QSize Capsule::sizeHint() const {
    const QFontMetrics metrics(font());
    const int words = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const int mark = symbolSide() + (symbol_ && words ? kGap : 0);
    return QSize(words + mark + 2 * look_.padX + 2, metrics.height() + 2 * look_.padY);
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
    if (!symbol_) {
        p.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    const QFontMetrics metrics(font());
    const int words = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const int side = symbolSide();
    const int total = side + (words ? kGap + words : 0);
    const double left = (width() - total) / 2.0;
    BarSymbols::draw(p, *symbol_, QRectF(left, (height() - side) / 2.0, side, side), look_.text);
    if (words) p.drawText(QRectF(left + side + kGap, 0, words + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
