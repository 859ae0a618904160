#include "correction/ui/MirrorOverlay.h"

#include <QBitmap>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

#include "core/Settings.h"
#include "input/ui/PanelWindow.h"
#include "look/Theme.h"

namespace {

QColor mirrorBlue(double opacity) {
    QColor c = Theme::ring();
    c.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return c;
}

// The outline round the scanned window; it breathes between a faint and a bright look.
class MirrorHalo : public QWidget {
public:
    explicit MirrorHalo(MirrorTrayModel& model) : model_(model) {
        PanelWindow::prepare(this);
        breath_.setStartValue(0.0);
        breath_.setEndValue(1.0);
        breath_.setDuration(1100);
        breath_.setEasingCurve(QEasingCurve::InOutSine);
        QObject::connect(&breath_, &QVariantAnimation::valueChanged, this, [this] { update(); });
        QObject::connect(&breath_, &QVariantAnimation::finished, this, [this] {
            breath_.setDirection(breath_.direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                    : QAbstractAnimation::Forward);
            if (model_.showing()) breath_.start();
        });
        QObject::connect(&model_, &MirrorTrayModel::changed, this, [this] { update(); });
    }
    void breathe() {
        breath_.stop();
        breath_.setDirection(QAbstractAnimation::Forward);
        breath_.start();
    }

protected:
    void resizeEvent(QResizeEvent*) override { PanelWindow::shape(this, ring()); }
    void paintEvent(QPaintEvent*) override {
        if (!model_.showing()) return;
        const double on = breath_.currentValue().toDouble();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(8, 8, -8, -8);
        // The glow: wider, fainter strokes under the outline.
        const double glow = 6 + 8 * on;
        for (int i = 3; i >= 1; --i) {
            p.setPen(QPen(mirrorBlue(0.8 * 0.12 * i), 3 + glow * i / 3.0));
            p.drawRoundedRect(r, 14, 14);
        }
        p.setPen(QPen(mirrorBlue(0.55 + 0.4 * on), 3));
        p.drawRoundedRect(r, 14, 14);
    }

private:
    // Without a compositor the panel is cut to a band round the outline and drawn opaque.
    QPainterPath ring() const {
        QPainterPath outer;
        outer.addRoundedRect(QRectF(rect()), 20, 20);
        QPainterPath inner;
        inner.addRoundedRect(QRectF(rect()).adjusted(12, 12, -12, -12), 10, 10);
        return outer.subtracted(inner);
    }

    MirrorTrayModel& model_;
    QVariantAnimation breath_;
};

// Waves from the status panel towards the window, drawn for the first 2.9 s of the cycle. Where no
// compositor blends a translucent panel, the panel is cut each frame to the waves' own strokes and
// those are drawn solid, so the screen under it stays in view.
class PillRadar : public QWidget {
public:
    explicit PillRadar(MirrorTrayModel& model) : model_(model), shaped_(!PanelWindow::compositing()) {
        PanelWindow::prepare(this);
        // A cut window costs the X server a new shape each frame: half the rate is smooth enough.
        frames_.setInterval(shaped_ ? 1000 / 30 : 1000 / 60);
        QObject::connect(&frames_, &QTimer::timeout, this, [this] { tick(); });
    }
    void aim(const QRect& pill, const std::optional<QRect>& window) {
        pill_ = pill;
        window_ = window;
        elapsed_.start();
        if (shaped_) cut();
        frames_.start();
    }

protected:
    void hideEvent(QHideEvent*) override { frames_.stop(); }
    void paintEvent(QPaintEvent*) override {
        if (!model_.showing()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (shaped_)
            p.fillRect(rect(), mirrorBlue(1.0));  // only the strokes' cut shows
        else
            draw(p, seconds(), false);
    }

private:
    double seconds() const { return double(elapsed_.elapsed()) / 1000.0; }

    void tick() {
        if (!model_.showing()) {
            frames_.stop();
            return;
        }
        if (shaped_) cut();
        update();
    }

    // The window's shape: this frame's strokes, a little wider than drawn so thin lines stay whole. A
    // frame with nothing to draw keeps one pixel under the status panel (an empty shape is no cut).
    void cut() {
        QBitmap mask(size());
        mask.fill(Qt::color0);
        QPainter p(&mask);
        draw(p, seconds(), true);
        p.setPen(Qt::color1);
        p.drawPoint(QRectF(pill_).center());
        p.end();
        setMask(mask);
    }

    // The waves at `t` seconds into the cycle; `solid` draws every stroke in one colour (for the cut).
    void draw(QPainter& p, double t, bool solid) const {
        if (t < 0 || t >= MirrorOverlay::kShown) return;
        auto pen = [solid](double opacity, double width) {
            return solid ? QPen(opacity > 0.02 ? Qt::color1 : Qt::color0, std::max(2.0, width / 3))
                         : QPen(mirrorBlue(opacity), width);
        };
        const QPointF c = QRectF(pill_).center();
        const QRectF target = window_ ? QRectF(*window_) : QRectF(rect());
        double reach = 0;
        for (const QPointF corner : {target.topLeft(), target.topRight(), target.bottomLeft(), target.bottomRight()})
            reach = std::max(reach, std::hypot(corner.x() - c.x(), corner.y() - c.y()));
        reach += 40;
        QPainterPath clip;
        clip.addRoundedRect(target.adjusted(12, 12, -12, -12), 12, 12);
        for (int i = 0; i < 3; ++i) {
            const double u = t - 0.45 * i;
            if (u <= 0 || u >= 1.9) continue;
            const double l = u / 1.9;
            const double e = 1 - std::pow(1 - l, 1.6);
            const double fade = (i == 0 ? 1.0 : 0.75) * (1 - l);
            if (l < 0.5) {
                const double w = pill_.width() + 10 + 220 * e;
                const double h = pill_.height() + 10 + 120 * e;
                const QRectF capsule(c.x() - w / 2, c.y() - h / 2, w, h);
                if (!solid) {
                    p.setPen(pen((1 - 2 * l) * fade * 0.45, 5));
                    p.drawRoundedRect(capsule, h / 2, h / 2);
                }
                p.setPen(pen((1 - 2 * l) * fade * 0.8, 1.6));
                p.drawRoundedRect(capsule, h / 2, h / 2);
            }
            p.save();
            p.setClipPath(clip);
            const double radius = reach * e + 40;
            if (!solid) {
                p.setPen(pen(fade * 0.22, 18));
                p.drawEllipse(c, radius, radius);
            }
            p.setPen(pen(fade * 0.55, 1.5));
            p.drawEllipse(c, radius, radius);
            p.restore();
        }
    }

    MirrorTrayModel& model_;
    bool shaped_;
    QTimer frames_;
    QElapsedTimer elapsed_;
    QRect pill_;
    std::optional<QRect> window_;
};

// The first screen whose area meets `pill`, else the primary one, else the first.
QScreen* screenFor(const QRect& pill) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* s : screens)
        if (s->geometry().intersects(pill)) return s;
    if (QScreen* primary = QGuiApplication::primaryScreen()) return primary;
    return screens.isEmpty() ? nullptr : screens.first();
}

}  // namespace

MirrorOverlay::MirrorOverlay() = default;

MirrorOverlay::~MirrorOverlay() { close_.cancel(); }

void MirrorOverlay::reach(const MirrorScan& scan, const QRect& pill) {
    pill_ = pill;
    if (scan.terms.isEmpty()) return;
    const QVariant visual = Settings::shared().value(QStringLiteral("mirrorVisual"));
    if (visual.isValid() && !Settings::shared().boolean(QStringLiteral("mirrorVisual"), true)) return;
    model_.begin(scan.words());

    // Screen coordinates here and in the accessibility tree both start at the top-left corner.
    if (scan.window) {
        if (!halo_) halo_ = std::make_unique<MirrorHalo>(model_);
        halo_->setGeometry(scan.window->adjusted(-10, -10, 10, 10));
        halo_->setWindowOpacity(1.0);
        PanelWindow::present(halo_.get());
        static_cast<MirrorHalo*>(halo_.get())->breathe();
    }
    {
        if (QScreen* screen = screenFor(pill)) {
            if (!radar_) radar_ = std::make_unique<PillRadar>(model_);
            const QRect area = screen->geometry();
            radar_->setGeometry(area);
            std::optional<QRect> window;
            if (scan.window) window = scan.window->translated(-area.topLeft());
            static_cast<PillRadar*>(radar_.get())->aim(pill.translated(-area.topLeft()), window);
            radar_->setWindowOpacity(1.0);
            PanelWindow::present(radar_.get());
        }
    }

    const int cycle = model_.generation();
    close_.cancel();
    close_ = Clock::shared().after(kShown, [this, cycle] { fadeOut(cycle); });
}

void MirrorOverlay::fadeOut(int cycle) {
    if (model_.generation() != cycle) return;
    for (QWidget* panel : {radar_.get(), halo_.get()}) {
        if (!panel || !panel->isVisible()) continue;
        auto* fade = new QVariantAnimation(panel);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setDuration(int(kFade * 1000));
        QObject::connect(fade, &QVariantAnimation::valueChanged, panel,
                         [panel](const QVariant& v) { panel->setWindowOpacity(v.toDouble()); });
        // A newer cycle owns the panels now: its own close orders them out.
        QObject::connect(fade, &QVariantAnimation::finished, panel, [this, panel, cycle] {
            if (model_.generation() != cycle) return;
            panel->hide();
            model_.setShowing(false);
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    if ((!radar_ || !radar_->isVisible()) && (!halo_ || !halo_->isVisible())) model_.setShowing(false);
}

void MirrorOverlay::heard(const QString& text) { model_.heard(text); }

void MirrorOverlay::armFallback(double seconds) { model_.armFallback(seconds); }
