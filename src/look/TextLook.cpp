#include "look/TextLook.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace TextLook {

QFont font(int size, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(size);
    f.setWeight(weight);
    return f;
}

QFont caps(int size, QFont::Weight weight) {
    QFont f = font(size, weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

QColor primary(const QWidget* widget) { return widget->palette().color(QPalette::WindowText); }

QColor secondary(const QWidget* widget) {
    QColor c = primary(widget);
    c.setAlphaF(0.5f);
    return c;
}

QColor tertiary(const QWidget* widget) {
    QColor c = primary(widget);
    c.setAlphaF(0.3f);
    return c;
}

void setColor(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

}  // namespace TextLook
