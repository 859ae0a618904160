#include "input/OwnWindows.h"

#include <QGuiApplication>
#include <QWindow>

namespace OwnWindows {
namespace {
bool graphical() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
}  // namespace

bool under(const QPoint& at) {
    if (!graphical()) return false;
    const QWindow* window = QGuiApplication::topLevelAt(at);
    return window && window->isVisible();
}

bool focused() { return graphical() && QGuiApplication::focusWindow() != nullptr; }

}  // namespace OwnWindows
