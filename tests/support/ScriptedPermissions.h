#pragma once
// Doubles of the two permission probes: each answers what the test last set and counts the questions.
#include <atomic>

#include "platform/MicrophoneAccess.h"
#include "platform/TypingAccess.h"

template <typename Access>
class ScriptedAccess final : public Access {
public:
    bool allowed() override {
        ++asked;
        return answer;
    }
    std::atomic<bool> answer{false};
    std::atomic<int> asked{0};
};

using ScriptedMicrophoneAccess = ScriptedAccess<MicrophoneAccess>;
using ScriptedTypingAccess = ScriptedAccess<TypingAccess>;
