#include "look/Flow.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <optional>

Flow::Flow(double spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) { setContentsMargins(0, 0, 0, 0); }

Flow::~Flow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

QSize Flow::measure(const QList<QSize>& sizes, std::optional<int> width, double spacing) {
    const double available = width ? *width : defaultWidth;
    double x = 0, y = 0, lineHeight = 0;
    for (const QSize& s : sizes) {
        if (x + s.width() > available && x > 0) {
            y += lineHeight + spacing;
            x = 0;
            lineHeight = 0;
        }
        lineHeight = std::max(lineHeight, double(s.height()));
        x += s.width() + spacing;
    }
    return QSize(int(available), int(std::ceil(y + lineHeight)));
}

QList<QRect> Flow::place(const QList<QSize>& sizes, const QRect& rect, double spacing, int* height) {
    QList<QRect> out;
    const double left = rect.x(), right = rect.x() + rect.width();
    double x = left, y = rect.y(), lineHeight = 0;
    for (const QSize& s : sizes) {
        if (x + s.width() > right && x > left) {
            x = left;
            y += spacing + lineHeight;
            lineHeight = 0;
        }
        out.append(QRect(int(std::lround(x)), int(std::lround(y)), s.width(), s.height()));
        lineHeight = std::max(lineHeight, double(s.height()));
        x += s.width() + spacing;
    }
    if (height) *height = int(std::ceil(y + lineHeight - rect.y()));
    return out;
}

void Flow::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* Flow::itemAt(int index) const { return index >= 0 && index < items_.size() ? items_[index] : nullptr; }

QLayoutItem* Flow::takeAt(int index) { return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr; }

QList<QSize> Flow::ideals() const {
    QList<QSize> sizes;
    for (QLayoutItem* item : items_) sizes.append(item->isEmpty() ? QSize(0, 0) : item->sizeHint());
    return sizes;
}

QSize Flow::sizeHint() const {
    const QMargins m = contentsMargins();
    return measure(ideals(), std::nullopt, spacing_).grownBy(m);
}

QSize Flow::minimumSize() const {
    // Any width will do: a child wider than the line runs past the edge rather than being squeezed.
    return QSize(0, 0).grownBy(contentsMargins());
}

int Flow::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return measure(ideals(), width - m.left() - m.right(), spacing_).height() + m.top() + m.bottom();
}

void Flow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QList<QRect> spots = place(ideals(), contentsRect(), spacing_);
    for (int i = 0; i < items_.size(); ++i) items_[i]->setGeometry(spots[i]);
}
