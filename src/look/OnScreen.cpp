#include "look/OnScreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace OnScreen {

QRect inside(QRect frame, const QRect& area) {
    if (!area.isValid()) return frame;
    frame.setWidth(std::min(frame.width(), area.width()));
    frame.setHeight(std::min(frame.height(), area.height()));
    QPoint at = frame.topLeft();
    at.setX(std::clamp(at.x(), area.left(), area.right() + 1 - frame.width()));
    at.setY(std::clamp(at.y(), area.top(), area.bottom() + 1 - frame.height()));
    frame.moveTopLeft(at);
    return frame;
}

QScreen* at(const QPoint& point) {
    if (QScreen* screen = QGuiApplication::screenAt(point)) return screen;
    QScreen* nearest = QGuiApplication::primaryScreen();
    qint64 best = -1;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const qint64 dx = std::max({g.left() - point.x(), 0, point.x() - g.right()});
        const qint64 dy = std::max({g.top() - point.y(), 0, point.y() - g.bottom()});
        const qint64 d = dx * dx + dy * dy;
        if (best < 0 || d < best) best = d, nearest = screen;
    }
    return nearest;
}

QScreen* underPointer() { return at(QCursor::pos()); }

void keep(QWidget* window) {
    if (!window) return;
    const QRect frame = window->isVisible() ? window->frameGeometry() : window->geometry();
    QScreen* screen = at(frame.center());
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame's edges (a window manager's decoration) stay around the inside part.
    const QMargins edges(window->geometry().left() - frame.left(), window->geometry().top() - frame.top(),
                         frame.right() - window->geometry().right(), frame.bottom() - window->geometry().bottom());
    const QRect placed = inside(frame, area);
    const QRect content = placed.marginsRemoved(edges);
    if (content.size() != window->size()) window->resize(content.size().expandedTo(window->minimumSize()));
    if (placed.topLeft() != frame.topLeft()) window->move(placed.topLeft());
}

}  // namespace OnScreen
