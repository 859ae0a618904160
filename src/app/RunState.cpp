/*
 * Turns the talk key, other keys and the talk button into the start, finish or cancel of a run.
 * Timing decides between them: a press is measured from downAt_, a double tap from lastTapAt_. The
 * hooks do the work, and the run's start and finish report back through setRecording and
 * beginWriteUp, so state_ is what really happened. Each write-up gets a number, which lets done
 * ignore the end of one that was dropped meanwhile.
 */
#include "app/RunState.h"

#include <QFile>

#include "app/StatusColors.h"
#include "core/HeapTrim.h"
#include "core/LiveState.h"
#include "core/Log.h"
#include "look/Theme.h"
#include "pill/Pill.h"
#include "platform/Keys.h"

namespace {
bool tapOpens() { return Pill::on(QString::fromLatin1(Pill::Key::tapForTools)); }
}  // namespace

RunState::RunState(Hooks& hooks, LiveState& live)
    : hooks_(hooks),
      live_(live),
      downAt_(distantPast()),
      lastTapAt_(distantPast()),
      self_(std::make_shared<RunState*>(this)) {}

RunState::~RunState() { arsenalWork_.cancel(); }

// Stands for "no tap yet": measured from the epoch, the gap is far above doubleTap, so the next
// tap counts as a first one.
QDateTime RunState::distantPast() { return QDateTime::fromSecsSinceEpoch(0, Qt::UTC); }

double RunState::sinceDown() const { return double(downAt_.msecsTo(Clock::shared().now())) / 1000.0; }

void RunState::keyDown() {
    if (stopped_) return;
    // A second press calls off the tray that the first tap had scheduled, so a double tap does not
    // open it.
    arsenalWork_.cancel();
    // Noted before the tray is hidden, so that keyUp does not reopen what this same press closed.
    arsenalOpenAtDown_ = hooks_.arsenalOpen();
    if (arsenalOpenAtDown_) hooks_.hideArsenal();
    if (locked_ && state_ == State::recording) {
        locked_ = false;
        // The press already ended the hands-free run; its release must not be judged as a tap.
        ignoreNextUp_ = true;
        hooks_.finish();
        return;
    }
    // Leaves the state idle, so the same press goes on to start a new recording.
    if (state_ == State::processing) dropPending();
    if (state_ != State::idle) return;
    downAt_ = Clock::shared().now();
    hooks_.startRecording();
}

void RunState::keyUp() {
    if (stopped_) return;
    if (ignoreNextUp_) {
        ignoreNextUp_ = false;
        return;
    }
    if (state_ != State::recording || locked_) return;
    const QDateTime now = Clock::shared().now();
    const double held = sinceDown();
    if (held < tap) {
        if (double(lastTapAt_.msecsTo(now)) / 1000.0 < doubleTap) {
            locked_ = true;
            // Forgets the pair, so a third tap cannot count as the second of another double tap.
            lastTapAt_ = distantPast();
            hooks_.show(QStringLiteral("Hands-free · tap to finish"), StatusColors::orange());
            return;
        }
        lastTapAt_ = now;
        cancel();
        if (tapOpens() && !arsenalOpenAtDown_) {
            // Held weakly because the timer may fire after this object is gone; lock() then fails.
            std::weak_ptr<RunState*> weak = self_;
            arsenalWork_ = Clock::shared().after(trayDelay, [weak] {
                const auto self = weak.lock();
                if (!self) return;
                RunState& run = **self;
                if (run.stopped_ || run.state_ != State::idle) return;
                // The tap that set this timer is about 0.42 s old by now and passes; a newer one,
                // say 0.2 s old, stops the opening.
                if (double(run.lastTapAt_.msecsTo(Clock::shared().now())) / 1000.0 < trayGuard) return;
                run.hooks_.openArsenal();
            });
        }
        return;
    }
    // A 0.6 s press with nothing heard opens the tray; with something heard it goes to the
    // write-up.
    if (held < shortHold && !hooks_.liveHeard() && tapOpens() && !arsenalOpenAtDown_) {
        lastTapAt_ = distantPast();
        cancel();
        hooks_.openArsenal();
        return;
    }
    hooks_.finish();
}

// Within 3 s, a key pressed while the talk key is held means a shortcut, so the run is cancelled.
// In a hands-free run other typing is left alone and Escape alone cancels. Later, Escape finishes
// instead, so a long recording is not lost.
void RunState::otherKey(quint16 keyCode) {
    if (stopped_ || state_ != State::recording) return;
    const double held = sinceDown();
    if (held <= shortcutWindow) {
        if (keyCode == Keys::Escape || (hooks_.hotkeyIsDown() && !locked_)) cancel();
        return;
    }
    if (keyCode != Keys::Escape) return;
    slog(QStringLiteral("Esc after %1s: kept the recording").arg(qint64(held)));
    if (locked_) {
        locked_ = false;
        // Set only while the key is down: with no release to come, the flag would swallow that of
        // the next press.
        ignoreNextUp_ = hooks_.hotkeyIsDown();
    }
    hooks_.finish();
}

void RunState::talkButton(bool command) {
    if (stopped_) return;
    if (state_ == State::recording) {
        locked_ = false;
        hooks_.finish();
        return;
    }
    if (state_ == State::processing) dropPending();
    downAt_ = Clock::shared().now();
    hooks_.startRecording();
    // The start may have failed; locking then would leave an idle state marked hands-free.
    if (state_ == State::recording) {
        locked_ = true;
        hooks_.show(command ? QStringLiteral("Listening · press your Parlune key again to finish")
                            : QStringLiteral("Listening · click Stop to finish"),
                    Theme::ringNS());
    }
}

void RunState::dropPending() {
    if (state_ != State::processing) return;
    // The new number makes the old write-up stale: if job 4 was pending, job_ becomes 5 and a late
    // done(4) changes nothing.
    job_ += 1;
    if (jobTask_) jobTask_->store(true);
    jobTask_.reset();
    state_ = State::idle;
    live_.setProcessing(false);
    slog(QStringLiteral("talk key pressed while writing up: dropped the pending one, recording again"));
}

void RunState::cancel() {
    if (const std::optional<QString> file = hooks_.stopRun()) {
        QFile::remove(*file);  // a file that will not go is left to the temporary folder's clean-up
        hooks_.sound(QStringLiteral("off"));
    }
    state_ = State::idle;
    locked_ = false;
    live_.setRecording(false);
    hooks_.setIcon(QStringLiteral("waveform"), std::nullopt);
    hooks_.hide(cancelHide);
    HeapTrim::soon();
}

void RunState::done(std::optional<int> job) {
    if (stopped_) return;
    if (job && *job != job_) return;
    jobTask_.reset();
    state_ = State::idle;
    live_.setProcessing(false);
    hooks_.setIcon(QStringLiteral("waveform"), std::nullopt);
    hooks_.hide(doneHide);
    HeapTrim::soon();  // the run's recogniser search, audio and texts are freed by now
}

void RunState::setRecording() {
    state_ = State::recording;
    live_.setRecording(true);
}

int RunState::beginWriteUp(JobTask task) {
    job_ += 1;
    jobTask_ = std::move(task);
    state_ = State::processing;
    live_.setRecording(false);
    live_.setProcessing(true);
    return job_;
}

// Sets the task's stop flag but leaves state_ as it is; the inputs and done return early from here
// on.
void RunState::stopAll() {
    stopped_ = true;
    arsenalWork_.cancel();
    if (jobTask_) jobTask_->store(true);
}
