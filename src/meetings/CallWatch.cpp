/*
 * Turns a repeating check for a running call into one held offer card. A check first passes the
 * setting and the recording states, then asks the detector; its answer, the snooze flag and the
 * held card together decide whether a card goes up, stays or comes down. Both card buttons go
 * through dropPrompt, one to start a meeting, the other after setting the snooze.
 */
#include "meetings/CallWatch.h"

#include <QPointer>
#include <QVariant>

#include "core/LiveState.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "meetings/MeetingController.h"
#include "meetings/MeetingDetector.h"

CallWatch::CallWatch(MeetingController& meetings, LiveState& live, Parts parts, QObject* parent)
    : QObject(parent), meetings_(meetings), live_(live), parts_(std::move(parts)) {
    // The other three parts may stay empty and are tested where they are used; lookForCall calls
    // this one untested.
    if (!parts_.detect) parts_.detect = [] { return MeetingDetector::activeMeetingApp(); };
}

CallWatch::~CallWatch() { timer_.cancel(); }

bool CallWatch::on() {
    const QVariant stored = Settings::shared().value(QStringLiteral("autoDetectMeetings"));
    if (!stored.isValid()) return true;
    if (stored.typeId() == QMetaType::Bool) return stored.toBool();
    // The settings file gives text back: only a Boolean false's own word counts as off.
    return stored.toString().trimmed().toLower() != QLatin1String("false");
}

void CallWatch::watchForCalls() {
    if (timer_) return;
    QPointer<CallWatch> self(this);
    timer_ = Clock::shared().every(every, [self] {
        if (self) self->lookForCall();
    });
}

void CallWatch::lookForCall() {
    if (!on()) return;
    if (meetings_.isRecording()) return;
    if (live_.recording() || live_.processing()) return;
    if (parts_.screenRecording && parts_.screenRecording()) return;
    if (const std::optional<QString> app = parts_.detect()) {
        if (!snoozed_ && !prompt_) showPrompt(*app);
        return;
    }
    // Reached only when the detector ran and found no call. An early return above leaves snooze
    // and card untouched, so a snooze outlasts a recording made during the same call.
    snoozed_ = false;
    if (prompt_) {
        slog(QStringLiteral("call prompt: the call is over"));
        dropPrompt();
    }
}

void CallWatch::showPrompt(const QString& app) {
    if (!parts_.makePrompt) return;
    std::unique_ptr<CallPromptView> prompt = parts_.makePrompt();
    if (!prompt) return;
    QPointer<CallWatch> self(this);
    auto take = [self, app] {
        if (!self) return;
        slog(QStringLiteral("call prompt: taking notes of the ") + app + QStringLiteral(" call"));
        self->dropPrompt();
        self->meetings_.start(app);
    };
    auto later = [self] {
        if (!self) return;
        slog(QStringLiteral("call prompt: not now"));
        // Set first, so that a listener to promptChanged already sees the snooze.
        self->snoozed_ = true;
        self->dropPrompt();
    };
    prompt->show(app, std::move(take), std::move(later));
    prompt_ = std::move(prompt);
    slog(QStringLiteral("call prompt: ") + app + QStringLiteral(" call started"));
    if (parts_.sound) parts_.sound(QStringLiteral("Glass"));
    emit promptChanged(true);
}

void CallWatch::dropPrompt() {
    if (!prompt_) return;
    prompt_.reset();
    emit promptChanged(false);
}
