// Parlune's entry point: the Qt application, the tray icon and an orderly quit.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "app/QuitSignals.h"
#include "core/Log.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parlune"));
    QApplication::setOrganizationName(QStringLiteral("Parlune"));
    QApplication::setQuitOnLastWindowClosed(false);

    QuitSignals quitSignals(&app);

    QMenu menu;
    QObject::connect(menu.addAction(QStringLiteral("Quit")), &QAction::triggered, &app, &QApplication::quit);
    QSystemTrayIcon tray(QIcon::fromTheme(QStringLiteral("audio-input-microphone")));
    tray.setToolTip(QStringLiteral("Parlune"));
    tray.setContextMenu(&menu);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray.show();
    else
        slog(QStringLiteral("launch: no system tray on this desktop"));

    QObject::connect(&app, &QApplication::aboutToQuit, [] {
        slog(QStringLiteral("quit: bye"));
        SLog::flush();
    });

    slog(QStringLiteral("launch: Parlune started"));
    return app.exec();
}
