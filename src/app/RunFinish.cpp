#include "app/RunFinish.h"

#include <QFile>

#include "app/AppDelegate.h"
#include "app/RunStart.h"
#include "app/ScreenWords.h"
#include "core/Log.h"
#include "input/LiveTranscriber.h"
#include "input/Recorder.h"
#include "input/ui/HUD.h"
#include "look/Theme.h"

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
    inputs.job = app_.run().beginWriteUp(task);
    app_.sound(QStringLiteral("Pop"));
    app_.setIcon(QStringLiteral("ellipsis.circle"), std::nullopt);
    if (writeUp_) {
        writeUp_(std::move(inputs), std::move(task));
        return;
    }
    if (inputs.live) inputs.live->cancel();
    QFile::remove(inputs.url);
    slog(QStringLiteral("write-up: nothing to write the recording up with"));
    app_.done(inputs.job);
}
