#include "correction/ui/FixChooserView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/Log.h"
#include "correction/ui/BarSymbols.h"
#include "correction/ui/Capsule.h"
#include "input/ui/VisualEffect.h"
#include "look/Theme.h"

namespace {

constexpr double kRadius = 18;
constexpr int kRoom = 6;  // for the outline and the shadow

QLabel* label(const QString& text, int pointSize, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setWeight(weight);
    l->setFont(f);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    return l;
}

QColor secondary(const QWidget* w) {
    QColor c = w->palette().color(QPalette::WindowText);
    c.setAlphaF(0.6);
    return c;
}

QColor primary(const QWidget* w) { return w->palette().color(QPalette::WindowText); }

QColor alpha(QColor c, double a) {
    c.setAlphaF(a);
    return c;
}

// A small busy indicator.
QWidget* spinner(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(36, 8);
    bar->setObjectName(QStringLiteral("working"));
    return bar;
}

QString chipText(Tone tone) {
    if (tone == Tone::concise) return QStringLiteral("Shorter");
    if (tone == Tone::flourish) return QStringLiteral("Longer");
    return tone.label();
}

}  // namespace

QColor FixChooserView::red() { return QColor(0xE0, 0x3B, 0x30); }
QColor FixChooserView::green() { return Theme::accent(); }
QColor FixChooserView::orange() { return QColor(0xF0, 0x8C, 0x00); }

FixChooserView::FixChooserView(FixChooser& m, QWidget* parent) : QWidget(parent), m_(m) {
    setAttribute(Qt::WA_Hover);
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(kRoom + 16, kRoom + 12, kRoom + 16, kRoom + 12);
    outer_->setSizeConstraint(QLayout::SetFixedSize);
    connect(&m_, &FixChooser::changed, this, &FixChooserView::rebuild);
    connect(&m_, &FixChooser::flashed, this, &FixChooserView::flash);
    rebuild();
}

void FixChooserView::rebuild() {
    if (content_) {
        outer_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(titleLine());
    for (const FixOffer& offer : m_.offers()) column->addWidget(offerRow(offer));
    if (m_.massage()) column->addWidget(massageRow());
    outer_->addWidget(content_);
    content_->show();
    update();
}

void FixChooserView::flash() {
    const int run = flashRun_;
    for (int step = 0; step < 6; ++step)
        QTimer::singleShot(150 * step, this, [this, step, run] {
            if (run == flashRun_) setPulse(step % 2 == 0);
        });
}

void FixChooserView::setPulse(bool on) {
    pulse_ = on;
    if (glowing_) glowing_->stop();
    auto* ease = new QVariantAnimation(this);
    ease->setDuration(130);
    ease->setEasingCurve(QEasingCurve::InOutQuad);
    ease->setStartValue(glow_);
    ease->setEndValue(on ? 1.0 : 0.0);
    connect(ease, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        glow_ = v.toDouble();
        update();
    });
    glowing_ = ease;
    ease->start(QAbstractAnimation::DeleteWhenStopped);
}

bool FixChooserView::glowing() const { return glowing_ && glowing_->state() == QAbstractAnimation::Running; }

void FixChooserView::hideEvent(QHideEvent*) {
    // Nothing runs for a card no one sees; it comes back unlit.
    ++flashRun_;
    if (glowing_) glowing_->stop();
    pulse_ = false;
    glow_ = 0;
}

QWidget* FixChooserView::titleLine() {
    auto* row = new QWidget(content_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    QLabel* text = nullptr;
    if (!m_.offers().isEmpty()) {
        line->addWidget(new SymbolMark(BarSymbols::Name::exclamationCircle, 12, red(), row));
        text = label(m_.offers().size() == 1 ? QStringLiteral("This might be misheard · tap the right word")
                                             : QStringLiteral("These might be misheard · tap the right words"),
                     12, QFont::DemiBold, red(), row);
    } else {
        line->addWidget(new SymbolMark(BarSymbols::Name::sparkles, 12, green(), row));
        text = label(m_.massageTitle().value_or(QStringLiteral("That was a long one · want it reworded?")), 12,
                     QFont::DemiBold, secondary(this), row);
    }
    text->setObjectName(QStringLiteral("title"));
    line->addWidget(text);
    line->addSpacing(16);
    line->addStretch(1);
    auto* close =
        new Capsule(QString(), {secondary(this), Qt::transparent, Qt::transparent, 1, 2, 0, 10, QFont::Bold}, row);
    close->setSymbol(BarSymbols::Name::xmark);
    close->setObjectName(QStringLiteral("close"));
    close->setToolTip(QStringLiteral("Not now"));
    connect(close, &QAbstractButton::clicked, this, [this] { m_.closeAll(); });
    line->addWidget(close);
    return row;
}

QWidget* FixChooserView::offerRow(const FixOffer& offer) {
    using Case = FixOffer::State::Case;
    auto* row = new QWidget(content_);
    row->setObjectName(QStringLiteral("offer"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const Case state = offer.state.which;
    const bool live = state == Case::open || state == Case::working;
    Capsule::Look wordLook{live ? red() : secondary(this),
                           Qt::transparent,
                           alpha(red(), state == Case::open ? 0.9 : 0.25),
                           1.5,
                           9,
                           4,
                           13,
                           QFont::DemiBold,
                           state == Case::fixed};
    auto* word = new Capsule(QStringLiteral("“") + offer.target + QStringLiteral("”"), wordLook, row);
    word->setObjectName(QStringLiteral("word"));
    word->setEnabled(false);
    line->addWidget(word);
    line->addWidget(new SymbolMark(BarSymbols::Name::arrowRight, 10, secondary(this), row));

    // While another row's fix is being carried out, this one waits: its buttons do nothing until then.
    const bool waitTurn = m_.picking();
    switch (state) {
        case Case::open: {
            const QStringList shown = offer.options.mid(0, 3);
            for (int i = 0; i < shown.size(); ++i) {
                const Capsule::Look look =
                    i == 0 ? Capsule::Look{Qt::white, green(), Qt::transparent, 1, 12, 5, 13}
                           : Capsule::Look{primary(this), alpha(primary(this), 0.1), Qt::transparent, 1, 12, 5, 13};
                auto* option = new Capsule(shown[i], look, row);
                option->setObjectName(QStringLiteral("option"));
                option->setToolTip(QStringLiteral("Swap in “") + shown[i] + QStringLiteral("”"));
                option->setEnabled(!waitTurn);
                connect(option, &QAbstractButton::clicked, this,
                        [this, id = offer.id, text = shown[i]] { m_.choose(id, text); });
                line->addWidget(option);
            }
            auto* keep = new Capsule(
                QStringLiteral("Keep"),
                {secondary(this), Qt::transparent, alpha(secondary(this), 0.5), 1, 10, 5, 12, QFont::Medium}, row);
            keep->setObjectName(QStringLiteral("keep"));
            keep->setToolTip(QStringLiteral("It was right"));
            keep->setEnabled(!waitTurn);
            connect(keep, &QAbstractButton::clicked, this, [this, id = offer.id] { m_.choose(id, std::nullopt); });
            line->addWidget(keep);
            break;
        }
        case Case::working:
            line->addWidget(spinner(row));
            break;
        case Case::kept: {
            QLabel* kept = label(QStringLiteral("Kept"), 12, QFont::Normal, secondary(this), row);
            kept->setObjectName(QStringLiteral("kept"));
            line->addWidget(kept);
            break;
        }
        case Case::fixed: {
            line->addWidget(new SymbolMark(BarSymbols::Name::checkCircle, 13, green(), row));
            QLabel* done = label(offer.state.text, 13, QFont::DemiBold, green(), row);
            done->setObjectName(QStringLiteral("fixed"));
            line->addWidget(done);
            break;
        }
    }
    line->addStretch(1);
    return row;
}

QWidget* FixChooserView::massageRow() {
    using Case = FixChooser::MassageState::Case;
    const FixChooser::MassageState state = *m_.massage();
    auto* row = new QWidget(content_);
    row->setObjectName(QStringLiteral("massage"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(7);
    if (state.which == Case::ask) {
        auto* ask =
            new Capsule(QStringLiteral("Massage this"), {Qt::white, green(), Qt::transparent, 1, 12, 5, 12}, row);
        ask->setSymbol(BarSymbols::Name::sparkles);
        ask->setObjectName(QStringLiteral("massageThis"));
        ask->setToolTip(QStringLiteral("Show the tones"));
        connect(ask, &QAbstractButton::clicked, this, [this] { m_.openDials(); });
        line->addWidget(ask);
        line->addStretch(1);
        return row;
    }
    line->addWidget(label(QStringLiteral("Massage this?"), 13, QFont::DemiBold, green(), row), 0, Qt::AlignTop);
    auto* stack = new QWidget(row);
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const FixChooser::DialRow& dial : FixChooser::dials()) {
        auto* dialRow = new QWidget(stack);
        auto* chips = new QHBoxLayout(dialRow);
        chips->setContentsMargins(0, 0, 0, 0);
        chips->setSpacing(6);
        QLabel* name = label(dial.label, 10, QFont::DemiBold, secondary(this), dialRow);
        name->setFixedWidth(48);
        chips->addWidget(name);
        for (Tone tone : dial.tones) {
            const bool picked = m_.blend().contains(tone);
            const Capsule::Look look =
                picked ? Capsule::Look{Qt::white, green(), green(), 1, 10, 4, 12}
                       : Capsule::Look{primary(this), alpha(green(), 0.12), alpha(green(), 0.45), 1, 10, 4, 12};
            auto* chip = new Capsule(chipText(tone), look, dialRow);
            if (picked) chip->setSymbol(BarSymbols::Name::check, 9);
            chip->setObjectName(QStringLiteral("chip-") + tone.rawValue());
            chip->setCheckable(true);
            chip->setChecked(picked);
            chip->setToolTip(tone.example());
            connect(chip, &QAbstractButton::clicked, this, [this, tone] { m_.toggle(tone); });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        column->addWidget(dialRow);
    }
    auto* status = new QWidget(stack);
    status->setObjectName(QStringLiteral("status"));
    auto* statusLine = new QHBoxLayout(status);
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(8);
    switch (state.which) {
        case Case::working:
            statusLine->addWidget(spinner(status));
            statusLine->addWidget(label(QStringLiteral("Massaging · ") + state.name + QStringLiteral("…"), 12,
                                        QFont::Normal, secondary(this), status));
            break;
        case Case::done: {
            statusLine->addWidget(new SymbolMark(BarSymbols::Name::checkCircle, 12, green(), status));
            statusLine->addWidget(label(state.name, 12, QFont::DemiBold, green(), status));
            auto* back =
                new Capsule(QStringLiteral("Back"),
                            {primary(this), Qt::transparent, alpha(secondary(this), 0.6), 1, 10, 4, 12}, status);
            back->setSymbol(BarSymbols::Name::turnBack);
            back->setObjectName(QStringLiteral("back"));
            back->setToolTip(QStringLiteral("Put back the original"));
            connect(back, &QAbstractButton::clicked, this, [this] {
                slog(QStringLiteral("massage bar: tapped Back"));
                m_.undoMassage();
            });
            statusLine->addWidget(back);
            auto* again =
                new Capsule(QStringLiteral("Again"), {Qt::white, green(), Qt::transparent, 1, 12, 4, 12}, status);
            again->setSymbol(BarSymbols::Name::turnAgain);
            again->setObjectName(QStringLiteral("again"));
            again->setToolTip(QStringLiteral("Another version with the same dials"));
            connect(again, &QAbstractButton::clicked, this, [this] { m_.run(true); });
            statusLine->addWidget(again);
            break;
        }
        case Case::failed:
            statusLine->addWidget(
                label(QStringLiteral("Couldn't change it · try another mix"), 11, QFont::Medium, orange(), status));
            break;
        case Case::open:
            statusLine->addWidget(label(QStringLiteral("Pick from any row · it rewrites in place"), 11, QFont::Normal,
                                        secondary(this), status));
            break;
        case Case::ask:
            break;
    }
    statusLine->addStretch(1);
    column->addWidget(status);
    line->addWidget(stack);
    return row;
}

void FixChooserView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kRoom, kRoom, -kRoom, -kRoom);
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    VisualEffect::paint(p, shape);
    QColor outline = m_.offers().isEmpty() ? green() : red();
    outline.setAlphaF(0.6 + 0.4 * glow_);
    p.strokePath(shape, QPen(outline, 1.5 + 1.5 * glow_));
}

void FixChooserView::enterEvent(QEnterEvent*) { m_.setHovering(true); }
void FixChooserView::leaveEvent(QEvent*) { m_.setHovering(false); }
