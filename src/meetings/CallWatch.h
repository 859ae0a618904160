#pragma once
// Notices a call and offers to take notes. Every 4 s, unless the setting `autoDetectMeetings` is
// stored as false, a meeting is recording, a dictation is recording or being written up, or the
// program's own screen recording runs, it asks the call detector; a call brings up the prompt (once per
// call, and not again after "Not now" until a check finds the call over), no call takes it away.
//
// Threads: the event loop's only.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/Clock.h"

class LiveState;
class MeetingController;

// The floating card that offers to take notes; the drawing side provides it.
class CallPromptView {
public:
    virtual ~CallPromptView() = default;  // takes the card off the screen
    // Shows the card for call application `app`, without taking the focus from the application in
    // front; `take` and `later` are its two buttons.
    virtual void show(const QString& app, std::function<void()> take, std::function<void()> later) = 0;
};

class CallWatch : public QObject {
    Q_OBJECT
public:
    struct Parts {
        // The call application, while the microphone is in use (MeetingDetector::activeMeetingApp by default).
        std::function<std::optional<QString>()> detect;
        // Whether the program's own screen recording runs: its narration holds the microphone.
        std::function<bool()> screenRecording;
        // A new, not yet shown card; none leaves the watch without a prompt (and without effect).
        std::function<std::unique_ptr<CallPromptView>()> makePrompt;
        // Plays one of the program's sounds by name.
        std::function<void(const QString&)> sound;
    };

    static constexpr double every = 4;  // seconds between checks

    CallWatch(MeetingController& meetings, LiveState& live, Parts parts, QObject* parent = nullptr);
    ~CallWatch() override;

    // Whether detection is on: only a stored false switches it off.
    static bool on();

    // Starts the repeating check (once; later calls do nothing).
    void watchForCalls();
    // One check.
    void lookForCall();
    // Builds and shows the prompt for `app`, with its sound.
    void showPrompt(const QString& app);

    bool snoozedUntilMicFree() const { return snoozed_; }
    bool prompting() const { return prompt_ != nullptr; }

signals:
    void promptChanged(bool shown);

private:
    void dropPrompt();

    MeetingController& meetings_;
    LiveState& live_;
    Parts parts_;
    std::unique_ptr<CallPromptView> prompt_;
    bool snoozed_ = false;
    Timer timer_;
};
