// Bringing a window forward needs widgets, so it is built with core's windows, apart from the navigation
// state.
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "core/Clock.h"
#include "core/Log.h"
#include "nav/ShotsNav.h"

namespace {
QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

void raise(QWidget* window) {
    window->raise();
    window->activateWindow();  // on X11 a _NET_ACTIVE_WINDOW request to the window manager
}
}  // namespace

void ShotsNav::bringForward(QWidget* window) {
    if (!window) return;
    QList<Screen> screens;
    for (QScreen* s : QGuiApplication::screens()) screens.append({s->geometry(), s->availableGeometry()});
    if (const auto to = moveTo(window->frameGeometry(), screens, QCursor::pos())) window->move(*to);
    // Linux has no activation policy to switch: a window of ours always has a taskbar entry.
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    raise(window);
    QPointer<QWidget> later(window);
    Clock::shared().after(0.25, [later] {
        if (!later) return;
        raise(later);
        const QRect f = later->frameGeometry();
        const bool exposed = later->windowHandle() && later->windowHandle()->isExposed();
        slog(QStringLiteral("bring forward ") + later->windowTitle() + QStringLiteral(": visible=") +
             flag(later->isVisible()) + QStringLiteral(" onScreen=") + flag(exposed) + QStringLiteral(" frame=") +
             QString::number(f.x()) + QLatin1Char(',') + QString::number(f.y()) + QLatin1Char(' ') +
             QString::number(f.width()) + QLatin1Char('x') + QString::number(f.height()) + QStringLiteral(" active=") +
             flag(QGuiApplication::applicationState() == Qt::ApplicationActive));
    });
}
