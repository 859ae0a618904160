#pragma once
// One picker panel: covers one screen with its frozen picture, dimmed, and turns the mouse and the keys
// into the pick's result. Points are the view's own (its screen's top-left is 0,0).
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>

#include "screenshots/ui/AreaPicker.h"

class PickerView : public QWidget {
    Q_OBJECT
public:
    PickerView(const AreaPicker::Frozen& screen, std::function<void(AreaPicker::Result)> done);

    bool windowMode() const { return windowMode_; }
    void setWindowMode(bool on);
    std::optional<QRectF> hovered() const { return hovered_; }
    // In window mode, finds the window under the global mouse position and redraws.
    void hover(const QPointF& global);
    QPointF origin() const { return origin_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void end(const AreaPicker::Result& result);
    void drawCoordinates(QPainter& painter);
    QPointF toTopLeft(const QPointF& local) const;
    QRectF source(const QRectF& local) const;  // the part of the picture under a part of the view

    QPointF origin_;  // its screen's top-left corner, global coordinates
    QImage picture_;
    std::function<void(AreaPicker::Result)> done_;
    std::optional<QPointF> start_, current_, pointer_;
    bool windowMode_ = false;
    std::optional<QRectF> hovered_;  // top-left space
};
