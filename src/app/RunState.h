#pragma once
// The talk key's run state: from the hold time, the time since the last tap and what was heard it tells
// a dictation from a tap (tool tray), a double tap (hands-free) and an accidental press, and it ends
// every run (cancel, done). It owns the run state and the run counter; everything it needs of the rest of
// the controller (recorder, status panel, tray, icon, sounds) goes through Hooks, so the whole table
// runs in tests on the manual clock. Event loop only.
#include <QColor>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

#include "core/Clock.h"

class LiveState;

// The write-up task of one run: setting it asks the task to stop; the task also checks its run number.
using JobTask = std::shared_ptr<std::atomic<bool>>;

class RunState {
public:
    enum class State { idle, recording, processing };

    static constexpr double tap = 0.3;           // a shorter hold is a tap
    static constexpr double doubleTap = 0.5;     // a second tap this soon after the first locks hands-free
    static constexpr double shortHold = 0.8;     // up to here, nothing heard: the tray opens at once
    static constexpr double trayDelay = 0.42;    // the tray opens this long after a single tap
    static constexpr double trayGuard = 0.38;    // ... when at least this long has passed since the tap
    static constexpr double shortcutWindow = 3;  // within it another key cancels; after it only Escape counts
    static constexpr double doneHide = 0.15;
    static constexpr double cancelHide = 0;

    // What the run state asks of the controller.
    class Hooks {
    public:
        virtual ~Hooks() = default;
        virtual void startRecording() = 0;  // leaves the state recording when the microphone started
        virtual void finish() = 0;          // hands the recording to the write-up
        virtual void openArsenal() = 0;
        virtual bool arsenalOpen() = 0;  // the tray shows and is not closing
        virtual void hideArsenal() = 0;
        virtual bool liveHeard() = 0;  // the live transcriber heard something in this run
        virtual bool hotkeyIsDown() = 0;
        // Drops the run's context and live transcriber, stops the recorder and hands out its file.
        virtual std::optional<QString> stopRun() = 0;
        virtual void show(const QString& text, const QColor& color) = 0;
        virtual void hide(double after) = 0;
        virtual void setIcon(const QString& name, const std::optional<QColor>& tint) = 0;
        virtual void sound(const QString& name) = 0;
    };

    RunState(Hooks& hooks, LiveState& live);
    ~RunState();
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // The four inputs.
    void keyDown();
    void keyUp();
    void otherKey(quint16 keyCode);
    // The talk button, or (`command` true) the talk command a desktop key runs: starts a hands-free run,
    // or finishes the one recording.
    void talkButton(bool command = false);

    void dropPending();
    void cancel();
    // Ends a run; with a number, only when it is the current one.
    void done(std::optional<int> job);

    // For the run's start and finish (the only other writers of the state).
    void setRecording();             // the microphone started
    int beginWriteUp(JobTask task);  // new run number, state processing
    void setDownAt(const QDateTime& at) { downAt_ = at; }
    // Hands-free: the talk tool started the run and only a tap ends it.
    void setLocked(bool locked) { locked_ = locked; }

    State state() const { return state_; }
    int job() const { return job_; }
    const JobTask& jobTask() const { return jobTask_; }
    bool locked() const { return locked_; }
    bool ignoreNextUp() const { return ignoreNextUp_; }
    bool arsenalPending() const { return arsenalWork_.active(); }
    QDateTime downAt() const { return downAt_; }

    // Everything after quit began is ignored.
    void stopAll();

private:
    static QDateTime distantPast();
    double sinceDown() const;

    Hooks& hooks_;
    LiveState& live_;
    State state_ = State::idle;
    int job_ = 0;
    JobTask jobTask_;
    bool locked_ = false;
    bool ignoreNextUp_ = false;
    QDateTime downAt_;
    QDateTime lastTapAt_;
    Timer arsenalWork_;
    bool arsenalOpenAtDown_ = false;
    bool stopped_ = false;
    std::shared_ptr<RunState*> self_;  // the delayed tray opening holds it weakly
};
