#pragma once
// The length of an audio file, counted from its packets so that a recording cut short (without its
// index) still has one; none when the file does not open as audio.
#include <QString>
#include <optional>

namespace AudioProbe {
std::optional<double> seconds(const QString& path);
}  // namespace AudioProbe
