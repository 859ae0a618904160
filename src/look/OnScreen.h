#pragma once
// Where a window or panel goes on the desktop: every toast, panel and window keeps inside the free area
// of the screen that shows it, at any font size and scale factor.
#include <QPoint>
#include <QRect>

class QScreen;
class QWidget;

namespace OnScreen {
// `frame` moved the least so that it lies inside `area`; a frame larger than the area is cut to it
// and keeps its top left corner at the area's.
QRect inside(QRect frame, const QRect& area);
// The screen under the pointer (the one the user is looking at while another program is in front),
// else the primary screen; none without a screen.
QScreen* underPointer();
// The screen `point` is on, else the nearest one's; none without a screen.
QScreen* at(const QPoint& point);
// Moves `window` (its frame as shown, its own size when not yet shown) inside the free area of the
// screen its centre is on.
void keep(QWidget* window);
}  // namespace OnScreen
