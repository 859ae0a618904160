#pragma once
// The end of a recording: the microphone stops, the run switches to writing up with a new run number,
// and the recording and what the run gathered go to the write-up as fixed inputs. Event loop only.
#include <QString>
#include <functional>
#include <memory>

#include "app/RunState.h"

class AppDelegate;
class LiveTranscriber;

// What the write-up of one run starts from.
struct WriteUpInputs {
    QString url;                            // the recording (a temporary file the write-up now owns)
    std::shared_ptr<LiveTranscriber> live;  // the run's live transcriber, or none
    int job = 0;                            // the run number; the write-up is outdated once it differs
    JobTask task;                           // set when the run was dropped
};

class RunFinish {
public:
    explicit RunFinish(AppDelegate& app);

    void finish();

    // Runs the write-up of a finished recording. Until the write-up is linked in, the run ends at
    // once without a text and its recording is removed.
    using WriteUp = std::function<void(WriteUpInputs inputs)>;
    void setWriteUp(WriteUp writeUp) { writeUp_ = std::move(writeUp); }

private:
    AppDelegate& app_;
    WriteUp writeUp_;
};
