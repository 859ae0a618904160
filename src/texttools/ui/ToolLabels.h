#pragma once
// Plain-text labels for the tool panels and pages: text from the model, the archive or other programs is
// never read as markup.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <optional>

namespace ToolLabels {
enum class Tone { primary, secondary, tertiary };
// A plain-text label in the system font; `wrap` lets it take as many lines as it needs.
QLabel* label(const QString& text, int size, QFont::Weight weight = QFont::Normal, Tone tone = Tone::primary,
              bool wrap = false, QWidget* parent = nullptr);
// The same in a fixed colour.
QLabel* coloured(const QString& text, int size, QFont::Weight weight, const QColor& colour, bool wrap = false,
                 QWidget* parent = nullptr);
// Spaced capitals (section captions).
QLabel* caps(const QString& text, int size, QFont::Weight weight, double spacing, QWidget* parent = nullptr);
// Lets the user select the label's text with the mouse.
void selectable(QLabel* label);
// A serif title.
QLabel* title(const QString& text, int size, QWidget* parent = nullptr);
// The icon theme's name for one of the tools' symbols ("scope", "doc.on.doc", "trash" …).
QString iconName(const QString& symbol);
// A symbol (by the tools' name for it) at `size`, in `colour`.
QWidget* symbol(const QString& name, int size, const QColor& colour, QWidget* parent = nullptr);
// A 1-high rule in the hairline colour.
QWidget* rule(QWidget* parent = nullptr);
// A list row: `mark` (a bullet or a box) lowered by `markTop` to sit by the first line, then `text`
// wrapping beside it.
QWidget* bulletRow(QWidget* mark, int markTop, QLabel* text, QWidget* parent = nullptr);
}  // namespace ToolLabels
