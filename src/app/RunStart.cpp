#include "app/RunStart.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include "app/AppDelegate.h"
#include "app/ScreenWords.h"
#include "app/StatusColors.h"
#include "core/LiveState.h"
#include "core/Log.h"
#include "core/WordStore.h"
#include "input/LiveTranscriber.h"
#include "input/Recorder.h"
#include "input/ui/HUD.h"
#include "look/Theme.h"
#include "platform/Apps.h"

RunStart::RunStart(AppDelegate& app) : app_(app), screen_(std::make_unique<ScreenWords>(app.hud())) {}

RunStart::~RunStart() = default;

void RunStart::startRecording() {
    // The live transcriber hears the run from its first buffer; its texts reach the controller on the
    // event loop, and only while this run is the current one.
    auto live = std::make_shared<LiveTranscriber>();
    liveHeard_ = false;
    const int generation = ++*generation_;
    std::weak_ptr<int> current = generation_;
    QObject* context = &app_;
    live->onText = [this, context, current, generation](const QString& text) {
        QMetaObject::invokeMethod(
            context,
            [this, current, generation, text] {
                const auto now = current.lock();
                if (!now || *now != generation) return;
                if (!text.trimmed().isEmpty()) liveHeard_ = true;
                app_.hud().live(text);
                screen_->heard(text);
            },
            Qt::QueuedConnection);
    };
    live_ = live;
    app_.recorder().setOnBuffer([live](const AudioBuffer& buffer) { live->append(buffer); });
    const QStringList words = WordStore::shared().vocabulary();
    QThreadPool::globalInstance()->start([live, words] { live->start(words); });

    const Recorder::Started started = app_.recorder().start();
    if (!started) {
        slog(QStringLiteral("mic start failed: ") + started.error);
        app_.hud().show(LiveState::shared().micAllowed() ? QStringLiteral("Microphone not available")
                                                         : QStringLiteral("Allow the microphone first"),
                        StatusColors::grey());
        app_.hud().hide(1.6);
        dropRun();
        return;
    }
    app_.run().setRecording();
    app_.sound(QStringLiteral("start"));
    slog(QStringLiteral("listening (?)"));
    app_.seams().fixer->moveOn(QStringLiteral("new recording"));
    app_.setIcon(QStringLiteral("mic.fill"), StatusColors::red());
    app_.hud().show(QStringLiteral("Listening"), Theme::ringNS());
    const std::optional<RunningApp> front = Apps::shared().frontmost();
    screen_->start(front, front && front->pid == QCoreApplication::applicationPid(), live,
                   [this] { return app_.run().state() == RunState::State::recording; });
}

std::shared_ptr<LiveTranscriber> RunStart::takeLive() {
    ++*generation_;
    app_.recorder().setOnBuffer({});
    return std::exchange(live_, nullptr);
}

void RunStart::dropRun() {
    if (const std::shared_ptr<LiveTranscriber> live = takeLive()) live->cancel();
    screen_->cancel();
}
