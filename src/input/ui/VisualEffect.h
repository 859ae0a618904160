#pragma once
// The floating panels' background: the HUD material, a soft translucent fill that follows the light or
// dark appearance, in a rounded rectangle (or a capsule). Where windows cannot be translucent it is
// drawn opaque. No blur.
#include <QColor>
#include <QPainterPath>
#include <QWidget>

class VisualEffect : public QWidget {
    Q_OBJECT
public:
    // radius < 0 draws a capsule (half the height).
    explicit VisualEffect(double radius, QWidget* parent = nullptr);

    // The material's fill for the current appearance.
    static QColor material(bool translucent);
    static void paint(QPainter& painter, const QPainterPath& shape);
    QPainterPath shape() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    double radius_;
};
