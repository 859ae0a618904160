#include "look/Motion.h"

#include <QPainter>
#include <QScopedValueRollback>
#include <cmath>

QEasingCurve Motion::easeInOut() {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return c;
}

QEasingCurve Motion::easeOut() {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return c;
}

double Motion::spring(double response, double damping, double t) {
    if (t <= 0) return 0;
    const double w = 2 * M_PI / response;
    const double decay = std::exp(-damping * w * t);
    if (damping >= 1) return 1 - decay * (1 + w * t);
    const double wd = w * std::sqrt(1 - damping * damping);
    return 1 - decay * (std::cos(wd * t) + damping * w / wd * std::sin(wd * t));
}

int Motion::springMs(double response, double damping) {
    const double w = 2 * M_PI / response;
    // The swing's envelope, with its amplitude (1/√(1-ζ²) under damped; a critically damped spring carries a
    // factor 1 + wt, covered by a longer wait), falls below a thousandth.
    double t;
    if (damping >= 1)
        t = 1.6 * std::log(1000.0) / w;
    else
        t = std::log(1000.0 / std::sqrt(1 - damping * damping)) / (damping * w);
    return int(std::ceil(t * 1000));
}

QColor Motion::mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

Tween::Tween(double at, QObject* parent) : QVariantAnimation(parent), at_(at), target_(at) {
    setCurve(200, Motion::easeInOut());
    connect(this, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Setting the ends of a stopped animation recomputes its value at the old time: not a step.
        if (!arming_) place(v.toDouble());
    });
}

void Tween::setCurve(int ms, const QEasingCurve& curve) {
    const QScopedValueRollback arming(arming_, true);
    spring_.reset();
    breathing_ = false;
    curve_ = curve;
    setLoopCount(1);
    setDuration(ms);
}

void Tween::setSpring(double response, double damping) {
    const QScopedValueRollback arming(arming_, true);
    spring_ = std::make_pair(response, damping);
    breathing_ = false;
    setLoopCount(1);
    setDuration(Motion::springMs(response, damping));
}

void Tween::breathe(int legMs, const QEasingCurve& curve) {
    stop();
    spring_.reset();
    curve_ = curve;
    breathing_ = true;
    target_ = 0;
    {
        const QScopedValueRollback arming(arming_, true);
        setDuration(2 * legMs);
        setLoopCount(-1);
        setStartValue(0.0);
        setEndValue(1.0);
    }
    start();
}

void Tween::to(double target) {
    target_ = target;
    stop();
    if (at_ == target) return;
    {
        const QScopedValueRollback arming(arming_, true);
        setStartValue(at_);
        setEndValue(target);
    }
    start();
}

void Tween::jump(double target) {
    stop();
    target_ = target;
    place(target);
}

void Tween::settle() {
    if (!moving()) return;
    jump(target_);
}

QVariant Tween::interpolated(const QVariant& from, const QVariant& to, qreal progress) const {
    const double a = from.toDouble(), b = to.toDouble();
    double p = progress;
    if (breathing_) p = progress < 0.5 ? 2 * progress : 2 - 2 * progress;
    double shaped;
    if (spring_ && p < 1)
        shaped = Motion::spring(spring_->first, spring_->second, p * duration() / 1000.0);
    else
        shaped = curve_.valueForProgress(p);
    if (!breathing_ && progress >= 1) shaped = 1;
    return a + (b - a) * shaped;
}

void Tween::place(double at) {
    at_ = at;
    emit moved(at);
}

MotionEffect::MotionEffect(QPointF anchor, QObject* parent) : QGraphicsEffect(parent), anchor_(anchor) {
    setEnabled(false);
}

void MotionEffect::set(double opacity, double scale) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == opacity_ && scale == scale_) return;
    opacity_ = opacity;
    scale_ = scale;
    // At rest the widget draws as it is, with no picture taken of it.
    setEnabled(opacity < 1 || scale != 1);
    update();
}

void MotionEffect::draw(QPainter* painter) {
    if (opacity_ >= 1 && scale_ == 1) return drawSource(painter);
    if (opacity_ <= 0) return;
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF about(bounds.left() + anchor_.x() * bounds.width(), bounds.top() + anchor_.y() * bounds.height());
    painter->save();
    painter->setOpacity(painter->opacity() * opacity_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(about);
    painter->scale(scale_, scale_);
    painter->translate(-about);
    painter->drawPixmap(offset, picture);
    painter->restore();
}
