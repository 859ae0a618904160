#pragma once
// Fonts and text colours the shared controls draw with: sizes in device-independent pixels (the points
// of the design), and the secondary and tertiary text colours taken from the palette's text colour.
#include <QColor>
#include <QFont>
#include <QStringList>
#include <utility>

class QWidget;
class QLabel;

namespace TextLook {
// The desktop font size the design's sizes are drawn at. A larger desktop font (a user who asked for
// larger text) scales every size by as much; a smaller one leaves them as designed.
inline constexpr double standardPoints = 11;
// How much larger than designed the desktop's font makes text now: 1 or more.
double scale();
QFont font(int size, QFont::Weight weight = QFont::Normal);
// Capitals with 0.6 letter spacing: section titles.
QFont caps(int size, QFont::Weight weight);
QColor primary(const QWidget* widget);
QColor secondary(const QWidget* widget);  // primary at 50 %
QColor tertiary(const QWidget* widget);   // primary at 30 %
// The width the widest of `texts` takes in `font`, and never less than `least` (the design's width at
// its own font): a column of such texts keeps its size at the design's font and grows with a larger one.
int roomFor(const QFont& font, const QStringList& texts, int least = 0);
// One line of `text` in `width`: at the font's size when it fits, else as much smaller as it needs down
// to 0.8 of that size, and cut with "…" only when even that is too wide. The font and the text to paint.
std::pair<QFont, QString> oneLine(QFont font, const QString& text, int width);
// Sets a label's text colour through its palette.
void setColor(QLabel* label, const QColor& colour);
}  // namespace TextLook
