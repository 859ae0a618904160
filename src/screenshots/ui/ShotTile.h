#pragma once
// One tile of the Screenshots page's grid, drawn by the grid (only the tiles on screen are drawn): the
// thumbnail with its badges, a title from the words or the source application, and the date. Its
// context menu copies, stars, saves, prints, shows or deletes the shot.
#include <QRect>
#include <functional>

#include "screenshots/Shot.h"

class QMenu;
class QPainter;
class QWidget;

namespace ShotTile {
constexpr int kPictureHeight = 130;
constexpr int kHeight = 188;

// Draws `shot` in `rect`. Without a thumbnail yet, the "photo" symbol stands in.
void paint(QPainter& painter, const QRect& rect, const Shot& shot, const QImage* thumbnail, bool hover,
           const QWidget* widget);
// The context menu of `shot`; `open` is "Draw on it".
QMenu* menu(const Shot& shot, std::function<void()> open, QWidget* parent);
}  // namespace ShotTile
