// Parlune's entry point: one running instance, the application controller, and an orderly quit.
#include <QApplication>
#include <QThreadPool>

#include "app/AppDelegate.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "cleanup/AppToneStore.h"
#include "core/CaptureStore.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "pill/Pill.h"
#include "platform/permissions/AtspiTypingAccess.h"
#include "platform/permissions/PulseMicrophoneAccess.h"

int main(int argc, char** argv) {
    Paths::makePrivate();  // before anything is written
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parlune"));
    QApplication::setOrganizationName(QStringLiteral("Parlune"));
    QApplication::setDesktopFileName(QStringLiteral("parlune"));
    QApplication::setQuitOnLastWindowClosed(false);

    // A second launch hands over to the running one, which brings its main window forward.
    if (SingleInstance::askRunning()) return 0;

    QuitSignals quitSignals(&app);
    CaptureStore::shared();  // the archive loads now, not at the first dictation or at quit

    // The pill decides Massage per application from the clean-up subsystem's per-app tones.
    Pill::setToneLookup([](const QString& appId) -> std::optional<QString> {
        const std::optional<AppTone> entry = AppToneStore::shared().tone(appId);
        if (!entry) return std::nullopt;
        return entry->tones;
    });

    PulseMicrophoneAccess microphone;
    AtspiTypingAccess typing;
    AppDelegate delegate(microphone, typing);
    QObject::connect(&app, &QApplication::aboutToQuit, &delegate, [&delegate] {
        delegate.applicationWillTerminate();
        slog(QStringLiteral("quit: bye"));
        SLog::flush();
    });
    delegate.applicationDidFinishLaunching();
    slog(QStringLiteral("launch: Parlune started"));
    const int status = app.exec();
    // Start-up's background work (speech model, engine check) ends while everything it uses still exists.
    QThreadPool::globalInstance()->waitForDone();
    return status;
}
