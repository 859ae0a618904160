/*
 * Builds the floating panel that praises practised words and runs its life on screen. The view
 * lays out one row for each hit: the word on a coloured chip, its use count with an optional
 * second line, and progress dots. Showing a bubble replaces the last panel, places the new one at
 * the bottom right of the primary screen, fades it in and starts a timer that fades it out. The
 * pointer to the current panel ties these steps together: a fade-out goes ahead only if its panel
 * is still the current one.
 */
#include "vocabulary/ui/WordBubble.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "input/ui/PanelWindow.h"
#include "input/ui/VisualEffect.h"
#include "look/TextLook.h"
#include "pill/Pill.h"
#include "vocabulary/ui/ProgressDots.h"

namespace {

constexpr int kEdge = 16;     // from the right of the work area
constexpr int kAbove = 84;    // above the bottom of the work area
constexpr int kFadeIn = 250;  // ms
constexpr int kFadeOut = 400;

QLabel* text(const QString& s, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(s, parent);
    label->setTextFormat(Qt::PlainText);  // words the user said, never markup
    label->setFont(font);
    TextLook::setColor(label, colour);
    return label;
}

// The word on a rounded patch of its mark colour.
class Chip : public QLabel {
public:
    Chip(const QString& word, QColor fill, QWidget* parent) : QLabel(word, parent), fill_(fill) {
        setTextFormat(Qt::PlainText);
        QFont f = TextLook::font(15, QFont::Black);
        f.setStyleHint(QFont::Serif);
        f.setFamilies({QStringLiteral("serif")});
        setFont(f);
        // The patch fills the whole label, so these margins are what keeps the letters off its
        // edge.
        setContentsMargins(8, 3, 8, 3);
        // Black in any theme, because the patch colour depends on the use count alone.
        TextLook::setColor(this, Qt::black);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        // QLabel opens a painter of its own on this widget, and two may not be active on it at
        // once, so this one ends first. The patch has to be down before the text is drawn over it.
        p.end();
        QLabel::paintEvent(event);
    }

private:
    QColor fill_;
};

}  // namespace

QColor WordBubbleView::mark(int nth) {
    const auto [red, green, blue] = VocabStore::markColour(nth);
    return QColor::fromRgbF(red, green, blue);
}

QString WordBubbleView::header(int hits) {
    return hits == 1 ? QStringLiteral("New word used") : QStringLiteral("New words used");
}

// The choice hangs on the fixed bound 2, while the number shown comes from kOwnAfter, so a change
// to one calls for a look at the other. From the third use on the meaning is returned, and an
// empty one makes the view leave the line out.
QString WordBubbleView::second(const WordHit& hit) {
    if (hit.nth <= 2) return QStringLiteral("%1 more to make it yours").arg(VocabStore::kOwnAfter - hit.nth);
    return hit.meaning;
}

WordBubbleView::WordBubbleView(const QList<WordHit>& hits, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* effect = new VisualEffect(16, this);
    outer->addWidget(effect);
    auto* column = new QVBoxLayout(effect);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    const QColor secondary = TextLook::secondary(this);
    QLabel* head = text(header(int(hits.size())).toUpper(), TextLook::font(11, QFont::Bold), secondary, effect);
    head->setObjectName(QStringLiteral("header"));
    column->addWidget(head);
    for (const WordHit& hit : hits) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* chip = new Chip(hit.word, mark(hit.nth), effect);
        chip->setObjectName(QStringLiteral("word"));
        row->addWidget(chip, 0, Qt::AlignVCenter);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(1);
        QLabel* ordinal =
            text(VocabStore::ordinal(hit.nth), TextLook::font(12, QFont::DemiBold), TextLook::primary(this), effect);
        ordinal->setObjectName(QStringLiteral("ordinal"));
        lines->addWidget(ordinal);
        if (const QString more = second(hit); !more.isEmpty()) {
            QLabel* line = text(more, TextLook::font(11), secondary, effect);
            line->setObjectName(QStringLiteral("second"));
            lines->addWidget(line);
        }
        row->addLayout(lines);
        QColor rest = TextLook::secondary(this);
        // Empty dots keep the secondary colour at 30% of its own opacity: an alpha of 0.5 becomes
        // 0.15.
        rest.setAlphaF(rest.alphaF() * 0.3f);
        row->addWidget(new ProgressDots(hit.nth, mark(hit.nth), rest, 3, effect), 0, Qt::AlignVCenter);
        column->addLayout(row);
    }
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

WordBubble::WordBubble() = default;

WordBubble::~WordBubble() {
    // The timer's callback holds a bare `this`, so it must not outlive the bubble.
    hideWork_.cancel();
    // The panel was made without a parent, so it is freed here; deleting null is harmless if it
    // has already gone.
    delete panel_.data();
}

// A message time of 1.2 s gives 2.0 s. One of 0.3 s would give 0.5 s and is raised to 0.8 s, which
// still leaves the 250 ms fade-in time to end before the fade-out starts.
double WordBubble::stay() {
    return std::max(Pill::num(QString::fromLatin1(Pill::Key::messageStay), Pill::Default::messageStay) * 5.0 / 3.0,
                    0.8);
}

void WordBubble::show(const QList<WordHit>& hits) {
    if (hits.isEmpty()) return;
    // A faded panel is hidden but not deleted, so this also clears away a bubble that left the
    // screen long ago.
    if (panel_) {
        // Gone at once, without fading; a fade of its own still running ends with it.
        panel_->hide();
        panel_->deleteLater();
    }
    auto* panel = new WordBubbleView(hits);
    PanelWindow::prepare(panel);
    panel->adjustSize();
    panel->resize(panel->sizeHint());
    // The view's constructor makes a VisualEffect in every case, so findChild has one to return.
    PanelWindow::shape(panel, panel->findChild<VisualEffect*>()->shape());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // QRect's right() and bottom() are one less than the true edge, hence the + 1. In a 1920
        // by 1040 area at the origin, a 200 by 60 panel lands at x = 1919 + 1 - 200 - 16 = 1704
        // and y = 1039 + 1 - 84 - 60 = 896.
        panel->move(area.right() + 1 - panel->width() - kEdge, area.bottom() + 1 - kAbove - panel->height());
    }
    // Fully transparent before it is presented, or the panel would flash at full strength ahead of
    // the fade. The animation has no start value and so begins from this 0.
    panel->setWindowOpacity(0);
    PanelWindow::present(panel);
    auto* fadeIn = new QPropertyAnimation(panel, "windowOpacity", panel);
    fadeIn->setDuration(kFadeIn);
    fadeIn->setEndValue(1.0);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    panel_ = panel;

    hideWork_.cancel();
    QPointer<QWidget> shown(panel);
    // The stay counts from the start of the fade-in: with 2.0 s the fade-out begins at 2.0 s and
    // the panel is hidden at 2.4 s.
    hideWork_ = Clock::shared().after(stay(), [this, shown] { fadeOut(shown); });
}

void WordBubble::fadeOut(QPointer<QWidget> panel) {
    // Only the bubble this fade was started for: one shown since has a fade of its own.
    if (!panel || panel != panel_) return;
    auto* fade = new QPropertyAnimation(panel, "windowOpacity", panel);
    fade->setDuration(kFadeOut);
    fade->setEndValue(0.0);
    // The panel is hidden rather than deleted, so panel() can still return it until the next show
    // or the destructor.
    QObject::connect(fade, &QPropertyAnimation::finished, panel, [panel] {
        if (panel) panel->hide();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
