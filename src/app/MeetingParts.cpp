#include "app/MeetingParts.h"

#include "core/LiveState.h"
#include "meetings/CallWatch.h"
#include "meetings/MeetingController.h"
#include "meetings/MeetingIndex.h"
#include "meetings/MeetingStore.h"
#include "meetings/ui/CallPrompt.h"

CallMeetings::CallMeetings(std::function<void(const QString&)> sound, std::function<bool()> screenRecording)
    : sound_(std::move(sound)), screenRecording_(std::move(screenRecording)) {}

CallMeetings::~CallMeetings() = default;

void CallMeetings::watchForCalls() {
    if (calls_) return;
    CallWatch::Parts parts;
    parts.screenRecording = screenRecording_;
    parts.makePrompt = [] { return std::make_unique<CallPromptPanel>(); };
    parts.sound = sound_;
    calls_ = std::make_unique<CallWatch>(MeetingController::shared(), LiveState::shared(), std::move(parts));
    calls_->watchForCalls();
}

void CallMeetings::keepQuestionIndex() {
    MeetingIndex::shared().start();
    index_ = true;
}

bool CallMeetings::isRecording() const { return MeetingController::shared().isRecording(); }
std::optional<QUuid> CallMeetings::active() const { return MeetingController::shared().active(); }
void CallMeetings::start(const QString& app) { MeetingController::shared().start(app); }
void CallMeetings::stop() { MeetingController::shared().stop(); }
std::optional<QString> CallMeetings::error() const { return MeetingController::shared().error(); }

void CallMeetings::quit() {
    calls_.reset();
    MeetingController::shared().closeForQuit();
    if (index_) MeetingIndex::shared().stop();
    MeetingStore::waitForWrites();
}
