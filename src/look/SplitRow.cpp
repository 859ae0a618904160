#include "look/SplitRow.h"

#include <QWidget>
#include <algorithm>

SplitRow::SplitRow(int spacing, QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

SplitRow::~SplitRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void SplitRow::addLeading(QWidget* widget) { addWidget(widget); }

void SplitRow::addTrailing(QWidget* widget) {
    addChildWidget(widget);
    items_.append({new QWidgetItem(widget), true});
    invalidate();
}

void SplitRow::addItem(QLayoutItem* item) { items_.append({item, false}); }

QLayoutItem* SplitRow::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index].item : nullptr;
}

QLayoutItem* SplitRow::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index).item;
    invalidate();
    return item;
}

int SplitRow::gap() const { return std::max(0, spacing()); }

namespace {
QSize ideal(const QLayoutItem* item) { return item->isEmpty() ? QSize(0, 0) : item->sizeHint(); }
}  // namespace

QList<QRect> SplitRow::place(const QRect& rect, int* height) const {
    QList<QRect> out(items_.size());
    // One line: its items' indices and height; the leading items fill lines from the left.
    struct Line {
        QList<int> members;
        int height = 0;
    };
    QList<Line> lines(1);
    int x = 0;
    for (int i = 0; i < items_.size(); ++i) {
        if (items_[i].trailing || items_[i].item->isEmpty()) continue;
        const QSize s = ideal(items_[i].item);
        if (x > 0 && x + s.width() > rect.width()) {
            lines.append(Line{});
            x = 0;
        }
        out[i] = QRect(QPoint(rect.x() + x, 0), s);
        lines.last().members << i;
        lines.last().height = std::max(lines.last().height, s.height());
        x += s.width() + gap();
    }
    QList<int> trailing;
    int trailingWidth = 0;
    for (int i = 0; i < items_.size(); ++i) {
        if (!items_[i].trailing || items_[i].item->isEmpty()) continue;
        trailingWidth += (trailing.isEmpty() ? 0 : gap()) + ideal(items_[i].item).width();
        trailing << i;
    }
    // The trailing group goes beside the last line when it has room, else onto lines of its own, each
    // as full as it can be and flush with the right edge.
    const bool beside = !lines.last().members.isEmpty() && x + trailingWidth <= rect.width();
    QList<QList<int>> ends(1);
    int used = 0;
    for (int i : trailing) {
        const int w = ideal(items_[i].item).width();
        if (!beside && used > 0 && used + gap() + w > rect.width()) {
            ends.append(QList<int>{});
            used = 0;
        }
        used += (used > 0 ? gap() : 0) + w;
        ends.last() << i;
    }
    for (qsizetype n = 0; n < ends.size(); ++n) {
        const QList<int>& end = ends[n];
        if (end.isEmpty()) continue;
        if (n > 0 || (!beside && !lines.last().members.isEmpty())) lines.append(Line{});
        int width = -gap();
        for (int i : end) width += gap() + ideal(items_[i].item).width();
        int at = rect.x() + std::max(0, rect.width() - width);
        for (int i : end) {
            out[i] = QRect(QPoint(at, 0), ideal(items_[i].item));
            at += out[i].width() + gap();
            lines.last().members << i;
            lines.last().height = std::max(lines.last().height, out[i].height());
        }
    }
    int y = rect.y();
    for (const Line& line : lines) {
        if (line.members.isEmpty()) continue;
        if (y > rect.y()) y += gap();
        for (int i : line.members) out[i].moveTop(y + (line.height - out[i].height()) / 2);
        y += line.height;
    }
    if (height) *height = y - rect.y();
    return out;
}

QSize SplitRow::sizeHint() const {
    int width = 0, height = 0, shown = 0;
    for (const Entry& e : items_) {
        if (e.item->isEmpty()) continue;
        const QSize s = ideal(e.item);
        width += (shown++ ? gap() : 0) + s.width();
        height = std::max(height, s.height());
    }
    return QSize(width, height).grownBy(contentsMargins());
}

QSize SplitRow::minimumSize() const {
    // Any child alone on a line.
    int width = 0, height = 0;
    for (const Entry& e : items_) {
        if (e.item->isEmpty()) continue;
        const QSize s = ideal(e.item);
        width = std::max(width, s.width());
        height = std::max(height, s.height());
    }
    return QSize(width, height).grownBy(contentsMargins());
}

int SplitRow::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    int height = 0;
    place(QRect(0, 0, width - m.left() - m.right(), 0), &height);
    return height + m.top() + m.bottom();
}

void SplitRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QList<QRect> spots = place(contentsRect(), nullptr);
    for (int i = 0; i < items_.size(); ++i)
        if (!items_[i].item->isEmpty()) items_[i].item->setGeometry(spots[i]);
}
