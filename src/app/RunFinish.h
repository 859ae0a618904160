#pragma once
// The end of a recording: the microphone stops, the run switches to writing up with a new run number,
// and the recording and what the run gathered go to the write-up as fixed inputs. Event loop only.
#include <QString>
#include <functional>
#include <memory>

#include "app/RunState.h"
#include "app/writeup/WriteUpInputs.h"

class AppDelegate;

class RunFinish {
public:
    explicit RunFinish(AppDelegate& app);

    void finish();

    // Runs the write-up of a finished recording. Until the write-up is linked in, the run ends at
    // once without a text and its recording is removed.
    // `task` is set when the run is dropped.
    using WriteUp = std::function<void(WriteUpInputs inputs, JobTask task)>;
    void setWriteUp(WriteUp writeUp) { writeUp_ = std::move(writeUp); }

private:
    AppDelegate& app_;
    WriteUp writeUp_;
};
