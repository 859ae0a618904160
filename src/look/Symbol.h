#pragma once
// Named symbols for the controls, from the icon theme, drawn in one colour (the controls tint them to
// their foreground). A name the theme lacks draws nothing.
#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

namespace Symbol {
void draw(QPainter& painter, const QString& name, const QRect& box, const QColor& colour);
}
