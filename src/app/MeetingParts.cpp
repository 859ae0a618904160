#include "app/MeetingParts.h"

#include "meetings/MeetingController.h"
#include "meetings/MeetingStore.h"

bool CallMeetings::isRecording() const { return MeetingController::shared().isRecording(); }
void CallMeetings::start(const QString& app) { MeetingController::shared().start(app); }
void CallMeetings::stop() { MeetingController::shared().stop(); }
std::optional<QString> CallMeetings::error() const { return MeetingController::shared().error(); }

void CallMeetings::quit() {
    MeetingController::shared().closeForQuit();
    MeetingStore::waitForWrites();
}
