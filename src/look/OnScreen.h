#pragma once
// Where a window or panel goes on the desktop: every toast, panel and window keeps inside the free area
// of the screen that shows it, at any font size and scale factor.
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QScrollArea;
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
// `wanted` for a window on `screen`, cut where the screen's free area (less room for the window
// manager's title bar and edges) is smaller: on a small screen, or one at a large scale factor, the
// window fits and its content scrolls. Unchanged without a screen.
QSize within(QSize wanted, const QScreen* screen);
// `content` in a scroll area without a frame, whose least size is the content's cut to the room its
// screen has: it scrolls only where the screen is smaller than the content's least size.
QScrollArea* scrolling(QWidget* content);
// Moves `window` (its frame as shown, its own size when not yet shown) inside the free area of the
// screen its centre is on.
void keep(QWidget* window);
}  // namespace OnScreen
