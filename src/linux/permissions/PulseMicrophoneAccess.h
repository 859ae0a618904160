#pragma once
// Microphone access on Linux: there is no permission as such, so "allowed" means the sound server has a
// default input and a recording stream on it opens. The answer is kept until the sound server reports a
// change (its devices, defaults or streams, or the server itself), so the 1.5 s refresh asks nothing of
// an unchanged server; where changes are not followed, every check asks afresh. The same device on the
// same run of the server is not opened again, while a restarted server or a replaced device is tried
// once more.
#include <QString>
#include <optional>

#include "platform/MicrophoneAccess.h"

class PulseMicrophoneAccess final : public MicrophoneAccess {
public:
    bool allowed() override;

private:
    bool check();

    QString opened_;         // identity of the default input that last opened
    quint64 checkedAt_ = 0;  // the sound server's change count when the answer below was worked out
    std::optional<bool> known_;
};
