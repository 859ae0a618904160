#include "texttools/ui/ToolCards.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "texttools/ui/PlainPaste.h"
#include "texttools/ui/ToolColors.h"
#include "texttools/ui/ToolLabels.h"

ToolCard::ToolCard(Look look, int padding, QWidget* parent) : QWidget(parent), look_(std::move(look)) {
    auto* v = new QVBoxLayout(this);
    const int left = look_.stripe ? 5 : 0;
    v->setContentsMargins(padding + left, padding, padding, padding);
    v->setSpacing(10);
}

void ToolCard::setLook(Look look) {
    look_ = std::move(look);
    update();
}

void ToolCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = look_.edgeWidth / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(r, look_.radius, look_.radius);
    p.fillPath(shape, look_.fill ? look_.fill() : Theme::card().resolve());
    if (look_.stripe) {
        p.save();
        p.setClipPath(shape);
        p.fillRect(QRectF(r.left(), r.top(), 5, r.height()), look_.stripe());
        p.restore();
    }
    p.setPen(QPen(look_.edge ? look_.edge() : Theme::line().resolve(), look_.edgeWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

namespace ToolPage {

QVBoxLayout* column(QWidget* pane, const QMargins& margins, int spacing, bool centred) {
    auto* outer = new QVBoxLayout(pane);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(pane);
    // Tab moves between the page's controls, scrolling to each; the scroller itself shows no focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    scroll->setWidget(page);
    auto* sides = new QHBoxLayout(page);
    sides->setContentsMargins(margins);
    auto* host = new QWidget(page);
    host->setMaximumWidth(900);
    if (centred) sides->addStretch(0);
    sides->addWidget(host, 1);
    sides->addStretch(0);
    auto* col = new QVBoxLayout(host);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    return col;
}

QPlainTextEdit* editor(QWidget* frame) {
    auto* layout = qobject_cast<QVBoxLayout*>(frame->layout());
    if (!layout) layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* editor = new QPlainTextEdit(frame);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setFont(TextLook::font(14));
    editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    layout->addWidget(editor);
    layout->addWidget(new PlainPaste(frame));
    return editor;
}

}  // namespace ToolPage

namespace {
constexpr int margin = 16;
}

ModeCard::ModeCard(ToolMode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(ToolModes::name(mode));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ModeCard::setChosen(bool chosen) {
    if (chosen_ == chosen) return;
    chosen_ = chosen;
    update();
}

QSize ModeCard::sizeHint() const { return QSize(320, heightForWidth(320)); }

int ModeCard::heightForWidth(int width) const {
    // As painted: the serif name, then the description wrapped in the room inside the margins, over the
    // 2 px the chosen card's shadow keeps below it.
    QFont nameFont = TextLook::font(20, QFont::DemiBold);
    nameFont.setFamilies({QStringLiteral("serif")});
    const QFontMetrics name(nameFont);
    const QFontMetrics text(TextLook::font(12));
    const int inner = std::max(1, width - 2 * margin - 2);
    const QRect words = text.boundingRect(QRect(0, 0, inner, 10000), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                          ToolModes::description(mode_));
    return margin * 2 + name.height() + 4 + std::max(words.height(), 2 * text.lineSpacing()) + 4;
}

void ModeCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool crux = mode_ == ToolMode::crux;
    QColor fill = Theme::card().resolve(), edge = Theme::line().resolve(), ink = TextLook::secondary(this);
    double edgeWidth = 1;
    if (chosen_) {
        fill = crux ? ToolColors::ivory().resolve() : ToolColors::green().resolve();
        edge = crux ? ToolColors::ivoryEdge().resolve() : ToolColors::green().resolve();
        ink = crux ? ToolColors::ivoryInk().resolve() : QColor(Qt::white);
        edgeWidth = 2;
        // The chosen card's soft shadow: black at 12 %, 2 down.
        QPainterPath shadow;
        shadow.addRoundedRect(QRectF(rect()).adjusted(2, 4, -2, 0), 14, 14);
        p.fillPath(shadow, QColor(0, 0, 0, 31));
    }
    const QRectF r = QRectF(rect()).adjusted(edgeWidth / 2, edgeWidth / 2, -edgeWidth / 2, -edgeWidth / 2 - 2);
    p.setPen(QPen(edge, edgeWidth));
    p.setBrush(fill);
    p.drawRoundedRect(r, 14, 14);

    const QRect inner = r.toRect().adjusted(margin, margin, -margin, -margin);
    Symbol::draw(p, ToolLabels::iconName(ToolModes::icon(mode_)), QRect(inner.left(), inner.top() + 2, 22, 22), ink);
    QFont nameFont = TextLook::font(20, QFont::DemiBold);
    nameFont.setFamilies({QStringLiteral("serif")});
    const QFontMetrics nameMetrics(nameFont);
    p.setFont(nameFont);
    p.setPen(ink);
    const QRect nameBox(inner.left() + 30, inner.top(), inner.width() - 30, nameMetrics.height());
    p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, ToolModes::name(mode_));

    const QString keys = ToolModes::shortcut(mode_);
    if (!keys.isEmpty()) {
        const QFont capFont = TextLook::font(11, QFont::DemiBold);
        const QFontMetrics capMetrics(capFont);
        const QSize cap(capMetrics.horizontalAdvance(keys) + 12, capMetrics.height() + 4);
        const QRectF capBox(nameBox.right() - cap.width(), nameBox.center().y() - cap.height() / 2.0, cap.width(),
                            cap.height());
        QColor outline = chosen_ ? ink : Theme::line().resolve();
        if (chosen_) outline.setAlphaF(0.5f);
        p.setPen(QPen(outline, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(capBox, cap.height() / 2.0, cap.height() / 2.0);
        p.setFont(capFont);
        p.setPen(ink);
        p.drawText(capBox, Qt::AlignCenter, keys);
    }
    QColor text = ink;
    text.setAlphaF(0.85f * float(ink.alphaF()));
    p.setFont(TextLook::font(12));
    p.setPen(text);
    p.drawText(QRect(inner.left(), nameBox.bottom() + 4, inner.width(), inner.bottom() - nameBox.bottom() - 4),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ToolModes::description(mode_));
}

void ModeCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}
