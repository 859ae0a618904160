#pragma once
// The animated broom shown while a write-up runs: it swings 1.4 times a second and three dust dots rise
// and drift against the swing. Every frame is computed from the time alone.
#include <array>

#include "look/AnimatedIcon.h"

class SweepingBroom : public AnimatedIcon {
    Q_OBJECT
public:
    struct Dot {
        double x;  // from the left edge
        double y;  // from the bottom edge, negative upwards
        double diameter;
        double opacity;
    };
    struct Frame {
        double swing;     // sin(2π·1.4·t)
        double rotation;  // degrees, about the broom's top-right corner
        double shiftX;    // horizontal offset of the broom
        std::array<Dot, 3> dots;
    };

    explicit SweepingBroom(double size, QWidget* parent = nullptr);
    double iconSize() const { return size_; }
    QSize sizeHint() const override;

    static Frame frame(double t, double size);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double size_;
};
