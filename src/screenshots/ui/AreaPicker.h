#pragma once
// Lets the user show what to capture: a rectangle dragged with the mouse, or (after Space, or when
// opened so) a window clicked on. One panel covers each screen and shows that screen's frozen picture,
// dimmed; the selection shows undimmed with its size, and a readout follows the pointer. It takes no
// picture itself: it answers a rectangle in top-left space, or cancel. One pick at a time: a new pick
// cancels the open one. Main thread only.
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <functional>
#include <optional>

#include "platform/Apps.h"

class PickerView;

namespace AreaPicker {

// One screen as it looked when the capture began: its place in global coordinates and its picture.
struct Frozen {
    QRect geometry;
    QImage picture;
};

// The rectangle picked, in top-left space; none when the user gave up or a newer pick replaced this.
using Result = std::optional<QRectF>;

// Opens the pick over `screens` (the panels show their pictures). `done` is called once, from the
// event loop after the deciding event has been handled. No screens: cancelled at once.
void pick(bool windowMode, const QList<Frozen>& screens, std::function<void(Result)> done);
// Ends the open pick with `result`; nothing when none is open.
void done(const Result& result);
bool isOpen();
// The window a click at `point` (top-left space) would pick, in top-left space.
std::optional<QRectF> windowRect(const QPointF& point);
void setWindowMode(bool on);
// The primary screen's top-left corner in global coordinates, the origin of top-left space.
QPointF primaryOrigin();
// The open panels (tests).
QList<PickerView*> views();

}  // namespace AreaPicker
