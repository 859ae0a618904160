#include "look/ParChip.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include "look/FocusRing.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"

namespace {
constexpr int padX = 10, padY = 5, gap = 5, symbolSize = 12;
QFont chipFont() { return TextLook::font(12, QFont::DemiBold); }
}  // namespace

ParChip::ParChip(const QString& label, std::optional<QString> icon, bool on, const QString& help,
                 std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), on_(on) {
    setText(label);
    setToolTip(help);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

void ParChip::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

QSize ParChip::sizeHint() const {
    const QFontMetrics fm(chipFont());
    int w = fm.horizontalAdvance(text());
    if (icon_) w += symbolSize + gap;
    const int h = std::max(fm.height(), symbolSize);
    return QSize(w + 2 * padX, h + 2 * padY);
}

bool ParChip::hitButton(const QPoint& pos) const {
    const QRectF r = QRectF(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return capsule.contains(pos);
}

void ParChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green = Theme::accent().resolve();
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = r.height() / 2;
    QColor fill = green;
    if (!on_) fill.setAlphaF(0.12f);
    QColor outline = green;
    if (!on_) outline.setAlphaF(0.45f);
    p.setPen(QPen(outline, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);

    const QColor fg = on_ ? QColor(Qt::white) : TextLook::primary(this);
    const QFontMetrics fm(chipFont());
    int x = padX;
    if (icon_) {
        const QRect box(x, (height() - symbolSize) / 2, symbolSize, symbolSize);
        Symbol::draw(p, *icon_, box, fg);
        x += symbolSize + gap;
    }
    p.setFont(chipFont());
    p.setPen(fg);
    p.drawText(QRect(x, 0, width() - x - padX + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    FocusRing::draw(p, *this, QRectF(rect()), radius);
}
