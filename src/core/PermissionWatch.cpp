#include "core/PermissionWatch.h"

#include "core/LiveState.h"
#include "platform/MicrophoneAccess.h"
#include "platform/TypingAccess.h"

PermissionWatch::PermissionWatch(LiveState& state, MicrophoneAccess& microphone, TypingAccess& typing)
    : state_(state), microphone_(microphone), typing_(typing) {}

PermissionWatch::~PermissionWatch() { stop(); }

void PermissionWatch::start() {
    stop();
    refresh();
    timer_ = Clock::shared().every(interval, [this] { refresh(); });
}

void PermissionWatch::stop() { timer_.cancel(); }

void PermissionWatch::refresh() { state_.refreshPermissions(microphone_.allowed(), typing_.allowed()); }
