#pragma once
// Two raised hands that rock 1.3 times a second while a Massage runs. At rest they lean outwards by 25
// degrees and stand level, drawn once: a resting icon costs no frames.
#include "look/AnimatedIcon.h"

class MassageHands : public AnimatedIcon {
    Q_OBJECT
public:
    struct Hand {
        double rotation;  // degrees about the hand's centre
        double shiftY;    // vertical offset, positive downwards
        bool mirrored;
    };
    struct Frame {
        double bob;  // sin(2π·1.3·t) while moving, else 0
        Hand first;
        Hand second;
    };

    MassageHands(double size, bool moving, QWidget* parent = nullptr);
    double iconSize() const { return size_; }
    bool moving() const { return moving_; }
    void setMoving(bool moving);
    QSize sizeHint() const override;

    static Frame frame(double t, double size, bool moving);

protected:
    bool animating() const override { return moving_; }
    void paintEvent(QPaintEvent*) override;

private:
    double size_;
    bool moving_;
};
