#pragma once
// The notepad's look: its paper palette (sheet, rule, margin, ink), the handwriting face, the system
// font at a size, and the symbols its controls draw. The page turn between its two leaves is here too.
#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include "look/Theme.h"

namespace Paper {
QColor sheet();                // the window background
QColor rule();                 // the hairline under each row (the shared line colour)
const DynamicColor& margin();  // sea green, 55 % in a light appearance, 45 % in a dark one
QColor ink();                  // the primary text colour
QColor ink(double opacity);

// The handwriting face at `px`: the notepad's own font when installed, else a handwriting-like font
// the program installs, else the system font.
QFont hand(double px);
QString handFamily();
// The system font at `px` with `weight`.
QFont font(double px, QFont::Weight weight = QFont::Normal);

// The desktop icon that draws a symbol name the notepad uses.
QString icon(const QString& symbol);
}  // namespace Paper

// A leaf pivoting on its top edge like a top-bound pad: at ±90 degrees it stands edge-on and is not
// drawn at all (a step, not a fade).
namespace PageTurn {
double opacity(double angle);
// The page's drawing transform for `angle` degrees about the horizontal axis through the middle of its
// top edge, in perspective.
QTransform transform(double angle, const QSizeF& page);
}  // namespace PageTurn
