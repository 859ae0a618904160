#pragma once
// Fonts and text colours the shared controls draw with: sizes in device-independent pixels (the points
// of the design), and the secondary and tertiary text colours taken from the palette's text colour.
#include <QColor>
#include <QFont>

class QWidget;
class QLabel;

namespace TextLook {
QFont font(int size, QFont::Weight weight = QFont::Normal);
// Capitals with 0.6 letter spacing: section titles.
QFont caps(int size, QFont::Weight weight);
QColor primary(const QWidget* widget);
QColor secondary(const QWidget* widget);  // primary at 50 %
QColor tertiary(const QWidget* widget);   // primary at 30 %
// Sets a label's text colour through its palette.
void setColor(QLabel* label, const QColor& colour);
}  // namespace TextLook
