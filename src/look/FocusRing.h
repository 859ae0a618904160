#pragma once
// The ring a painted control draws around itself while it has the keyboard focus, so keyboard users
// see where they are. Drawn in the highlight colour, just inside the widget's edge.
#include <QRectF>

class QPainter;
class QWidget;

namespace FocusRing {
// Draws the ring around `shape` (rounded by `radius`) when `widget` has the focus.
void draw(QPainter& painter, const QWidget& widget, const QRectF& shape, double radius);
}  // namespace FocusRing
