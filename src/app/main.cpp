// Parlune's entry point: the Qt application, the tray icon and an orderly quit.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "app/QuitSignals.h"
#include "cleanup/AppToneStore.h"
#include "core/CaptureStore.h"
#include "core/LiveState.h"
#include "core/Log.h"
#include "core/PermissionWatch.h"
#include "model/BuiltInEngine.h"
#include "pill/Pill.h"
#include "platform/permissions/AtspiTypingAccess.h"
#include "platform/permissions/QtMicrophoneAccess.h"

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
        // No change of the last 0.4 s may be lost: the archive is on disk before the process ends.
        CaptureStore::shared().flush();
        BuiltInEngine::shared().stop();  // no engine outlives the program
        slog(QStringLiteral("quit: bye"));
        SLog::flush();
    });

    CaptureStore::shared();  // the archive loads now, not at the first dictation or at quit
    BuiltInEngine::cleanUpStale();  // a server an earlier run left behind

    // The pill decides Massage per application from the clean-up subsystem's per-app tones.
    Pill::setToneLookup([](const QString& appId) -> std::optional<QString> {
        const std::optional<AppTone> entry = AppToneStore::shared().tone(appId);
        if (!entry) return std::nullopt;
        return entry->tones;
    });

    QtMicrophoneAccess microphone;
    AtspiTypingAccess typing;
    PermissionWatch permissions(LiveState::shared(), microphone, typing);
    permissions.start();
    slog(QStringLiteral("launch: Parlune started"));
    return app.exec();
}
