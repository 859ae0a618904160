/*
 * Turns points into a painter path; with three or more, the inner points are control points and
 * the path starts and ends exactly on the outer two.
 */
#include "signing/Ink.h"

namespace Ink {

QPainterPath smooth(const QList<QPointF>& points) {
    QPainterPath path;
    if (points.isEmpty()) return path;
    path.moveTo(points.front());
    if (points.size() == 1) {
        path.lineTo(points.front() + QPointF(0.5, 0));
    } else if (points.size() == 2) {
        path.lineTo(points[1]);
    } else {
        // (0,0), (10,0), (10,10) give a curve to (10,5) steered by (10,0), then a line to (10,10).
        for (qsizetype i = 1; i + 1 < points.size(); ++i) path.quadTo(points[i], (points[i] + points[i + 1]) / 2);
        path.lineTo(points.back());
    }
    return path;
}

}  // namespace Ink
