#pragma once
// The pages' segmented switch: checkable buttons side by side in one rounded outline, the chosen one
// filled with the accent and written in white, the others on the card colour.
#include <QList>
#include <QPushButton>

class QAbstractButton;

namespace Segmented {
// Styles `buttons`, in order from left to right, laid out with no spacing between them.
void style(const QList<QAbstractButton*>& buttons);
}  // namespace Segmented

// A segment that switches between views: a screen reader hears a page tab, selected while chosen,
// rather than a check box. Checkable.
class SegmentTab : public QPushButton {
    Q_OBJECT
public:
    SegmentTab(const QString& text, QWidget* parent = nullptr);
};

namespace Segmented {
}  // namespace Segmented
