#pragma once
// Microphone access on Linux: there is no permission as such, so "allowed" means the sound server has a
// default input and a recording stream on it opens. Every check asks the server afresh; the same device
// on the same run of the server is not opened again, so the 1.5 s refresh does not keep starting
// streams, while a restarted server or a replaced device is tried once more.
#include <QString>

#include "platform/MicrophoneAccess.h"

class PulseMicrophoneAccess final : public MicrophoneAccess {
public:
    bool allowed() override;

private:
    QString opened_;  // identity of the default input that last opened
};
