#pragma once
// The start of a dictation run: what is gathered at key-down (the live transcriber, and the context of
// the text box in front), and the microphone switched on. Everything gathered belongs to the run until
// the finish takes it or a cancel drops it. Event loop only.
#include <QString>
#include <memory>
#include <optional>

class AppDelegate;
class LiveTranscriber;
class ScreenWords;

class RunStart {
public:
    explicit RunStart(AppDelegate& app);
    ~RunStart();

    // Called in state idle after the key-down time was set; leaves the state recording when the
    // microphone started.
    void startRecording();

    // The run's live transcriber, taken off the controller (for the finish).
    std::shared_ptr<LiveTranscriber> takeLive();
    // Drops everything the run gathered: the transcriber is cancelled, the context forgotten.
    void dropRun();

    bool liveHeard() const { return liveHeard_; }
    // The screen words of the run: scanned at its start, taken by the finish.
    ScreenWords& screenWords() { return *screen_; }

private:
    AppDelegate& app_;
    std::shared_ptr<LiveTranscriber> live_;
    std::unique_ptr<ScreenWords> screen_;
    bool liveHeard_ = false;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);  // stale transcriber texts are dropped
};
