/*
 * Shows a step-by-step guide as a card over a dimmed backdrop, and a round "?" button that asks
 * for one. The guide centre holds which guide and step are open; clicks and keys here only call
 * it, and its changed signal leads to rebuild(), which throws the card away and builds a new one.
 * Three motions live on the overlay and so outlast each card: presence_ for the card and backdrop
 * coming and going, stepFade_ for the change of step, and pulse_ for the breathing disc. Closing
 * is therefore in two parts: rebuild() starts the ease out, and closed() clears up once it has
 * ended.
 */
#include "pill/ui/HowToOverlay.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "look/Symbol.h"
#include "look/TextLook.h"
#include "look/Theme.h"
#include "pill/HowToCenter.h"
#include "pill/ui/PillIcons.h"

namespace {

QColor green() { return Theme::accent().resolve(); }
QColor alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

// A symbol in one colour, for a label or a button.
QPixmap tinted(const QString& symbol, const QColor& colour, int size) {
    // Twice the pixels at a ratio of 2 keeps the symbol sharp on dense screens: size 14 makes a 28
    // by 28 pixmap, still drawn in 14 by 14 units.
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    Symbol::draw(p, PillIcons::themeName(symbol), QRect(0, 0, size, size), colour);
    return pm;
}

QLabel* text(const QString& s, int size, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(s, parent);
    // Guide text is shown as written; a "<" in it must not turn the label into rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(TextLook::font(size, weight));
    TextLook::setColor(l, colour);
    return l;
}

// The card: Theme.card, rounded 18, a green hairline.
class CardSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so that the 1-wide outline falls wholly inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(alpha(green(), 0.35), 1));
        p.setBrush(Theme::card().resolve());
        p.drawRoundedRect(r, 18, 18);
    }
};

// One step marker: done (check), current (filled) or later (line colour). After a move it eases from how it
// looked at the step before (`from`) with the overlay's step motion.
class Marker : public QAbstractButton {
public:
    // `n`, `shown` and `from` count from 0, the printed number from 1. The motion is held by
    // reference and read at each paint.
    Marker(int n, int shown, int from, const Tween& move, QWidget* parent)
        : QAbstractButton(parent), n_(n), shown_(shown), from_(from), move_(move) {
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QString::number(n + 1));
        // With no step change there is nothing to ease, so the marker does not repaint along with
        // the motion.
        if (from != shown) connect(&move, &Tween::moved, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // An unchanged marker is drawn at its end state whatever the motion is doing; otherwise
        // the clamp keeps the colour mix between its two ends.
        const double t = from_ == shown_ ? 1 : std::clamp(move_.at(), 0.0, 1.0);
        p.setPen(Qt::NoPen);
        p.setBrush(Motion::mix(fill(from_), fill(shown_), t));
        p.drawEllipse(rect());
        // The mark inside cross-fades when it changes (a number to a check, a white number to a grey one).
        if (t < 1 && state(from_) != state(shown_)) {
            // Going from step 0 to step 1, marker 0 fades its number into a check and marker 1 its
            // grey number into a white one, while marker 2 is later both times and skips this.
            p.setOpacity(1 - t);
            mark(p, from_);
            p.setOpacity(t);
        }
        mark(p, shown_);
    }

private:
    QColor fill(int shown) const {
        return n_ == shown ? green() : n_ < shown ? alpha(green(), 0.25) : Theme::line().resolve();
    }
    // 0 is done, 1 current, 2 later: with step 2 shown, markers 0 and 1 give 0, marker 2 gives 1
    // and marker 3 gives 2.
    int state(int shown) const { return n_ < shown ? 0 : n_ == shown ? 1 : 2; }
    void mark(QPainter& p, int shown) {
        if (n_ < shown) {
            Symbol::draw(p, QStringLiteral("object-select-symbolic"), rect().adjusted(5, 5, -5, -5), green());
            return;
        }
        p.setPen(n_ == shown ? QColor(Qt::white) : TextLook::secondary(this));
        p.setFont(TextLook::font(11, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, QString::number(n_ + 1));
    }

    int n_, shown_, from_;
    const Tween& move_;
};

// A 2-high connector between markers, or one of the small progress capsules; with a motion it eases from
// one colour to the other.
class Capsule : public QWidget {
public:
    Capsule(QColor colour, QWidget* parent) : QWidget(parent), from_(colour), colour_(colour) {}
    Capsule(QColor from, QColor colour, const Tween& move, QWidget* parent)
        : QWidget(parent), from_(from), colour_(colour), move_(&move) {
        if (from != colour) connect(&move, &Tween::moved, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // A capsule made without a motion has one fixed colour.
        p.setBrush(move_ ? Motion::mix(from_, colour_, std::clamp(move_->at(), 0.0, 1.0)) : colour_);
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    }

private:
    QColor from_, colour_;
    const Tween* move_ = nullptr;
};

// The step panel: a pale green field with a green bar on its leading edge.
class StepPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 12, 12);
        // The clip rounds the corners of both fills, so the square-ended bar follows the panel's
        // outline.
        p.setClipPath(clip);
        p.fillRect(rect(), alpha(green(), 0.08));
        p.fillRect(QRect(0, 0, 5, height()), green());
    }
};

// The step's symbol on a green disc that breathes with the overlay's pulse (0 at rest, 1 at its fullest).
class Disc : public QWidget {
public:
    Disc(QString icon, const Tween& pulse, QWidget* parent) : QWidget(parent), icon_(std::move(icon)), pulse_(pulse) {
        setFixedSize(60, 60);
        connect(&pulse, &Tween::moved, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The disc grows from 56 to 59.36 across at full pulse, which still fits the fixed 60 by
        // 60 widget.
        const double d = 56 * (1 + 0.06 * pulse_.at());
        const QRectF r((width() - d) / 2, (height() - d) / 2, d, d);
        p.setPen(Qt::NoPen);
        p.setBrush(green());
        p.drawEllipse(r);
        // The inset stays at 16, so the symbol grows with the disc, from 24 to about 27 across.
        Symbol::draw(p, PillIcons::themeName(icon_), r.adjusted(16, 16, -16, -16).toRect(), Qt::white);
    }

private:
    QString icon_;
    const Tween& pulse_;
};

// The step that was shown, fading out over the one that takes its place.
class Leaving : public QWidget {
public:
    Leaving(QPixmap picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {
        // The picture lies over the new step, and clicks have to pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A grab on a scaled screen has more pixels than the panel has units; the size in units
        // makes the picture cover just the old panel's place.
        resize(picture_.deviceIndependentSize().toSize());
    }
    void setOpacity(double o) {
        opacity_ = o;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(opacity_);
        p.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    double opacity_ = 1;
};

// Room round the card for its shadow (24 soft, 10 down).
constexpr QMargins shadowRoom(24, 14, 24, 34);

// The card's room: it casts the card's soft shadow (black at 25 %, 24 soft, 10 down) in layers, so that it
// fades and scales with the card without an effect of its own.
class CardRoom : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The shadow sits 10 lower than the card and spreads up to 12, so it reaches 22 below and
        // 2 above, within the 34 and 14 of room. Raising either number may need wider margins.
        const QRectF card = QRectF(rect().marginsRemoved(shadowRoom)).translated(0, 10);
        constexpr int layers = 12;
        for (int k = layers; k >= 1; --k) {
            // Spreads run from 12 down to 1, largest first. Each layer is very faint (64 / 12 is 5
            // in whole numbers), and the shade deepens towards the card because more layers
            // overlap there.
            const double spread = 12.0 * k / layers;
            p.setBrush(QColor(0, 0, 0, 64 / layers));
            p.drawRoundedRect(card.adjusted(-spread, -spread, spread, spread), 18 + spread, 18 + spread);
        }
    }
};

QPushButton* forwardStyle(QPushButton* b) {
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 5px "
                                    "14px; font-weight: 600; }")
                         .arg(green().name()));
    b->setDefault(true);
    return b;
}

}  // namespace

HowToOverlay::HowToOverlay(HowToCenter& c, QWidget* parent) : QWidget(parent), c_(c) {
    setObjectName(QStringLiteral("howToOverlay"));
    connect(&presence_, &Tween::moved, this, &HowToOverlay::onPresence);
    // The motion also finishes after opening, so only a finished close that has reached zero
    // clears the card.
    connect(&presence_, &QAbstractAnimation::finished, this, [this] {
        if (closing_ && presence_.at() <= 0) closed();
    });
    stepFade_.setCurve(200, Motion::easeInOut());
    connect(&stepFade_, &Tween::moved, this, &HowToOverlay::onStepFade);
    setFocusPolicy(Qt::StrongFocus);
    connect(&c_, &HowToCenter::changed, this, &HowToOverlay::rebuild);
    if (parent) setGeometry(parent->rect());
    // A guide that is already open shows at once; with none, this ends in closed() and the overlay
    // starts hidden.
    rebuild();
}

QStringList HowToOverlay::tabs() const {
    QStringList out;
    for (QAbstractButton* t : tabs_) out << t->text();
    return out;
}

QString HowToOverlay::header() const { return header_ ? header_->text() : QString(); }
QString HowToOverlay::caption() const { return caption_ ? caption_->text() : QString(); }
QString HowToOverlay::stepTitle() const { return title_ ? title_->text() : QString(); }
QString HowToOverlay::stepDetail() const { return detail_ ? detail_->text() : QString(); }
QString HowToOverlay::tip() const { return tip_ ? tip_->text() : QString(); }

// Without a card, both opacity and scale read as 0.
double HowToOverlay::cardOpacity() const { return cardMotion_ ? cardMotion_->opacity() : 0; }
double HowToOverlay::cardScale() const { return cardMotion_ ? cardMotion_->scale() : 0; }

void HowToOverlay::dropCard() {
    // The old card goes once control is back in the event loop: the change may come from one of its buttons.
    if (card_) {
        card_->hide();
        card_->deleteLater();
    }
    // Deleting the card takes all its children with it, so every pointer into it is cleared now.
    // The motion handlers and the text getters test these for null and may run before the deletion
    // does.
    card_ = surface_ = disc_ = panel_ = leaving_ = nullptr;
    cardMotion_ = panelMotion_ = nullptr;
    tabs_.clear();
    markers_.clear();
    header_ = caption_ = title_ = detail_ = tip_ = nullptr;
    back_ = forward_ = nullptr;
}

// The order matters: hide() can bring hideEvent(), which calls back here while closing_ is set.
// With the flag down and the card gone first, it only puts the motions at rest.
void HowToOverlay::closed() {
    closing_ = false;
    identity_.clear();
    shownGuide_.clear();
    dropCard();
    pulse_.jump(0);
    stepFade_.jump(1);
    presence_.jump(0);
    hide();
}

void HowToOverlay::onPresence(double at) {
    // The scale follows the opacity: 0.95 at 0, 0.975 halfway and 1 when fully there.
    if (cardMotion_) cardMotion_->set(at, 0.95 + 0.05 * at);
    update();
}

// The new panel fades in as the picture of the old one fades out. At the end the picture is let go
// and its pointer cleared, so a later tick cannot touch it.
void HowToOverlay::onStepFade(double at) {
    if (panelMotion_) panelMotion_->set(at);
    if (auto* l = static_cast<Leaving*>(leaving_)) {
        l->setOpacity(1 - at);
        if (at >= 1) {
            l->deleteLater();
            leaving_ = nullptr;
        }
    }
}

// Runs at each change in the centre and brings the overlay in line with it. It closes when no
// guide is open; otherwise it notes how the old card looked, drops it, builds the new one and
// starts the motion that fits: a spring for opening, a cross-fade for a new step, none if the same
// step is still shown.
void HowToOverlay::rebuild() {
    const auto guide = c_.guide();
    if (!guide) {
        // Closing: the card eases out with the backdrop and takes no more clicks; hidden, it just goes.
        if (!card_ || !isVisible() || presence_.at() <= 0) return closed();
        closing_ = true;
        card_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Ends a step change under way, so the card leaves with one motion.
        stepFade_.settle();
        presence_.setCurve(180, Motion::easeOut());
        presence_.to(0);
        return;
    }

    // Moving within open guides cross-fades the step panel; opening anew springs the whole card in.
    const bool opening = !card_ || closing_ || !isVisible();
    // Guide and step together, such as "abc-2" for step 2 of guide "abc". If it is unchanged, the
    // card is rebuilt without a cross-fade.
    const QString identity = guide->id + QLatin1Char('-') + QString::number(c_.shownStep());
    QPixmap before;
    QPoint beforeAt;
    stepFade_.settle();
    // (Not while the card itself is still coming in: one motion at a time.)
    if (!opening && identity != identity_ && panel_ && !presence_.moving()) {
        // Has to happen before dropCard(), which clears panel_. A null picture later means there
        // is no cross-fade.
        before = panel_->grab();
        beforeAt = panel_->pos();
    }
    // Within the same guide the step markers ease from how they stood at the step before.
    const int from = !before.isNull() && shownGuide_ == guide->id ? shownStep_ : c_.shownStep();
    // Noted only now, since the tests above compare with the old values.
    identity_ = identity;
    shownGuide_ = guide->id;
    shownStep_ = c_.shownStep();
    // Kept for the spring at the end, because closing_ is cleared before then.
    const bool wasClosing = closing_;
    closing_ = false;
    dropCard();

    const QList<HowTo> guides = c_.guides();
    const int shownTool = c_.shownTool();
    const int shown = c_.shownStep();
    // The centre must give a guide with at least one step and a shown step within its list; the
    // index is not checked here.
    const HowStep& step = guide->steps[shown];

    card_ = new CardRoom(this);
    // The effect sits on the outer room, so the shadow fades and scales together with the card.
    cardMotion_ = new MotionEffect({0.5, 0.5}, card_);
    card_->setGraphicsEffect(cardMotion_);
    auto* room = new QVBoxLayout(card_);
    room->setContentsMargins(shadowRoom);
    auto* card = new CardSurface(card_);
    surface_ = card;
    room->addWidget(card);
    card->setFixedWidth(560);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(22, 22, 22, 22);
    col->setSpacing(16);

    // Header: the guide's name, or one tab per guide.
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    // One guide gets a heading and no tabs; otherwise header_ stays null and header() returns an
    // empty string.
    if (guides.size() == 1) {
        auto* icon = new QLabel(card);
        icon->setPixmap(tinted(guide->icon, green(), 14));
        head->addWidget(icon);
        header_ = text(QStringLiteral("How to use ") + guide->name, 13, QFont::DemiBold, green(), card);
        head->addWidget(header_);
    } else {
        for (int i = 0; i < guides.size(); ++i) {
            const bool on = i == shownTool;
            auto* tab =
                new QPushButton(QIcon(tinted(guides[i].icon, on ? QColor(Qt::white) : TextLook::primary(this), 12)),
                                guides[i].name, card);
            tab->setFlat(true);
            tab->setCursor(Qt::PointingHandCursor);
            tab->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 12px; "
                                              "padding: 5px 10px; font-size: 12px; font-weight: %3; }")
                                   .arg(on ? green().name(QColor::HexArgb) : alpha(green(), 0.1).name(QColor::HexArgb),
                                        on ? QStringLiteral("white") : TextLook::primary(this).name(),
                                        on ? QStringLiteral("600") : QStringLiteral("400")));
            connect(tab, &QPushButton::clicked, this, [this, i] { c_.pickTool(i); });
            tabs_ << tab;
            head->addWidget(tab);
        }
    }
    head->addStretch(1);
    auto* close = new QPushButton(card);
    close->setIcon(Symbol::icon(QStringLiteral("window-close-symbolic")));
    close->setFlat(true);
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, [this] { c_.close(); });
    head->addWidget(close);
    col->addLayout(head);

    // Step markers joined by connectors that take the remaining width.
    auto* marks = new QHBoxLayout;
    marks->setSpacing(6);
    const int count = int(guide->steps.size());
    for (int n = 0; n < count; ++n) {
        // With `from` equal to the shown step, as on opening, the marker is simply drawn in its
        // final state.
        auto* m = new Marker(n, shown, from, stepFade_, card);
        connect(m, &QAbstractButton::clicked, this, [this, n] { c_.pickStep(n); });
        markers_ << m;
        marks->addWidget(m);
        if (n + 1 < count) {
            // Connector n joins markers n and n + 1 and is green once step n is done: with step 2
            // shown, connectors 0 and 1 are green.
            auto linkColour = [](int n, int at) { return n < at ? alpha(green(), 0.5) : Theme::line().resolve(); };
            auto* link = new Capsule(linkColour(n, from), linkColour(n, shown), stepFade_, card);
            link->setFixedHeight(2);
            marks->addWidget(link, 1, Qt::AlignVCenter);
        }
    }
    col->addLayout(marks);

    // The step itself.
    auto* panel = new StepPanel(card);
    panel_ = panel;
    // A second effect inside the card's own, so the panel can fade while the card around it stays
    // put.
    panelMotion_ = new MotionEffect({0.5, 0.5}, panel);
    panel->setGraphicsEffect(panelMotion_);
    auto* prow = new QHBoxLayout(panel);
    prow->setContentsMargins(20, 18, 20, 18);
    prow->setSpacing(18);
    disc_ = new Disc(step.icon, pulse_, panel);
    prow->addWidget(disc_, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(6);
    auto* capRow = new QHBoxLayout;
    capRow->setSpacing(8);
    // Step 1 of a guide with four steps reads "STEP 2 OF 4".
    caption_ = text(QStringLiteral("STEP %1 OF %2").arg(shown + 1).arg(count), 11, QFont::Bold, green(), panel);
    QFont capFont = caption_->font();
    capFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    caption_->setFont(capFont);
    capRow->addWidget(caption_);
    for (int n = 0; n < count; ++n) {
        // Capsules up to and including the current step are green, and the current one is also
        // wider, 22 against 10.
        auto* pip = new Capsule(n <= shown ? green() : Theme::line().resolve(), panel);
        pip->setFixedSize(n == shown ? 22 : 10, 6);
        capRow->addWidget(pip, 0, Qt::AlignVCenter);
    }
    capRow->addStretch(1);
    lines->addLayout(capRow);
    title_ = text(step.title, 24, QFont::DemiBold, TextLook::primary(this), panel);
    QFont serif = title_->font();
    serif.setFamilies({QStringLiteral("serif")});
    serif.setStyleHint(QFont::Serif);
    title_->setFont(serif);
    title_->setWordWrap(true);
    lines->addWidget(title_);
    detail_ = text(step.detail, 14, QFont::Normal, TextLook::secondary(this), panel);
    detail_->setWordWrap(true);
    lines->addWidget(detail_);
    prow->addLayout(lines, 1);
    col->addWidget(panel);

    // The tip waits for the last step; until then tip_ stays null and tip() is empty.
    if (c_.lastStep() && guide->tip) {
        auto* tipRow = new QHBoxLayout;
        tipRow->setSpacing(6);
        auto* bulb = new QLabel(card);
        bulb->setPixmap(tinted(QStringLiteral("dialog-information-symbolic"), TextLook::secondary(this), 12));
        tipRow->addWidget(bulb, 0, Qt::AlignTop);
        tip_ = text(*guide->tip, 12, QFont::Normal, TextLook::secondary(this), card);
        tip_->setWordWrap(true);
        tipRow->addWidget(tip_, 1);
        col->addLayout(tipRow);
    }

    auto* nav = new QHBoxLayout;
    if (shown >= 1) {
        back_ = new QPushButton(Symbol::icon(QStringLiteral("go-previous-symbolic")), QStringLiteral("Back"), card);
        connect(back_, &QPushButton::clicked, this, [this] { c_.back(); });
        nav->addWidget(back_);
    }
    nav->addStretch(1);
    const QString label = c_.forwardLabel();
    forward_ = forwardStyle(new QPushButton(label, card));
    // The icon depends on the exact words: if the centre's final label changes, this text must
    // change with it, or the last step gets a chevron too.
    if (label != QLatin1String("Got it")) {
        forward_->setIcon(Symbol::icon(QStringLiteral("go-next-symbolic")));
        forward_->setLayoutDirection(Qt::RightToLeft);  // the chevron after the title
    }
    connect(forward_, &QPushButton::clicked, this, [this] { c_.forward(); });
    nav->addWidget(forward_);
    col->addLayout(nav);

    if (parentWidget()) setGeometry(parentWidget()->rect());
    // Placed before it is shown, so the card does not appear first in the corner.
    place();
    card_->show();
    show();
    raise();
    // Escape and Return reach keyPressEvent() only while the overlay has the focus.
    setFocus(Qt::OtherFocusReason);

    if (!before.isNull()) {
        // A child of the card's surface, because beforeAt was measured in the old surface. Made
        // last, it lies on top of the new panel.
        auto* leaving = new Leaving(before, surface_);
        leaving->move(beforeAt);
        leaving->show();
        leaving_ = leaving;
        // Started only once leaving_ is set, so the first tick already reaches both the picture
        // and the new panel.
        stepFade_.jump(0);
        stepFade_.to(1);
    } else {
        stepFade_.jump(1);
    }
    if (opening) {
        presence_.setSpring(0.3, 0.85);
        // show() does not make the overlay visible while its parent is hidden.
        if (!isVisible()) {
            presence_.jump(1);  // nothing to see it come: it is simply there
        } else {
            if (!wasClosing) presence_.jump(0);  // a card on its way out turns back from where it is
            presence_.to(1);
        }
    }
    // The card's effect is new at every rebuild. A change of step starts no presence motion, so
    // the present opacity and scale must be set by hand.
    onPresence(presence_.at());
    // A pulse already going is left alone, or the disc would start its breath again at every step.
    if (isVisible() && !pulse_.moving()) pulse_.breathe(900, Motion::easeInOut());
}

void HowToOverlay::place() {
    if (!card_) return;
    card_->adjustSize();
    // The card itself, not the room for its shadow, sits in the middle.
    const QRect inner = card_->rect().marginsRemoved(shadowRoom);
    // For an overlay of 800 by 600 and a card of 560 by 400, the room goes to (96, 86) and the
    // card inside it to (120, 100). If the card is taller than the overlay, its top stays at the
    // overlay's top edge and the bottom is cut off.
    card_->move((width() - inner.width()) / 2 - inner.left(),
                std::max(0, (height() - inner.height()) / 2) - inner.top());
}

void HowToOverlay::resizeEvent(QResizeEvent*) { place(); }

void HowToOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // hideEvent() stops the breathing, so it starts again here when an open card comes back into
    // view.
    if (card_ && !closing_ && !pulse_.moving()) pulse_.breathe(900, Motion::easeInOut());
}

void HowToOverlay::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing moves unseen: a close under way is done, the rest stands at its end.
    pulse_.jump(0);
    // Settling also lets go of the old step's picture, through onStepFade().
    stepFade_.settle();
    if (closing_) {
        closed();
        return;
    }
    // A card still open is fully there when shown again, without springing in a second time.
    presence_.jump(card_ ? 1 : 0);
    onPresence(presence_.at());
}

void HowToOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Alpha is 71 of 255 at most, about 28 %. The clamp holds it there should the spring overshoot
    // 1.
    p.fillRect(rect(), QColor(0, 0, 0, int(std::lround(71 * std::clamp(presence_.at(), 0.0, 1.0)))));
}

void HowToOverlay::mousePressEvent(QMouseEvent* event) {
    // The card's own children take their clicks; anything reaching the overlay is the backdrop's.
    if (closing_) return;
    // The surface's geometry is relative to the room, hence the shift by the room's position. A
    // click on a blank part of the card does nothing, while one on the shadow round it closes the
    // guide.
    if (surface_ && surface_->geometry().translated(card_->pos()).contains(event->position().toPoint())) return;
    c_.close();
}

void HowToOverlay::keyPressEvent(QKeyEvent* event) {
    // A card on its way out must not be moved forward or closed again by a key.
    if (closing_) return QWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape) return c_.close();
    // The overlay holds the focus itself, so Return is passed on here and does the same as a click
    // on the forward button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return c_.forward();
    QWidget::keyPressEvent(event);
}

// A click hands the ids to the shared centre and does nothing else; the button neither knows nor
// holds an overlay.
HowToButton::HowToButton(const QStringList& ids, QWidget* parent) : QAbstractButton(parent), ids_(ids) {
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("How to use this, step by step"));
    setAccessibleName(QStringLiteral("How to use this, step by step"));
    connect(this, &QAbstractButton::clicked, this, [this] { HowToCenter::shared().show(ids_); });
}

void HowToButton::enterEvent(QEnterEvent*) {
    hover_ = true;
    update();
}

void HowToButton::leaveEvent(QEvent*) {
    hover_ = false;
    update();
}

void HowToButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(alpha(green(), 0.5), 1));
    // Under the pointer the colours swap: a full green disc with a white mark in place of a pale
    // disc with a green one.
    p.setBrush(hover_ ? green() : alpha(green(), 0.12));
    p.drawEllipse(r);
    p.setPen(hover_ ? QColor(Qt::white) : green());
    p.setFont(TextLook::font(13, QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("?"));
}
