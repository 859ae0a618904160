#pragma once
// Named symbols for the controls, from the icon theme, drawn in one colour (the controls tint them to
// their foreground). A name the theme lacks draws nothing.
#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

class QIcon;

namespace Symbol {
// The theme's icon of that name. A session without an icon theme of its own (a bare X server with a
// plain window manager) falls back to the freedesktop symbols installed with the program's packages.
QIcon icon(const QString& name);
// The theme's icon drawn wholly in one colour, at every size a control asks for: a symbol on a
// coloured button takes the button's text colour, so it reads on a dark fill as well as a light one.
QIcon tinted(const QString& name, const QColor& colour);
// Parlune's own icon: the installed one, else the copy built into the program.
QIcon appIcon();
void draw(QPainter& painter, const QString& name, const QRect& box, const QColor& colour);
}  // namespace Symbol
