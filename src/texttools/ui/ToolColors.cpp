#include "texttools/ui/ToolColors.h"

namespace {
QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }
}  // namespace

namespace ToolColors {

const DynamicColor& green() { return Theme::accent(); }

const DynamicColor& ivory() {
    static const DynamicColor c = Theme::dyn(rgb(0.973, 0.957, 0.918), rgb(0.93, 0.9, 0.83));
    return c;
}

const DynamicColor& ivoryInk() {
    static const DynamicColor c = Theme::dyn(rgb(0.063, 0.3, 0.28), rgb(0.063, 0.3, 0.28));
    return c;
}

const DynamicColor& ivoryAccent() {
    static const DynamicColor c = Theme::dyn(rgb(0.62, 0.53, 0.36), rgb(0.9, 0.85, 0.74));
    return c;
}

const DynamicColor& ivoryEdge() {
    static const DynamicColor c = Theme::dyn(rgb(0.85, 0.8, 0.7), rgb(0.55, 0.5, 0.42));
    return c;
}

const DynamicColor& of(ToolMode mode) { return mode == ToolMode::crux ? ivoryAccent() : green(); }

}  // namespace ToolColors
