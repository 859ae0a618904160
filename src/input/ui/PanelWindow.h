#pragma once
// Makes a widget a floating status panel: a frameless tool window above the others that never takes
// focus and lets every click through, on all desktops. Translucent where a compositor runs; otherwise
// the widget is cut to its rounded shape and drawn opaque.
#include <QPainterPath>
#include <QWidget>

namespace PanelWindow {
// Sets the window flags and attributes; call before the first show.
void prepare(QWidget* panel);
// Shows the panel without activating anything, keeps it above, on every desktop.
void present(QWidget* panel);
// Asks that a window about to be shown stand on every desktop, and above the others with `above`; call
// before each show of a hidden window (a window manager forgets it at every hide).
void onEveryDesktop(QWidget* window, bool above);
// Whether a compositing manager runs on the panel's screen (false without X11).
bool compositing();
// Whether the active window fills its screen in the full-screen state (false without X11).
bool fullScreenInFront();
// Cuts the panel to `shape` when there is no compositor (a translucent window needs no cut).
void shape(QWidget* panel, const QPainterPath& shape);
}  // namespace PanelWindow
