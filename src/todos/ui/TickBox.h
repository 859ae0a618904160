#pragma once
// The drawn tick box of a to-do row: a soft-cornered square, filled with the accent and ticked when on,
// outlined in faint ink when not. A change springs in; a click emits `clicked`.
#include <QWidget>

#include "look/Motion.h"

class TickBox final : public QWidget {
    Q_OBJECT
public:
    // `size` is the square's side; the widget is `frame` wide (the row's column) and as high.
    TickBox(double size, int frame, QWidget* parent = nullptr);

    bool on() const { return on_; }
    void setOn(bool on);
    double size() const { return size_; }
    bool springing() const { return spring_.moving(); }

    static double cornerRadius(double size) { return 0.28 * size; }
    static double checkSize(double size) { return 0.62 * size; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double size_;
    bool on_ = false;
    double fill_ = 0;  // 0 clear … 1 the accent; springs past 1 briefly
    Tween spring_;
};
