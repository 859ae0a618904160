#pragma once
// The one palette of the program. Dynamic colours carry a light and a dark value and are resolved each
// time they are drawn, so a change of appearance redraws every themed surface without rebuilding it.
#include <QColor>

class QPalette;

// A colour that follows the appearance: `resolve()` picks the light or the dark value at draw time.
class DynamicColor {
public:
    DynamicColor(QColor light, QColor dark) : light_(light), dark_(dark) {}
    QColor resolve() const;
    QColor resolve(bool dark) const { return dark ? dark_ : light_; }
    QColor light() const { return light_; }
    QColor dark() const { return dark_; }
    operator QColor() const { return resolve(); }

private:
    QColor light_;
    QColor dark_;
};

namespace Theme {
// Builds a colour of our own that follows the appearance (tool colours, the notepad's paper).
DynamicColor dyn(const QColor& light, const QColor& dark);

// Whether the application's appearance is dark, judged from the palette's window colour (Qt has no
// colour-scheme call). Without an application, light.
bool isDark();
bool isDark(const QPalette& palette);

const DynamicColor& canvas();
const DynamicColor& sidebar();
const DynamicColor& card();
const DynamicColor& line();
const DynamicColor& accent();
const DynamicColor& accentSoft();
const DynamicColor& warn();

// Fixed colours that ignore the appearance.
QColor ringNS();
QColor ring();
QColor deepNS();
}  // namespace Theme
