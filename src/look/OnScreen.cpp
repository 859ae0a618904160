#include "look/OnScreen.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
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

QSize within(QSize wanted, const QScreen* screen) {
    if (!screen) return wanted;
    // A title bar and the frame's edges, which the free area must hold besides the window's content.
    const QSize room = screen->availableGeometry().size() - QSize(16, 48);
    return wanted.boundedTo(room.expandedTo(QSize(1, 1)));
}

namespace {

// Asks for the content's least size, as a window with the content itself would, cut to the room its
// screen has; past that the content scrolls.
class FittingScroll final : public QScrollArea {
public:
    QSize minimumSizeHint() const override {
        const QWidget* content = widget();
        if (!content) return QScrollArea::minimumSizeHint();
        return within(content->minimumSizeHint().expandedTo(content->minimumSize()), screen());
    }

protected:
    bool event(QEvent* event) override {
        // The content's least size changed (another page): the window hears of it.
        if (event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::event(event);
    }
};

}  // namespace

QScrollArea* scrolling(QWidget* content) {
    auto* area = new FittingScroll;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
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
