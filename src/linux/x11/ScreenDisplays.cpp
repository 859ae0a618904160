/*
 * Lists Qt's screens in Qt's order, with sizes in device pixels: 1280x720 at ratio 1.5 becomes
 * 1920x1080.
 */
#include "linux/x11/ScreenDisplays.h"

#include <QGuiApplication>
#include <QScreen>

QList<CaptureDisplay> screenDisplays() {
    QList<CaptureDisplay> out;
    quint64 id = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const qreal scale = screen->devicePixelRatio();
        out.append({++id, QRect(g.topLeft() * scale, g.size() * scale)});
    }
    return out;
}
