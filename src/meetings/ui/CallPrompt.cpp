/*
 * Draws the call card and puts it in a floating window of its own. CallPromptPanel::show() drops
 * any earlier card, builds a new one with the two actions, sets up its window and presents it. The
 * card's margin_ ties the parts together: it is the room for the shadow, so the window's size, the
 * layout, the painting and the position on screen all have to allow for it. The card never closes
 * itself; that is left to the actions and to the panel.
 */
#include "meetings/ui/CallPrompt.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "input/ui/PanelWindow.h"
#include "look/Symbol.h"
#include "look/Theme.h"

namespace {

constexpr int kInset = 16;
constexpr double kRadius = 16;
constexpr int kShadow = 14;  // the shadow's reach beyond the card

// The accent badge with the waveform symbol in white.
class Badge final : public QWidget {
public:
    // The fixed size matches the symbol's rectangle below: 10 + 18 + 10 = 38, which centres it.
    explicit Badge(QWidget* parent) : QWidget(parent) { setFixedSize(38, 38); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::accent().resolve());
        p.drawRoundedRect(QRectF(rect()), 9, 9);
        Symbol::draw(p, QStringLiteral("audio-x-generic-symbolic"), QRect(10, 10, 18, 18), Qt::white);
    }
};

QPushButton* smallButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // A click works without moving the keyboard focus to the button.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    QFont f = b->font();
    f.setPointSizeF(11);
    b->setFont(f);
    return b;
}

}  // namespace

QString CallPrompt::line(const QString& app) { return app + QStringLiteral(" call started"); }

CallPrompt::CallPrompt(const QString& app, std::function<void()> take, std::function<void()> later, QWidget* parent,
                       bool shadow)
    : QWidget(parent), margin_(shadow ? kShadow : 0) {
    // Here `width` and `height` are the card's constants, which hide QWidget's functions of the
    // same names. With a shadow the window is 368 by 124 for a card of 340 by 96.
    setFixedSize(width + 2 * margin_, height + 2 * margin_);
    auto* row = new QHBoxLayout(this);
    // The margin is added to the padding, so the contents sit at the same place in the card with
    // or without a shadow.
    row->setContentsMargins(14 + margin_, 14 + margin_, 14 + margin_, 14 + margin_);
    row->setSpacing(12);
    row->addWidget(new Badge(this), 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* title = new QLabel(line(app), this);
    title->setObjectName(QStringLiteral("line"));
    QFont bold = title->font();
    bold.setPointSizeF(13);
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    column->addWidget(title);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    take_ = smallButton(QStringLiteral("Take notes"), this);
    take_->setObjectName(QStringLiteral("take"));
    const QColor accent = Theme::accent().resolve();
    take_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 3px 10px; }")
            .arg(accent.name()));
    later_ = smallButton(QStringLiteral("Not now"), this);
    later_->setObjectName(QStringLiteral("later"));
    buttons->addWidget(take_);
    buttons->addWidget(later_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    row->addLayout(column);
    row->addStretch(1);

    // The actions may end this card: they run once the click has been handled.
    connect(
        take_, &QPushButton::clicked, this,
        [take = std::move(take)] {
            // An empty action is allowed and does nothing. The connection has this card as its
            // context, so a click still queued when the card is deleted is dropped.
            if (take) take();
        },
        Qt::QueuedConnection);
    connect(
        later_, &QPushButton::clicked, this,
        [later = std::move(later)] {
            if (later) later();
        },
        Qt::QueuedConnection);
}

void CallPrompt::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(card());
    if (margin_ > 0) {
        // A soft shadow a little below the card: rings of falling strength out to the margin.
        p.setPen(Qt::NoPen);
        // Goes from the widest ring inwards. The rings are filled and overlap, so the shadow
        // builds up towards the card.
        for (int i = margin_; i > 0; --i) {
            const double t = double(i) / margin_;
            // The strength falls with the square of the distance: with a margin of 14, the alpha
            // is 0 at the edge, 6 halfway and 19 next to the card.
            p.setBrush(QColor(0, 0, 0, int(std::round(22 * (1 - t) * (1 - t)))));
            // The top moves down by 3 and the bottom by 1, which sets the shadow low. The lowest
            // ring would reach 15 below the card, so it is cut to the window.
            const QRectF ring = body.adjusted(-i, -i + 3, i, i + 1).intersected(QRectF(rect()));
            p.drawRoundedRect(ring, kRadius + i, kRadius + i);
        }
    }
    QPainterPath path;
    // The half-pixel inset puts the one-pixel outline on whole pixels and keeps it inside the
    // card.
    path.addRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    QColor fill = palette().color(QPalette::Window);
    // Without a compositor there is nothing to blend with, so the card is painted solid.
    fill.setAlphaF(PanelWindow::compositing() ? 0.94 : 1.0);
    p.fillPath(path, fill);
    p.setPen(QPen(Theme::line().resolve(), 1));
    p.drawPath(path);
}

QPoint CallPromptPanel::place(const QRect& visible) {
    // QRect::right() is the last pixel inside, hence the 1. On a work area of 1920 by 1080 at the
    // origin, the card goes to 1920 - 16 - 340 = 1564 across and 16 down.
    return {visible.right() + 1 - kInset - CallPrompt::width, visible.top() + kInset};
}

CallPromptPanel::~CallPromptPanel() {
    // card_ is a QPointer, so it is already null if the card was deleted elsewhere.
    if (!card_) return;
    card_->hide();
    card_->deleteLater();  // may be inside one of its own buttons' clicks
}

void CallPromptPanel::show(const QString& app, std::function<void()> take, std::function<void()> later) {
    // Only one card is up at a time. The old one is hidden at once but deleted later, as this call
    // may come from one of its own buttons.
    if (card_) {
        card_->hide();
        card_->deleteLater();
    }
    // Asked once, so that the shadow margin and the translucent background agree for this window.
    const bool translucent = PanelWindow::compositing();
    // The card has no parent because it is a window of its own, so this class has to delete it.
    card_ = new CallPrompt(app, std::move(take), std::move(later), nullptr, translucent);
    CallPrompt* card = card_;
    // Clickable, but never the focus: the application in front keeps it.
    Qt::WindowFlags flags =
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    // A window manager keeps a full-screen window in front above every other; only a window it does not
    // manage shows over one, so the card is left to itself then.
    if (PanelWindow::fullScreenInFront()) flags |= Qt::BypassWindowManagerHint;
    card->setWindowFlags(flags);
    card->setAttribute(Qt::WA_ShowWithoutActivating);
    card->setFocusPolicy(Qt::NoFocus);
    if (translucent) {
        // Without this the shadow margin and the corners would be filled rather than see-through.
        // It is set before the window is first shown.
        card->setAttribute(Qt::WA_TranslucentBackground);
        card->setAutoFillBackground(false);
    }
    card->setWindowTitle(QStringLiteral("Parlune call prompt"));
    // place() gives the card's corner, so the window goes further up and left by the margin: 1564,
    // 16 becomes 1550, 2 with a margin of 14. Without a screen the card is simply not moved.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        card->move(place(screen->availableGeometry()) - QPoint(card->margin(), card->margin()));
    // The outline is the card's alone, in window coordinates: with a margin of 14 it starts at 14,
    // 14 and leaves the shadow out.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card->card()), kRadius, kRadius);
    PanelWindow::shape(card, shape);
    // Comes last, once the flags, position and shape are set, so the window doesn't appear first
    // in the wrong place or form.
    PanelWindow::present(card);
}
