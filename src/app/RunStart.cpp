#include "app/RunStart.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "app/AppDelegate.h"
#include "app/ScreenWords.h"
#include "app/StatusColors.h"
#include "cleanup/AppToneStore.h"
#include "cleanup/CleanupRules.h"
#include "cleanup/PromptRules.h"
#include "cleanup/Style.h"
#include "cleanup/Tone.h"
#include "core/LiveState.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/WordStore.h"
#include "core/Workers.h"
#include "text/Characters.h"
#include "input/LiveTranscriber.h"
#include "input/Recorder.h"
#include "cleanup/StreamGroom.h"
#include "input/ui/HUD.h"
#include "look/Theme.h"
#include "model/LocalModel.h"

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
    // Buffers wait in the transcriber until its recogniser has started.
    app_.recorder().setOnBuffer([live](const AudioBuffer& buffer) { live->append(buffer); });

    // The microphone before anything that asks another application: those answers may take a while.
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
    app_.setIcon(QStringLiteral("mic.fill"), StatusColors::red());
    app_.hud().show(QStringLiteral("Listening"), Theme::ringNS());
    gather(live);
    slog(QStringLiteral("listening (") +
         (targetApp_ && !targetApp_->name.isEmpty() ? targetApp_->name : QStringLiteral("?")) + ')');
    app_.seams().fixer->moveOn(QStringLiteral("new recording"));
}

void RunStart::gather(const std::shared_ptr<LiveTranscriber>& live) {
    // The application in front is known at once; what its box holds is read on the accessibility
    // thread and taken below when it comes, so the event loop never waits on another program.
    context_ = RunContext::front(QCoreApplication::applicationPid());
    targetApp_ = context_.targetApp;
    Cleaner::setBoxContext(std::nullopt);
    const QStringList vocabulary = WordStore::shared().vocabulary();
    startWords_ = vocabulary;
    contextPending_ = true;

    LocalModel::warm();
    streamGroom_.reset();
    if (Settings::shared().string(QStringLiteral("autoMode"), QStringLiteral("groom")) == QLatin1String("groom")) {
        const std::optional<QString> id =
            targetApp_ && !targetApp_->id.isEmpty() ? std::optional(targetApp_->id) : std::nullopt;
        const ToneRewrite rewrite = AppToneStore::shared().rewrite(id);
        const Style style = Style::forApp(id);
        Cleaner::prime(Tone::blend(rewrite.blend), rewrite.on, style, vocabulary);
        // Tidying while talking only pays where the local engine grooms and no tone rewrite follows.
        if (LocalModel::setting() != QLatin1String("apple") && LocalModel::backend() && !rewrite.on) {
            auto groom = std::make_shared<StreamGroom>(style, vocabulary);
            live->onFinal = [groom](const QString& phrase) { groom->add(phrase); };
            streamGroom_ = groom;
        }
    }
    screen_->start(targetApp_, context_.targetIsSelf, live,
                   [this] { return app_.run().state() == RunState::State::recording; });

    const int generation = *generation_;
    std::weak_ptr<int> current = generation_;
    RunContext::read(
        QCoreApplication::applicationPid(), Settings::shared().boolean(QStringLiteral("useBoxContext"), true), &app_,
        [this, current, generation, live](RunContext read) {
            const auto now = current.lock();
            if (!now || *now != generation) return;  // the run was taken or dropped meanwhile
            contextPending_ = false;
            if (read.passwordField) return refusePasswordField();
            context_.boxContext = read.boxContext;
            context_.selectedAtStart = read.selectedAtStart;
            context_.boxAtStart = read.boxAtStart;
            Cleaner::setBoxContext(context_.boxContext);
            QStringList words = startWords_;
            if (context_.boxContext) {
                const QStringList names = Cleaner::namesIn(*context_.boxContext);
                slog(QStringLiteral("box context: ") + QString::number(Characters::count(*context_.boxContext)) +
                     QStringLiteral(" chars, ") + QString::number(names.size()) + QStringLiteral(" names"));
                words << names;
            }
            startLive(live, words);
        });
}

void RunStart::refusePasswordField() {
    // Whatever is said into a password field is a secret: the run ends before anything of it is heard.
    slog(QStringLiteral("talk key: the box in ") +
         (targetApp_ && !targetApp_->name.isEmpty() ? targetApp_->name : QStringLiteral("?")) +
         QStringLiteral(" is a password field · not recording"));
    app_.run().cancel();
    app_.hud().show(passwordRefusal(), StatusColors::grey());
    app_.hud().hide(1.6);
}

QString RunStart::passwordRefusal() { return QStringLiteral("Parlune doesn't type into password fields"); }

void RunStart::startLive(const std::shared_ptr<LiveTranscriber>& live, const QStringList& words) {
    Workers::start([live, words] { live->start(words); });
}

std::shared_ptr<LiveTranscriber> RunStart::takeLive() {
    ++*generation_;
    app_.recorder().setOnBuffer({});
    // A key-up before the box was read: the recogniser starts now, with the words it has.
    if (std::exchange(contextPending_, false) && live_) startLive(live_, startWords_);
    return std::exchange(live_, nullptr);
}

RunContext RunStart::takeContext() {
    RunContext context = std::exchange(context_, RunContext{});
    context.targetApp = targetApp_;
    return context;
}

std::shared_ptr<StreamGroom> RunStart::takeGroom() { return std::exchange(streamGroom_, nullptr); }

void RunStart::dropRun() {
    if (const std::shared_ptr<LiveTranscriber> live = takeLive()) live->cancel();
    // The tapped box's text must not reach the instructions of a later tool or run.
    Cleaner::setBoxContext(std::nullopt);
    context_ = RunContext{};
    streamGroom_.reset();
    screen_->cancel();
}
