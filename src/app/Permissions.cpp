#include "app/Permissions.h"

#include "core/LiveState.h"
#include "core/Log.h"
#include "platform/MicrophoneAccess.h"
#include "platform/TypingAccess.h"

Permissions::Permissions(MicrophoneAccess& microphone, TypingAccess& typing, LiveState& live,
                         std::function<void()> rearm)
    : microphone_(microphone), typing_(typing), live_(live), rearm_(std::move(rearm)) {}

void Permissions::refresh() {
    const bool mic = microphone_.allowed();
    const bool trusted = typing_.allowed();
    live_.refreshPermissions(mic, trusted);
    if (trusted && !wasTrusted_) {
        if (rearm_) rearm_();
        slog(QStringLiteral("typing allowed: key watcher re-armed"));
    }
    wasTrusted_ = trusted;
}

int Permissions::micStatus() { return microphone_.allowed() ? 3 : 2; }

bool Permissions::typingAllowed() { return typing_.allowed(); }
