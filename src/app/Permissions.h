#pragma once
// The live permission flags: microphone and typing access read from the system into LiveState, and
// the talk-key watcher re-armed when typing access arrives (a watcher armed before it cannot hear the
// other applications' keys). Event loop only.
#include <functional>

class LiveState;
class MicrophoneAccess;
class TypingAccess;

class Permissions {
public:
    static constexpr double interval = 1.5;  // seconds between refreshes

    // None of the three is owned. `rearm` re-installs the talk-key watcher.
    Permissions(MicrophoneAccess& microphone, TypingAccess& typing, LiveState& live, std::function<void()> rearm);

    void refresh();
    bool wasTrusted() const { return wasTrusted_; }
    // The microphone status as the launch line gives it: 3 allowed, 2 not.
    int micStatus();
    bool typingAllowed();

private:
    MicrophoneAccess& microphone_;
    TypingAccess& typing_;
    LiveState& live_;
    std::function<void()> rearm_;
    bool wasTrusted_ = false;
};
