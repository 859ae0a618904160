#include "pill/FloatingPanel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {
class QtScreens final : public Screens {
public:
    QPoint pointer() const override {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
        return QCursor::pos();
    }
    std::optional<QRect> visibleFrame(QPoint at) const override {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
        QScreen* screen = QGuiApplication::screenAt(at);
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return std::nullopt;
        // On X11 this is the screen less _NET_WORKAREA's reserved edges.
        return screen->availableGeometry();
    }
};

Screens* installed = nullptr;
}  // namespace

Screens& Screens::shared() {
    static QtScreens qt;
    return installed ? *installed : qt;
}

void Screens::setShared(Screens* screens) { installed = screens; }
