#pragma once
// How the windows move: a value that eases or springs from where it stands to a target (or breathes to
// and fro), and an effect that fades a widget and scales it about a point of its own. A motion can be
// ended at once at its end, which a window does when it hides, so that nothing ticks unseen.
#include <QColor>
#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QPointF>
#include <QVariantAnimation>
#include <optional>

namespace Motion {
// The standard curves: ease in and out, and ease out.
QEasingCurve easeInOut();
QEasingCurve easeOut();
// How far a spring let go at 0 has come towards 1 after `t` seconds. `response` is the period of its
// undamped swing, `damping` the fraction of critical damping (1: no overshoot).
double spring(double response, double damping, double t);
// The time a spring takes to come within a thousandth of its end and stay there.
int springMs(double response, double damping);
// The colour `t` of the way from `a` to `b` (alpha too).
QColor mix(const QColor& a, const QColor& b, double t);
// The motion a change runs in where none is named: ease in and out over 0.35 s.
constexpr int defaultMs = 350;
}  // namespace Motion

class Tween : public QVariantAnimation {
    Q_OBJECT
public:
    explicit Tween(double at = 0, QObject* parent = nullptr);

    // The shape of the next moves: a curve over `ms`, or a spring.
    void setCurve(int ms, const QEasingCurve& curve);
    void setSpring(double response, double damping);
    // Goes to and fro between 0 and 1 for ever, each way over `legMs` along `curve`.
    void breathe(int legMs, const QEasingCurve& curve);

    // Moves from where it stands to `target`; no motion when it is there already.
    void to(double target);
    // Stands at `target` at once.
    void jump(double target);
    // Ends a move under way at its target (a breath at its resting 0).
    void settle();

    double at() const { return at_; }
    double target() const { return target_; }
    bool moving() const { return state() == QAbstractAnimation::Running; }

signals:
    // Every step of a move, and the end it is settled at.
    void moved(double at);

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    void place(double at);

    double at_;
    double target_;
    QEasingCurve curve_ = Motion::easeInOut();
    std::optional<std::pair<double, double>> spring_;
    bool breathing_ = false;
    bool arming_ = false;
};

// Draws its widget faded to `opacity` and scaled by `scale` about `anchor` (a fraction of the widget's
// size: 0.5, 0.5 is its centre). At full opacity and scale it draws the widget as it is.
class MotionEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit MotionEffect(QPointF anchor = {0.5, 0.5}, QObject* parent = nullptr);
    void set(double opacity, double scale = 1);
    double opacity() const { return opacity_; }
    double scale() const { return scale_; }

protected:
    void draw(QPainter* painter) override;

private:
    QPointF anchor_;
    double opacity_ = 1;
    double scale_ = 1;
};
