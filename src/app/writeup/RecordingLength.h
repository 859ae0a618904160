#pragma once
// The length of a recorded file in seconds, read from its packets without decoding; none when it cannot be
// opened or has no audio with a sample rate.
#include <QString>
#include <optional>

namespace RecordingLength {
std::optional<double> seconds(const QString& path);
}
