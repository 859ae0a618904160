#pragma once
// The start of a dictation run: the microphone first (so no word is lost to a slow application), then
// what is gathered about where the text will go (the application in front, the text before the cursor,
// the highlight, the focused element), the engine warmed and primed, the live transcriber and, when it
// can help, a groomer that tidies finished sentences while the user talks. Everything gathered belongs
// to the run until the finish takes it or a cancel drops it. Event loop only.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/writeup/RunContext.h"

class AppDelegate;
class LiveTranscriber;
class ScreenWords;
class StreamGroom;

class RunStart {
public:
    explicit RunStart(AppDelegate& app);
    ~RunStart();

    // Called in state idle after the key-down time was set; leaves the state recording when the
    // microphone started.
    void startRecording();

    // The run's live transcriber, taken off the controller (for the finish).
    std::shared_ptr<LiveTranscriber> takeLive();
    // What the run noted at key-down, taken off the controller (the target application stays known).
    RunContext takeContext();
    std::shared_ptr<StreamGroom> takeGroom();
    // Drops everything the run gathered: the transcriber is cancelled, the context forgotten.
    void dropRun();
    // What the status panel says when the box in front is a password field.
    static QString passwordRefusal();

    bool liveHeard() const { return liveHeard_; }
    // The screen words of the run: scanned at its start, taken by the finish.
    ScreenWords& screenWords() { return *screen_; }
    // The application in front at the latest key-down.
    const std::optional<RunningApp>& targetApp() const { return targetApp_; }

private:
    void gather(const std::shared_ptr<LiveTranscriber>& live);
    static void startLive(const std::shared_ptr<LiveTranscriber>& live, const QStringList& words);
    // The box in front is a password field: the run ends with nothing kept, and the panel says why.
    void refusePasswordField();

    AppDelegate& app_;
    std::shared_ptr<LiveTranscriber> live_;
    std::shared_ptr<StreamGroom> streamGroom_;
    std::unique_ptr<ScreenWords> screen_;
    RunContext context_;
    std::optional<RunningApp> targetApp_;
    bool liveHeard_ = false;
    bool contextPending_ = false;  // the box's read has not answered yet; the recogniser waits for it
    QStringList startWords_;       // the recogniser's words before the box's names
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);  // stale transcriber texts are dropped
};
