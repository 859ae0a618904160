#include "look/TextLook.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace TextLook {

double scale() {
    const double points = QGuiApplication::font().pointSizeF();
    return points > standardPoints ? points / standardPoints : 1.0;
}

QFont font(int size, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(std::max(1, int(std::lround(size * scale()))));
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

int roomFor(const QFont& font, const QStringList& texts, int least) {
    const QFontMetrics metrics(font);
    int widest = least;
    for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

std::pair<QFont, QString> oneLine(QFont font, const QString& text, int width) {
    const int size = font.pixelSize(), least = int(std::ceil(size * 0.8));
    for (int px = size; px > least && QFontMetrics(font).horizontalAdvance(text) > width; --px)
        font.setPixelSize(px - 1);
    return {font, QFontMetrics(font).elidedText(text, Qt::ElideRight, width)};
}

void setColor(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

}  // namespace TextLook
