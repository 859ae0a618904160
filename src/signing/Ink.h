#pragma once
// A hand-drawn stroke as a smooth path: quadratic curves through the midpoints of its points.
#include <QList>
#include <QPainterPath>
#include <QPointF>

namespace Ink {
// Empty for no points; one point gets a short line half a unit to its right so it still shows.
QPainterPath smooth(const QList<QPointF>& points);
}  // namespace Ink
