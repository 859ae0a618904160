#pragma once
// What the computer plays, recorded through the desktop's sound server: the monitor of the default
// output. A monitor carries the whole mix, the program's own sounds included, so the program keeps its
// own sounds quiet while it records from here.
#include <QString>
#include <memory>

#include "platform/Microphone.h"

namespace SystemAudio {
constexpr int sampleRate = 48000;  // the sound server converts the output's own format to this
constexpr int channels = 1;
// A stream of what the default output plays, not started yet; none with `error` when there is no
// sound server or no output.
std::unique_ptr<MicrophoneStream> openDefault(QString& error);
}  // namespace SystemAudio
