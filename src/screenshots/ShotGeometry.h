#pragma once
// The picker's and the capture's arithmetic, free of any screen. Rectangles handed between the picker
// and the capture are in "top-left space": the primary screen's top-left corner is the origin, y grows
// downwards. Qt's global (X root) coordinates differ from it only by the primary screen's origin.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

#include "platform/ScreenWindows.h"

namespace ShotGeometry {

// Global (root) coordinates to top-left space and back, given the primary screen's top-left corner.
QPointF toTopLeft(const QPointF& global, const QPointF& primaryOrigin);
QRectF toTopLeft(const QRectF& global, const QPointF& primaryOrigin);
QRectF toGlobal(const QRectF& topLeft, const QPointF& primaryOrigin);

// The rectangle two drag points span, whichever way the drag went.
QRectF spanned(const QPointF& a, const QPointF& b);
// Whether a drag ends the pick: at least 4 × 4.
bool isPick(const QRectF& rect);

// "640 × 480": whole numbers, fractions cut off.
QString sizeLabel(const QSizeF& size);
// The label's background (text size `text`) below the selection's bottom-right corner, never closer
// than 4 to the bottom of a view `viewHeight` high. View coordinates, y downwards.
QRectF labelBox(const QRectF& selection, const QSizeF& text, double viewHeight);
// The readout's two lines for a point in top-left space: "X\nY", fractions cut off.
QString readout(const QPointF& topLeft);

// The window a click at `point` (top-left space) picks: the first, front to back, that is an ordinary
// window, shown, on the current desktop (or all of them), not one of `ownPid`'s, wider than 40 and
// taller than 30, and containing the point. Its frame comes back in top-left space.
std::optional<QRectF> windowAt(const QList<ScreenWindow>& windows, const QPointF& point, qint64 ownPid,
                               std::optional<long> desktop, const QPointF& primaryOrigin);

// The area to cut from a grabbed picture of `screen` (global) for `rect` (global), in that picture's
// pixels at `ratio` device pixels per point; empty when they do not meet.
QRect cropIn(const QRectF& screen, const QRectF& rect, double ratio);

// The rectangle as the capture logs it: "X,Y,W,H", fractions cut off.
QString logRect(const QRectF& rect);

}  // namespace ShotGeometry
