#include "pill/ui/DockPillView.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "input/ui/PanelWindow.h"
#include "look/Symbol.h"
#include "look/TextLook.h"
#include "pill/ArsenalLayout.h"
#include "pill/DockPill.h"
#include "pill/ui/PillIcons.h"

DockPillView::DockPillView(DockPill& m) : m_(m) {
    resize(DockPill::width, DockPill::height);
    // The glow is drawn again only when its halo comes out another shade: a timer to that moment, not a
    // frame at every display refresh that would leave every pixel as it was.
    nextShade_.setSingleShot(true);
    nextShade_.setTimerType(Qt::PreciseTimer);
    connect(&nextShade_, &QTimer::timeout, this, [this] {
        if (haloShade() != drawnShade_) update();
        waitForNextShade();
    });
    connect(&m_, &DockPill::changed, this, [this] {
        reshape();
        update();
        waitForNextShade();  // lit or not changes how fast the shades go by
    });
}

void DockPillView::showEvent(QShowEvent*) {
    reshape();
    breathing_.start();
    waitForNextShade();
}

void DockPillView::hideEvent(QHideEvent*) { nextShade_.stop(); }

double DockPillView::breathAt(qint64 ms) {
    // 0.1 to 0.75 over 2.2 s, easing in and out, then back, forever.
    constexpr qint64 each = 2200;
    const qint64 into = ms % (2 * each);
    const double progress = double(into < each ? into : 2 * each - into) / double(each);
    static const QEasingCurve ease(QEasingCurve::InOutSine);
    return 0.1 + (0.75 - 0.1) * ease.valueForProgress(progress);
}

double DockPillView::glowOpacity(qint64 ms) const {
    const bool lit = m_.hovering() || m_.nudge();
    return breathAt(ms) * (lit ? 1.0 : 0.6);
}

int DockPillView::shadeAt(qint64 ms) const { return qRound(glowOpacity(ms) * haloOpacity * 255); }

int DockPillView::haloShade() const { return shadeAt(breathing_.elapsed()); }

void DockPillView::waitForNextShade() {
    if (!isVisible() || !breathing_.isValid()) return;
    const qint64 now = breathing_.elapsed();
    const int shade = shadeAt(now);
    qint64 at = now + step;
    while (shadeAt(at) == shade && at - now < 500) at += step;
    nextShade_.start(int(at - now));
}

void DockPillView::reshape() {
    // Without a compositor the window is cut to the pill and its glow; the cut is also where it takes
    // the pointer.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);  // overlapping parts must not cancel out
    path.addRoundedRect(QRectF(capsule()).adjusted(-4, -4, 4, 4), 17, 17);
    path.addRoundedRect(QRectF(width() - 18 - 56 - 8, height() / 2.0 - 9, 72, 18), 9, 9);
    PanelWindow::shape(this, path);
}

QRect DockPillView::capsule() const {
    QSize size(56, 10);
    if (m_.nudge())
        size = QSize(290, 26);
    else if (m_.hovering())
        size = QSize(64, 18);
    const int right = width() - 18;
    return QRect(right - size.width(), (height() - size.height()) / 2, size.width(), size.height());
}

QRect DockPillView::restRect() const { return QRect(width() - 18 - 56, height() / 2 - 5, 56, 10); }

QRect DockPillView::glowArea() const {
    // The widest ring reaches 8 px out sideways and 4 up and down; a pixel more for its soft edge.
    return restRect().adjusted(-9, -5, 9, 5);
}

bool DockPillView::resting() const { return !m_.nudge() && !m_.hovering(); }

void DockPillView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qint64 now = breathing_.isValid() ? breathing_.elapsed() : 0;
    drawnShade_ = shadeAt(now);
    // Resting, the pill is its glow area alone, and that has one look per shade: each is drawn once.
    if (keepFrames_ && resting()) {
        p.drawImage(glowArea().topLeft(), restingFrame(drawnShade_));
        return;
    }
    draw(p, drawnShade_);
}

const QImage& DockPillView::restingFrame(int shade) {
    const qreal ratio = devicePixelRatioF();
    if (ratio != framesRatio_) {
        frames_.clear();
        framesRatio_ = ratio;
    }
    auto kept = frames_.find(shade);
    if (kept != frames_.end()) return *kept;
    const QRect area = glowArea();
    QImage frame(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    p.translate(-area.topLeft());
    draw(p, shade);
    p.end();
    return *frames_.insert(shade, std::move(frame));
}

void DockPillView::draw(QPainter& p, int shade) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue = ArsenalLayout::blue(), deep = ArsenalLayout::deep();

    // The breathing glow, resting under the capsule: each ring of its halo at the shade's opacity.
    QColor halo = blue;
    halo.setAlpha(shade);
    const QRect rest = restRect();
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    for (int spread = 8; spread > 0; spread -= 2)
        p.drawRoundedRect(rest.adjusted(-spread, -spread / 2, spread, spread / 2), 5 + spread, 5 + spread);

    const QRect c = capsule();
    const double r = c.height() / 2.0;
    QLinearGradient fill(c.topLeft(), c.bottomRight());
    fill.setColorAt(0, blue);
    fill.setColorAt(1, deep);
    QLinearGradient border(c.topLeft(), c.bottomLeft());
    border.setColorAt(0, QColor(255, 255, 255, int(0.85 * 255)));
    border.setColorAt(1, QColor(255, 255, 255, int(0.15 * 255)));
    p.setBrush(fill);
    p.setPen(QPen(QBrush(border), 1));
    p.drawRoundedRect(QRectF(c).adjusted(0.5, 0.5, -0.5, -0.5), r, r);

    p.setPen(Qt::white);
    if (const auto& nudge = m_.nudge()) {
        const QRect inner = c.adjusted(12, 0, -12, 0);
        Symbol::draw(p, PillIcons::themeName(QStringLiteral("sparkles")),
                     QRect(inner.left(), c.center().y() - 6, 12, 12), Qt::white);
        QFont f = font();
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        const QRect text = inner.adjusted(18, 0, 0, 0);
        // A nudge ends with its shortcut: smaller words before cut ones.
        const auto [fitted, words] = TextLook::oneLine(f, *nudge, text.width());
        p.setFont(fitted);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, words);
    } else if (m_.hovering()) {
        Symbol::draw(p, PillIcons::themeName(QStringLiteral("line.3.horizontal")),
                     QRect(c.center().x() - 5, c.center().y() - 5, 10, 10), Qt::white);
    }
}

void DockPillView::mouseMoveEvent(QMouseEvent* event) {
    QPainterPath shape;
    const QRect c = capsule();
    shape.addRoundedRect(QRectF(c), c.height() / 2.0, c.height() / 2.0);
    m_.setHovering(shape.contains(event->position()));
}

void DockPillView::leaveEvent(QEvent*) { m_.setHovering(false); }

void DockPillView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    QPainterPath shape;
    const QRect c = capsule();
    shape.addRoundedRect(QRectF(c).adjusted(-4, -4, 4, 4), c.height() / 2.0 + 4, c.height() / 2.0 + 4);
    if (shape.contains(event->position())) m_.click();
}
