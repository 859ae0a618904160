#include "app/RunFinish.h"

#include <QFile>

#include "app/AppDelegate.h"
#include "app/RunStart.h"
#include "app/ScreenWords.h"
#include "cleanup/AppToneStore.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "input/LiveTranscriber.h"
#include "input/Recorder.h"
#include "input/ui/HUD.h"
#include "look/Theme.h"
#include "meetings/AudioRetention.h"

RunFinish::RunFinish(AppDelegate& app) : app_(app) {}

void RunFinish::finish() {
    std::shared_ptr<LiveTranscriber> live = app_.start().takeLive();
    const std::optional<QString> url = app_.recorder().stop();
    if (!url) {
        // No recording to write up: the transcriber that was listening to it is not needed either.
        if (live) live->cancel();
        app_.cancel();
        return;
    }
    WriteUpInputs inputs;
    inputs.url = *url;
    inputs.live = std::move(live);
    inputs.mirrorScan = app_.start().screenWords().take();
    JobTask task = std::make_shared<std::atomic<bool>>(false);
    // The state is processing from here; the run number moves on just before the write-up starts.
    const int job = app_.run().beginWriteUp(task);
    app_.sound(QStringLiteral("Pop"));
    app_.setIcon(QStringLiteral("ellipsis.circle"), std::nullopt);

    // Every setting the write-up uses is read now: a change made while it works applies from the next run.
    Settings& settings = Settings::shared();
    inputs.autoMode = settings.string(QStringLiteral("autoMode"), QStringLiteral("groom"));
    const bool groom = inputs.autoMode == QLatin1String("groom");
    app_.hud().show(groom ? QStringLiteral("Sweeping it up") : QStringLiteral("Writing it up"), Theme::ringNS(), groom);
    inputs.translateTo = app_.translateTo();
    inputs.pasteTranslation = settings.boolean(QStringLiteral("pasteTranslation"), false);
    RunContext context = app_.start().takeContext();
    inputs.targetApp = context.targetApp;
    inputs.targetIsSelf = context.targetIsSelf;
    inputs.selectedAtStart = context.selectedAtStart;
    inputs.boxAtStart = context.boxAtStart;
    inputs.boxContext = context.boxContext;
    inputs.streamGroom = app_.start().takeGroom();
    const ToneRewrite rewrite = AppToneStore::shared().rewrite(
        inputs.targetApp && !inputs.targetApp->id.isEmpty() ? std::optional(inputs.targetApp->id) : std::nullopt);
    inputs.massage = rewrite.on;
    inputs.tone = rewrite.blend;
    inputs.keepAudio = AudioRetention::current() != AudioRetention::none;
    inputs.job = job;
    if (writeUp_) {
        writeUp_(std::move(inputs), std::move(task));
        return;
    }
    if (inputs.live) inputs.live->cancel();
    QFile::remove(inputs.url);
    slog(QStringLiteral("write-up: nothing to write the recording up with"));
    app_.done(inputs.job);
}
