#include "look/Theme.h"

#include <QGuiApplication>
#include <QPalette>

namespace {
QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b), 1.0f); }
}  // namespace

QColor DynamicColor::resolve() const { return resolve(Theme::isDark()); }

namespace Theme {

DynamicColor dyn(const QColor& light, const QColor& dark) { return DynamicColor(light, dark); }

bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightnessF() < 0.5; }

bool isDark() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    return isDark(QGuiApplication::palette());
}

// Function-local statics: made once, on first use, thread-safe.
const DynamicColor& canvas() {
    static const DynamicColor c = dyn(rgb(0.969, 0.965, 0.953), rgb(0.11, 0.11, 0.12));
    return c;
}
const DynamicColor& sidebar() {
    static const DynamicColor c = dyn(rgb(0.937, 0.929, 0.91), rgb(0.085, 0.085, 0.095));
    return c;
}
const DynamicColor& card() {
    static const DynamicColor c = dyn(rgb(1, 1, 1), rgb(0.165, 0.165, 0.18));
    return c;
}
const DynamicColor& line() {
    static const DynamicColor c = dyn(rgb(0.9, 0.89, 0.86), rgb(0.26, 0.26, 0.28));
    return c;
}
const DynamicColor& accent() {
    static const DynamicColor c = dyn(rgb(0.06, 0.42, 0.4), rgb(0.36, 0.76, 0.71));
    return c;
}
const DynamicColor& accentSoft() {
    static const DynamicColor c = dyn(rgb(0.86, 0.94, 0.93), rgb(0.13, 0.27, 0.26));
    return c;
}
const DynamicColor& warn() {
    static const DynamicColor c = dyn(rgb(1, 0.957, 0.898), rgb(0.27, 0.2, 0.1));
    return c;
}

QColor ringNS() {
    static const QColor c = rgb(0.36, 0.76, 0.71);
    return c;
}
QColor ring() {
    static const QColor c = ringNS();
    return c;
}
QColor deepNS() {
    static const QColor c = rgb(0.06, 0.42, 0.4);
    return c;
}

}  // namespace Theme
