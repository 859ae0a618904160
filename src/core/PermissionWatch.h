#pragma once
// Keeps LiveState's two permission flags true to the system: asks both probes at start() and every
// 1.5 s after, on the event loop's thread; the flags change (and are announced) only when a probe's
// answer changes.
#include "core/Clock.h"

class LiveState;
class MicrophoneAccess;
class TypingAccess;

class PermissionWatch {
public:
    static constexpr double interval = 1.5;  // seconds between refreshes

    // None of the three is owned; all must outlive the watch.
    PermissionWatch(LiveState& state, MicrophoneAccess& microphone, TypingAccess& typing);
    ~PermissionWatch();
    PermissionWatch(const PermissionWatch&) = delete;
    PermissionWatch& operator=(const PermissionWatch&) = delete;

    // Refreshes at once, then every 1.5 s until stop() or the watch ends.
    void start();
    void stop();
    void refresh();

private:
    LiveState& state_;
    MicrophoneAccess& microphone_;
    TypingAccess& typing_;
    Timer timer_;
};
