#include "linux/permissions/PulseMicrophoneAccess.h"

#include <memory>

#include "platform/MicUse.h"
#include "platform/Microphone.h"

bool PulseMicrophoneAccess::allowed() {
    // Read before asking: a change during the check moves it again, so the next check asks afresh.
    const quint64 changes = MicUse::shared().changes();
    if (changes != 0 && changes == checkedAt_ && known_) return *known_;
    checkedAt_ = changes;
    known_ = check();
    return *known_;
}

bool PulseMicrophoneAccess::check() {
    QString error;
    std::unique_ptr<MicrophoneStream> stream = Microphone::openDefault(error);
    if (!stream) {
        opened_.clear();
        return false;
    }
    if (stream->info().identity == opened_) return true;
    const bool ok = stream->start([](const float*, int) {}, error);
    stream->stop();
    opened_ = ok ? stream->info().identity : QString();
    return ok;
}
