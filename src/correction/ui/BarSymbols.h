#pragma once
// The fix bar's symbols, drawn as filled paths in the colour of the text beside them, so they match
// on every desktop whatever icon theme or font it has: a warning circle, sparkles, a cross, an arrow,
// check marks and the two turning arrows of Back and Again.
#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

namespace BarSymbols {
enum class Name { exclamationCircle, sparkles, xmark, arrowRight, check, checkCircle, turnBack, turnAgain };
// The symbol filling `box` (kept square, centred).
QPainterPath path(Name name, const QRectF& box);
void draw(QPainter& painter, Name name, const QRectF& box, const QColor& colour);
}  // namespace BarSymbols

// One symbol as a widget of its own, sized like a glyph of `pointSize`.
class SymbolMark : public QWidget {
    Q_OBJECT
public:
    SymbolMark(BarSymbols::Name name, int pointSize, const QColor& colour, QWidget* parent = nullptr);
    BarSymbols::Name name() const { return name_; }
    const QColor& colour() const { return colour_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BarSymbols::Name name_;
    QColor colour_;
    int side_;
};
