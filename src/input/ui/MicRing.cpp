#include "input/ui/MicRing.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>

#include "input/MicQuality.h"
#include "input/ui/MicBadge.h"

MicRing::MicRing(MicQuality* mic, QWidget* parent) : QWidget(parent), mic_(mic) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    ease_.setDuration(250);
    ease_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&ease_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        drawn_ = v.toDouble();
        update();
    });
    connect(&pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        glow_ = v.toDouble();
        update();
    });
    connect(mic_, &MicQuality::changed, this, &MicRing::follow);
    follow();
}

void MicRing::settle() {
    ease_.stop();
    drawn_ = mic_->shown();
    update();
}

void MicRing::follow() {
    const double target = mic_->shown();
    if (std::abs(target - (ease_.state() == QAbstractAnimation::Running ? ease_.endValue().toDouble() : drawn_)) >
        1e-9) {
        ease_.stop();
        ease_.setStartValue(drawn_);
        ease_.setEndValue(target);
        ease_.start();
    }
    const bool active = mic_->active();
    if (active != wasActive_) {
        wasActive_ = active;
        pulse_.stop();
        if (active) {
            // Breathes between the two strengths, 0.9 s each way, for as long as the measurement runs.
            pulse_.setDuration(1800);
            pulse_.setLoopCount(-1);
            pulse_.setEasingCurve(QEasingCurve::Linear);
            pulse_.setKeyValueAt(0, 0.55);
            pulse_.setKeyValueAt(0.5, 0.95);
            pulse_.setKeyValueAt(1, 0.55);
        } else {
            pulse_.setDuration(100);
            pulse_.setLoopCount(1);
            pulse_.setKeyValues({});
            pulse_.setStartValue(glow_);
            pulse_.setEndValue(0.55);
        }
        pulse_.start();
    }
    update();
}

QPainterPath MicRing::quarterFromTop(const QRectF& rect) {
    const QRectF r = rect.adjusted(1.5, 1.5, -1.5, -1.5);
    const double radius = std::min(r.height() / 2, 22.0);
    QPainterPath path;
    path.moveTo(r.center().x(), r.top());
    path.lineTo(r.right() - radius, r.top());
    const QPointF centre(r.right() - radius, r.center().y());
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 90, -90);
    return path;
}

QPainterPath MicRing::trimmed(const QPainterPath& path, double fraction) {
    QPainterPath out;
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction <= 0) return out;
    const int steps = 64;
    out.moveTo(path.pointAtPercent(0));
    for (int i = 1; i <= steps; ++i)
        out.lineTo(path.pointAtPercent(path.percentAtLength(path.length() * fraction * i / steps)));
    return out;
}

void MicRing::paintEvent(QPaintEvent*) {
    const bool active = mic_->active();
    const bool hasFinal = mic_->final().has_value();
    if (!active && !hasFinal) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const QRectF track = bounds.adjusted(1.5, 1.5, -1.5, -1.5);
    QColor white(255, 255, 255);
    white.setAlphaF(0.1f);
    p.setPen(QPen(white, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(track, 22, 22);
    if (!mic_->heardVoice() && !hasFinal) return;

    const double x = drawn_;
    const QColor colour = MicBadge::bandColor(MicQuality::band(x));
    const QPainterPath quarter = trimmed(quarterFromTop(bounds), x);
    const QPointF c = bounds.center();
    QPainterPath arcs;
    for (const auto& [sx, sy] : {std::pair{1.0, 1.0}, {-1.0, 1.0}, {1.0, -1.0}, {-1.0, -1.0}}) {
        QTransform mirror;
        mirror.translate(c.x(), c.y());
        mirror.scale(sx, sy);
        mirror.translate(-c.x(), -c.y());
        arcs.addPath(mirror.map(quarter));
    }
    if (x >= 0.85) {
        // The glow: the arcs again, wider and fainter, as a soft shadow of radius 6.
        for (int w = 12; w >= 4; w -= 2) {
            QColor g = colour;
            g.setAlphaF(float(glow_ * 0.18));
            p.setPen(QPen(g, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(arcs);
        }
    }
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(arcs);
}
