/*
 * Converts between coordinate spaces, measures drags, places the size label, finds the window
 * under a point and computes the pixels to cut. The functions hold no state and depend only on
 * their arguments. Window frames arrive in global coordinates and are shifted before being
 * compared with the point, whereas cropIn() takes both of its rectangles in global coordinates.
 */
#include "screenshots/ShotGeometry.h"

#include <algorithm>
#include <cmath>

namespace ShotGeometry {

namespace {
// Cuts towards zero, so 12.9 gives "12" and -3.7 gives "-3". Going through an integer also
// prevents "-0".
QString whole(double v) { return QString::number(qint64(std::trunc(v))); }
}  // namespace

// With the primary screen at (1920, 0), the global point (2000, 50) becomes (80, 50); points left
// of that screen get a negative x.
QPointF toTopLeft(const QPointF& global, const QPointF& primaryOrigin) { return global - primaryOrigin; }

QRectF toTopLeft(const QRectF& global, const QPointF& primaryOrigin) { return global.translated(-primaryOrigin); }

QRectF toGlobal(const QRectF& topLeft, const QPointF& primaryOrigin) { return topLeft.translated(primaryOrigin); }

QRectF spanned(const QPointF& a, const QPointF& b) {
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

bool isPick(const QRectF& rect) { return rect.width() >= 4 && rect.height() >= 4; }

QString sizeLabel(const QSizeF& size) { return whole(size.width()) + QStringLiteral(" × ") + whole(size.height()); }

QRectF labelBox(const QRectF& selection, const QSizeF& text, double viewHeight) {
    const double width = text.width() + 8, height = text.height() + 4;
    const double left = selection.right() - text.width() - 10;
    // Measured from the view's bottom edge: below the selection, but at least 4 above the edge.
    const double fromBottom = std::max(viewHeight - selection.bottom() - text.height() - 10, 4.0);
    // For a 60 × 16 text, a selection ending at y = 300 and a view 800 high, fromBottom is 474 and
    // the box starts at 306, 6 below the selection. If the selection ends at 790, the minimum of 4
    // applies and the box starts at 776, over the selection.
    return QRectF(left, viewHeight - fromBottom - height, width, height);
}

QString readout(const QPointF& topLeft) { return whole(topLeft.x()) + QLatin1Char('\n') + whole(topLeft.y()); }

std::optional<QRectF> windowAt(const QList<ScreenWindow>& windows, const QPointF& point, qint64 ownPid,
                               std::optional<long> desktop, const QPointF& primaryOrigin) {
    for (const ScreenWindow& w : windows) {
        if (!w.ordinary || w.hidden) continue;
        // A process id of zero or less switches this test off.
        if (ownPid > 0 && w.pid == ownPid) continue;
        // A window is skipped only when both desktops are known and differ; -1 marks a window
        // shown on all of them.
        if (desktop && w.desktop && *w.desktop != -1 && *w.desktop != *desktop) continue;
        if (!(w.frame.width() > 40 && w.frame.height() > 30)) continue;
        const QRectF frame = toTopLeft(QRectF(w.frame), primaryOrigin);
        // Half-open, as a click at a window's right or bottom edge lands on what lies beyond it.
        if (point.x() >= frame.left() && point.x() < frame.left() + frame.width() && point.y() >= frame.top() &&
            point.y() < frame.top() + frame.height())
            return frame;
    }
    return std::nullopt;
}

QRect cropIn(const QRectF& screen, const QRectF& rect, double ratio) {
    const QRectF part = rect.intersected(screen);
    if (part.isEmpty()) return {};
    const QRectF local = part.translated(-screen.topLeft());
    // The corner is rounded down and the size up. At ratio 1.25, a local area at (10, 10) of 101 ×
    // 51 becomes (12, 12) with 127 × 64 pixels.
    return QRect(int(std::floor(local.left() * ratio)), int(std::floor(local.top() * ratio)),
                 int(std::ceil(local.width() * ratio)), int(std::ceil(local.height() * ratio)));
}

QString logRect(const QRectF& r) {
    return whole(r.x()) + QLatin1Char(',') + whole(r.y()) + QLatin1Char(',') + whole(r.width()) + QLatin1Char(',') +
           whole(r.height());
}

}  // namespace ShotGeometry
