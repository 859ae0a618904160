#include "platform/permissions/PulseMicrophoneAccess.h"

#include <memory>

#include "platform/Microphone.h"

bool PulseMicrophoneAccess::allowed() {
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
