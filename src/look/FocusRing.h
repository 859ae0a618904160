#pragma once
// The ring a painted control draws around itself while it has the keyboard focus, so keyboard users
// see where they are. Drawn in the highlight colour, just inside the widget's edge.
#include <QRectF>

class QPainter;
class QWidget;

namespace FocusRing {
// Draws the ring around `shape` (rounded by `radius`) when `widget` has the focus.
void draw(QPainter& painter, const QWidget& widget, const QRectF& shape, double radius);
// Gives `control`, whose style draws no focus (a flat button), the ring over its whole rect: a layer
// of its own on top that takes no input, shown while the control has the focus.
void attach(QWidget& control, double radius);
}  // namespace FocusRing
