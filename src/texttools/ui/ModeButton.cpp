#include "texttools/ui/ModeButton.h"

#include <QPainter>

#include "look/Symbol.h"
#include "look/TextLook.h"
#include "texttools/ui/ToolColors.h"
#include "texttools/ui/ToolLabels.h"

namespace {
constexpr int padX = 12, padY = 7, symbolSize = 13, gap = 6;
QFont buttonFont() { return TextLook::font(13, QFont::DemiBold); }
}  // namespace

ModeButton::ModeButton(ToolMode mode, const QString& text, const QString& icon, QWidget* parent)
    : QPushButton(text, parent), mode_(mode), icon_(icon) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ModeButton::setMode(ToolMode mode) {
    if (mode_ == mode) return;
    mode_ = mode;
    update();
}

void ModeButton::setIconName(const QString& icon) {
    if (icon_ == icon) return;
    icon_ = icon;
    updateGeometry();
    update();
}

ModeButton::Look ModeButton::look(ToolMode mode, bool enabled, bool pressed, bool dark) {
    const bool crux = mode == ToolMode::crux;
    Look out;
    out.fill = crux ? ToolColors::ivory().resolve(dark) : ToolColors::green().resolve(dark);
    out.text = crux ? ToolColors::ivoryInk().resolve(dark) : QColor(Qt::white);
    out.border = crux ? ToolColors::ivoryEdge().resolve(dark) : QColor(Qt::transparent);
    out.borderWidth = 1.5;
    out.opacity = !enabled ? 0.45 : pressed ? 0.8 : 1.0;
    return out;
}

QSize ModeButton::sizeHint() const {
    const QFontMetrics fm(buttonFont());
    int w = fm.horizontalAdvance(text());
    if (!icon_.isEmpty()) w += symbolSize + gap;
    return QSize(w + 2 * padX, std::max(fm.height(), symbolSize) + 2 * padY);
}

void ModeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look l = look(mode_, isEnabled(), isDown(), Theme::isDark(palette()));
    p.setOpacity(l.opacity);
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    p.setPen(l.border.alpha() ? QPen(l.border, l.borderWidth) : Qt::NoPen);
    p.setBrush(l.fill);
    p.drawRoundedRect(r, 8, 8);
    const QFontMetrics fm(buttonFont());
    const int content = fm.horizontalAdvance(text()) + (icon_.isEmpty() ? 0 : symbolSize + gap);
    int x = (width() - content) / 2;
    if (!icon_.isEmpty()) {
        Symbol::draw(p, ToolLabels::iconName(icon_), QRect(x, (height() - symbolSize) / 2, symbolSize, symbolSize),
                     l.text);
        x += symbolSize + gap;
    }
    p.setFont(buttonFont());
    p.setPen(l.text);
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
