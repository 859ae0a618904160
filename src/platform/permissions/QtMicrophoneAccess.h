#pragma once
// Microphone access on Linux: there is no permission as such, so "allowed" means a default audio input
// exists and a recording stream on it opens. A device that opened once is not opened again until the
// default input changes, so the 1.5 s refresh does not keep starting streams.
#include <QByteArray>

#include "platform/MicrophoneAccess.h"

class QtMicrophoneAccess final : public MicrophoneAccess {
public:
    bool allowed() override;

private:
    QByteArray opened_;  // id of the default input that last opened
};
