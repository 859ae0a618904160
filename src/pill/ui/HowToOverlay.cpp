#include "pill/ui/HowToOverlay.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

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
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    Symbol::draw(p, PillIcons::themeName(symbol), QRect(0, 0, size, size), colour);
    return pm;
}

QLabel* text(const QString& s, int size, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(s, parent);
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
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(alpha(green(), 0.35), 1));
        p.setBrush(Theme::card().resolve());
        p.drawRoundedRect(r, 18, 18);
    }
};

// One step marker: done (check), current (filled) or later (line colour).
class Marker : public QAbstractButton {
public:
    Marker(int n, int shown, QWidget* parent) : QAbstractButton(parent), n_(n), shown_(shown) {
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QString::number(n + 1));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor fill = n_ == shown_ ? green() : n_ < shown_ ? alpha(green(), 0.25) : Theme::line().resolve();
        p.setBrush(fill);
        p.drawEllipse(rect());
        if (n_ < shown_) {
            Symbol::draw(p, QStringLiteral("object-select-symbolic"), rect().adjusted(5, 5, -5, -5), green());
            return;
        }
        p.setPen(n_ == shown_ ? QColor(Qt::white) : TextLook::secondary(this));
        p.setFont(TextLook::font(11, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, QString::number(n_ + 1));
    }

private:
    int n_, shown_;
};

// A 2-high connector between markers, or one of the small progress capsules.
class Capsule : public QWidget {
public:
    Capsule(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    }

private:
    QColor colour_;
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
        p.setClipPath(clip);
        p.fillRect(rect(), alpha(green(), 0.08));
        p.fillRect(QRect(0, 0, 5, height()), green());
    }
};

// The step's symbol on a green disc that breathes with the overlay's pulse.
class Disc : public QWidget {
public:
    Disc(QString icon, const bool& pulse, QWidget* parent) : QWidget(parent), icon_(std::move(icon)), pulse_(pulse) {
        setFixedSize(60, 60);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double d = 56 * (pulse_ ? 1.06 : 1.0);
        const QRectF r((width() - d) / 2, (height() - d) / 2, d, d);
        p.setPen(Qt::NoPen);
        p.setBrush(green());
        p.drawEllipse(r);
        Symbol::draw(p, PillIcons::themeName(icon_), r.adjusted(16, 16, -16, -16).toRect(), Qt::white);
    }

private:
    QString icon_;
    const bool& pulse_;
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
    setFocusPolicy(Qt::StrongFocus);
    connect(&c_, &HowToCenter::changed, this, &HowToOverlay::rebuild);
    if (parent) setGeometry(parent->rect());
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

void HowToOverlay::rebuild() {
    // The old card goes once control is back in the event loop: the change may come from one of its buttons.
    if (card_) {
        card_->hide();
        card_->deleteLater();
    }
    card_ = nullptr;
    disc_ = nullptr;
    tabs_.clear();
    markers_.clear();
    header_ = caption_ = title_ = detail_ = tip_ = nullptr;
    back_ = forward_ = nullptr;

    const auto guide = c_.guide();
    if (!guide) {
        if (pulseTimer_) killTimer(pulseTimer_);
        pulseTimer_ = 0;
        hide();
        return;
    }
    const QList<HowTo> guides = c_.guides();
    const int shownTool = c_.shownTool();
    const int shown = c_.shownStep();
    const HowStep& step = guide->steps[shown];

    auto* card = new CardSurface(this);
    card_ = card;
    card->setFixedWidth(560);
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setColor(QColor(0, 0, 0, 64));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 10);
    card->setGraphicsEffect(shadow);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(22, 22, 22, 22);
    col->setSpacing(16);

    // Header: the guide's name, or one tab per guide.
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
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
        auto* m = new Marker(n, shown, card);
        connect(m, &QAbstractButton::clicked, this, [this, n] { c_.pickStep(n); });
        markers_ << m;
        marks->addWidget(m);
        if (n + 1 < count) {
            auto* link = new Capsule(n < shown ? alpha(green(), 0.5) : Theme::line().resolve(), card);
            link->setFixedHeight(2);
            marks->addWidget(link, 1, Qt::AlignVCenter);
        }
    }
    col->addLayout(marks);

    // The step itself.
    auto* panel = new StepPanel(card);
    auto* prow = new QHBoxLayout(panel);
    prow->setContentsMargins(20, 18, 20, 18);
    prow->setSpacing(18);
    disc_ = new Disc(step.icon, pulse_, panel);
    prow->addWidget(disc_, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(6);
    auto* capRow = new QHBoxLayout;
    capRow->setSpacing(8);
    caption_ = text(QStringLiteral("STEP %1 OF %2").arg(shown + 1).arg(count), 11, QFont::Bold, green(), panel);
    QFont capFont = caption_->font();
    capFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    caption_->setFont(capFont);
    capRow->addWidget(caption_);
    for (int n = 0; n < count; ++n) {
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
    if (label != QLatin1String("Got it")) {
        forward_->setIcon(Symbol::icon(QStringLiteral("go-next-symbolic")));
        forward_->setLayoutDirection(Qt::RightToLeft);  // the chevron after the title
    }
    connect(forward_, &QPushButton::clicked, this, [this] { c_.forward(); });
    nav->addWidget(forward_);
    col->addLayout(nav);

    if (!pulseTimer_) pulseTimer_ = startTimer(900);
    if (parentWidget()) setGeometry(parentWidget()->rect());
    place();
    card->show();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void HowToOverlay::place() {
    if (!card_) return;
    card_->adjustSize();
    card_->move((width() - card_->width()) / 2, std::max(0, (height() - card_->height()) / 2));
}

void HowToOverlay::resizeEvent(QResizeEvent*) { place(); }

void HowToOverlay::timerEvent(QTimerEvent* event) {
    if (event->timerId() != pulseTimer_) return QWidget::timerEvent(event);
    pulse_ = !pulse_;
    if (disc_) disc_->update();
}

void HowToOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 71));
}

void HowToOverlay::mousePressEvent(QMouseEvent* event) {
    // The card's own children take their clicks; anything reaching the overlay is the backdrop's.
    if (card_ && card_->geometry().contains(event->position().toPoint())) return;
    c_.close();
}

void HowToOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return c_.close();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return c_.forward();
    QWidget::keyPressEvent(event);
}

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
    p.setBrush(hover_ ? green() : alpha(green(), 0.12));
    p.drawEllipse(r);
    p.setPen(hover_ ? QColor(Qt::white) : green());
    p.setFont(TextLook::font(13, QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("?"));
}
