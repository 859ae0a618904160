#include "look/ActionPaddle.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

#include "look/FocusRing.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"

namespace {
constexpr int pad = 16, iconWidth = 30, symbolSize = 22, rowGap = 12, columnGap = 4;
constexpr double radius = 14;

QFont titleFont() {
    QFont f = TextLook::font(20, QFont::DemiBold);
    f.setStyleHint(QFont::Serif);
    f.setFamilies({QStringLiteral("serif")});
    return f;
}
QFont shortcutFont() { return TextLook::font(11, QFont::DemiBold); }
QFont blurbFont() { return TextLook::font(12); }

QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

int titleLineHeight() {
    const int shortcutH = QFontMetrics(shortcutFont()).height() + 4;
    return std::max(QFontMetrics(titleFont()).height(), shortcutH);
}
}  // namespace

ActionPaddle::ActionPaddle(const QString& title, const QString& icon, const QString& shortcut, const QString& blurb,
                           std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), shortcut_(shortcut), blurb_(blurb) {
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(blurb);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    fade_.setDuration(animationMs);
    fade_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        amount_ = v.toDouble();
        update();
    });
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

QRect ActionPaddle::blurbRect(int width) const {
    const int textWidth = std::max(1, width - 2 * pad - iconWidth - rowGap);
    const QRect bound = QFontMetrics(blurbFont())
                            .boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap | Qt::AlignLeft, blurb_);
    return QRect(pad + iconWidth + rowGap, pad + titleLineHeight() + columnGap, textWidth, bound.height());
}

int ActionPaddle::heightForWidth(int width) const {
    const QRect blurb = blurbRect(width);
    return std::max(blurb.bottom() + 1, pad + symbolSize) + pad;
}

QSize ActionPaddle::sizeHint() const { return QSize(360, heightForWidth(360)); }
// The height follows the width (heightForWidth); the least is one line of blurb beside the symbol.
QSize ActionPaddle::minimumSizeHint() const { return QSize(160, pad + symbolSize + pad); }

void ActionPaddle::setHover(bool hover) {
    if (hover_ == hover) return;
    hover_ = hover;
    fade_.stop();
    fade_.setStartValue(amount_);
    fade_.setEndValue(hover ? 1.0 : 0.0);
    fade_.start();
}

void ActionPaddle::enterEvent(QEnterEvent* event) {
    setHover(true);
    QAbstractButton::enterEvent(event);
}

void ActionPaddle::leaveEvent(QEvent* event) {
    setHover(false);
    QAbstractButton::leaveEvent(event);
}

void ActionPaddle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = amount_;
    const QColor green = Theme::accent().resolve();
    const QColor card = Theme::card().resolve();
    const QColor line = Theme::line().resolve();
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);

    if (t > 0) {  // black at 12 %, radius 6, 2 down: a few widening strokes make the blur
        for (int i = 6; i >= 1; --i) {
            QColor shade(0, 0, 0);
            shade.setAlphaF(float(0.12 * t / 6));
            p.setPen(Qt::NoPen);
            p.setBrush(shade);
            p.drawRoundedRect(box.translated(0, 2).adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5), radius + i * 0.5,
                              radius + i * 0.5);
        }
    }
    const double outlineWidth = 1 + t;
    const QRectF body = box.adjusted(outlineWidth / 2, outlineWidth / 2, -outlineWidth / 2, -outlineWidth / 2);
    p.setBrush(mix(card, green, t));
    p.setPen(QPen(mix(line, green, t), outlineWidth));
    p.drawRoundedRect(body, radius, radius);

    const QColor fg = mix(TextLook::primary(this), Qt::white, t);
    Symbol::draw(p, icon_, QRect(pad + (iconWidth - symbolSize) / 2, pad, symbolSize, symbolSize), fg);

    const int left = pad + iconWidth + rowGap, right = width() - pad;
    const int lineH = titleLineHeight();
    // The shortcut capsule, right-aligned on the title line.
    const QFontMetrics sfm(shortcutFont());
    const int capW = sfm.horizontalAdvance(shortcut_) + 12, capH = sfm.height() + 4;
    const QRectF cap(right - capW, pad + (lineH - capH) / 2.0, capW, capH);
    if (!shortcut_.isEmpty()) {
        QColor capLine = mix(line, QColor(255, 255, 255, 128), t);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(capLine, 1));
        p.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), capH / 2.0, capH / 2.0);
        p.setFont(shortcutFont());
        p.setPen(fg);
        p.drawText(cap, Qt::AlignCenter, shortcut_);
    }
    p.setFont(titleFont());
    p.setPen(fg);
    const int titleRight = shortcut_.isEmpty() ? right : int(cap.left()) - 8;
    p.drawText(QRect(left, pad, std::max(0, titleRight - left), lineH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont()).elidedText(text(), Qt::ElideRight, std::max(0, titleRight - left)));

    QColor blurbColour = fg;
    blurbColour.setAlphaF(0.85f * fg.alphaF());
    p.setFont(blurbFont());
    p.setPen(blurbColour);
    p.drawText(blurbRect(width()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, blurb_);
    FocusRing::draw(p, *this, box, radius);
}
