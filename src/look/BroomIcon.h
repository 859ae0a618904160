#pragma once
// A drawn broom in a square of `size`: a handle and a four-sided head, in the foreground colour.
#include <QPointF>

#include "look/AnimatedIcon.h"

class QPainter;

class BroomIcon : public AnimatedIcon {
    Q_OBJECT
public:
    explicit BroomIcon(double size, QWidget* parent = nullptr);
    double iconSize() const { return size_; }
    QSize sizeHint() const override;

    // The handle's stroke width for a square of side w (never thinner than 1.4).
    static double handleWidth(double w);
    // Draws the broom into the square (0, 0, w, w) of the painter's current coordinates.
    static void draw(QPainter& painter, double w, const QColor& color);

protected:
    bool animating() const override { return false; }
    void paintEvent(QPaintEvent*) override;

private:
    double size_;
};
