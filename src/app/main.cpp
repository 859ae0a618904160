// Parlune's entry point: the command line, one running instance, the application controller, and a quit
// that always ends.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <malloc.h>

#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/InstanceLock.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "app/VoiceFragments.h"
#include "app/WaylandSession.h"
#include "cleanup/AppToneStore.h"
#include "core/CaptureStore.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/Workers.h"
#include "core/WordStore.h"
#include "platform/Accessibility.h"
#include "linux/permissions/AtspiTypingAccess.h"
#include "linux/portal/PortalKeySender.h"
#include "linux/permissions/PulseMicrophoneAccess.h"
#include "linux/portalcapture/PortalScreenCapture.h"
#include "linux/spell/HunspellChecker.h"
#include "look/PasteGuard.h"
#include "nav/ShotsNav.h"
#include "pill/Pill.h"
#include "todos/TodoStore.h"
#include "vocabulary/VocabStore.h"

namespace {
constexpr double handOverLimit = 10;  // seconds a later launch waits for the running one to answer
constexpr double workersLimit = 3;    // seconds the quit waits for background work, at most

// A later launch: the running one brings its window forward (or opens the file); -1 when this launch
// became the running one after all (the other one was quitting).
int handOver(InstanceLock& lock, const SingleInstance::Request& request) {
    if (!lock.error().isEmpty()) {
        std::fprintf(stderr, "parlune: %s\n", qPrintable(lock.error()));
        return 1;
    }
    const SingleInstance::HandOver handed = SingleInstance::handOver(
        request, handOverLimit, [&lock] { return lock.take(); }, &InstanceLock::runningSocket);
    SLog::flush();  // what it logged is on disk before this launch ends
    switch (handed) {
        case SingleInstance::HandOver::answered:
            return 0;
        case SingleInstance::HandOver::tookOver:
            return -1;
        case SingleInstance::HandOver::noAnswer:
            break;
    }
    std::fprintf(stderr,
                 "parlune: Parlune is already running but did not answer in %g s. Quit it (or end it) and start "
                 "Parlune again.\n",
                 handOverLimit);
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    // Two heaps for all threads, not one for each thread that ever allocated: the short-lived workers
    // of a morning's tools (recognition, recording, meetings) otherwise leave tens of megabytes behind
    // in heaps of their own.
    mallopt(M_ARENA_MAX, 2);
    const CommandLine::Parsed line = CommandLine::parse(argc, argv);
    if (const int status = CommandLine::answer(line); status >= 0) return status;

    // Before anything reads the data folder: only the holder of this lock may.
    InstanceLock lock;
    if (!lock.take())
        if (const int status = handOver(lock, {line.file, line.command}); status >= 0) return status;
    Paths::makePrivate();  // before anything is written

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parlune"));
    QApplication::setApplicationVersion(CommandLine::version().section(u' ', 1));
    QApplication::setOrganizationName(QStringLiteral("Parlune"));
    QApplication::setDesktopFileName(QStringLiteral("org.parlune.Parlune"));  // the launcher entry's name
    QApplication::setQuitOnLastWindowClosed(false);
    PasteGuard::install();  // a paste from a program that has gone does not bring the program down
    // Words are checked on the desktop's dictionaries, by every store that judges them.
    SpellChecker::provideSystem(&HunspellChecker::system());
    // Under Wayland only the desktop's portals may read the screen (the X server, if any, shows only
    // the programs that run on it). It lives until the program ends.
    if (Session::wayland()) ScreenCapture::setShared(new PortalScreenCapture);

    // Later launches are heard from now on; they are answered once the event loop runs.
    // The socket's path goes into the lock, where a launch from another environment looks for it.
    SingleInstance instance;
    const QString socket = SingleInstance::serverName();
    if (instance.listen(socket)) lock.record(socket);

    CaptureStore::shared();  // the archive loads now, not at the first dictation or at quit
    QuitSignals quitSignals([] {
        CaptureStore::shared().writePendingNow();
        SLog::flush();
    });
    // Recordings a run that was ended mid-dictation left behind become archive entries (or go).
    VoiceFragments::sweep();

    // The learned words count the words being practised, which the vocabulary's store keeps.
    WordStore::setPractising([] { return VocabStore::shared().practising(); });

    // The pill decides Massage per application from the clean-up subsystem's per-app tones.
    Pill::setToneLookup([](const QString& appId) -> std::optional<QString> {
        const std::optional<AppTone> entry = AppToneStore::shared().tone(appId);
        if (!entry) return std::nullopt;
        return entry->tones;
    });

    // Under Wayland the desktop's portals stand in for the key watcher, the key sender and the
    // clipboard, before anything of the controller asks for them.
    const std::unique_ptr<WaylandSession> wayland = WaylandSession::start();
    PulseMicrophoneAccess microphone;
    AtspiTypingAccess typing;
    if (wayland)
        typing.setKeysCheck([sender = wayland->typing()] { return sender && sender->ready(); });
    AppDelegate delegate(microphone, typing);
    QObject::connect(&instance, &SingleInstance::reopen, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(); });
    QObject::connect(&instance, &SingleInstance::openSignFile, &delegate, [&delegate](const QString& path) {
        if (!delegate.quitting()) ShotsNav::openSignFile(path);
    });
    QObject::connect(&instance, &SingleInstance::command, &delegate,
                     [&delegate](const QString& command) { delegate.runCommand(command); });
    QObject::connect(&app, &QApplication::aboutToQuit, &delegate, [&delegate, &instance] {
        QuitSignals::begin();
        instance.close();
        delegate.applicationWillTerminate();
        slog(QStringLiteral("quit: bye"));
        SLog::flush();
    });
    delegate.applicationDidFinishLaunching();
    if (!line.file.isEmpty()) ShotsNav::openSignFile(line.file);
    // A command that started the program runs once the program has come up.
    if (!line.command.isEmpty())
        QTimer::singleShot(0, &delegate, [&delegate, command = line.command] { delegate.runCommand(command); });
    slog(QStringLiteral("launch: Parlune started"));
    const int status = app.exec();
    QuitSignals::begin();

    // Background work ends while everything it uses still exists; work stuck on an answer that will
    // not come now (a reply, a copy) is not waited for past the quit's limit. Qt's own pool is waited
    // for by the application object's end.
    const double wait = std::max(0.0, std::min(workersLimit, QuitSignals::remaining() - 1));
    const bool ended = Workers::waitForDone(wait);
    // What the work handed in as it ended (a dictation written up after the quit began) is on disk
    // before the process ends: the stores' own saves needed the event loop.
    CaptureStore::shared().flush();
    TodoStore::flushShared();
    Settings::shared().sync();
    if (!ended) QuitSignals::forceExit("quit: background work did not end; ending now");
    // Nor does the accessibility thread outlive main: its work uses statics that go after it.
    Accessibility::shared().stop();
    return status;
}
