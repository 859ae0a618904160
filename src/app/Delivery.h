#pragma once
// Handing a written-up text to the user: the write-up of each finished run runs on a worker thread and
// reaches the controller only through the steps here, on the event loop, each carrying its run number
// so an outdated run delivers nothing. Also the controller's memory of what it typed lately (the recent
// holds). Event loop only.
#include <QDateTime>
#include <QString>
#include <memory>

#include "app/RunState.h"
#include "app/writeup/DictationSteps.h"
#include "app/writeup/WriteUpInputs.h"

class AppDelegate;

class Delivery final : private RunHost {
public:
    explicit Delivery(AppDelegate& app);

    // Starts the write-up of a finished run on a worker thread.
    void writeUp(WriteUpInputs inputs, JobTask task);

    DictationSteps& steps() { return steps_; }
    // The status panel and the run number as the dictation steps see them, for tools that report alike.
    RunHost& host() { return *this; }
    std::optional<QDateTime> lastPasteAt() const { return steps_.lastPasteAt(); }

private:
    // RunHost
    int job() const override;
    void done(int job) override;
    void show(const QString& text, Tint tint, bool sweeping, bool massaging) override;
    void hide(double after) override;

    AppDelegate& app_;
    DictationSteps steps_;
};
