#pragma once
// Small builders the main window's pages share: plain-text labels in the design's sizes (text from the
// archive, the model or other programs is never read as markup), a padded card, and the centred column
// at most 900 wide that every page scrolls.
#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QString>

class QBoxLayout;
class QVBoxLayout;
class QWidget;

namespace PageBits {
enum class Tone { primary, secondary, accent };
// A plain-text label; `wrap` lets it take as many lines as it needs.
QLabel* label(const QString& text, int size, QFont::Weight weight = QFont::Normal, Tone tone = Tone::primary,
              bool wrap = false, QWidget* parent = nullptr);
// The serif title of a page or section.
QLabel* title(const QString& text, int size, QWidget* parent = nullptr);
// `content` padded by `padding` on every side in the card look.
QWidget* card(QWidget* content, int padding, QWidget* parent = nullptr);
// A page's column: at most 900 wide, centred, with the given margins; add sections to the returned layout.
QVBoxLayout* column(QWidget* page, const QMargins& margins, int spacing);
// A scroll area (vertical only, no frame, the page's own background) showing `page`.
QWidget* scrolling(QWidget* page, QWidget* parent = nullptr);
// A tooltip that shows `text` as it stands: a tooltip would otherwise read text that looks like markup as
// markup, and these texts come from the archive and the model.
QString plainTip(const QString& text);
// A 1-high rule in the hairline colour.
QWidget* rule(QWidget* parent = nullptr);
}  // namespace PageBits
