/*
 * Sums squared samples into 320-sample frames across push() calls, then turns each frame's mean
 * energy into a speaking state through runs of voiced and quiet frames.
 */
#include "linux/speech/VoiceActivity.h"

#include <algorithm>

void VoiceActivity::push(const float* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        sum_ += double(samples[i]) * double(samples[i]);
        if (++filled_ == frame) {
            takeFrame(sum_ / double(frame));
            sum_ = 0;
            filled_ = 0;
        }
    }
}

void VoiceActivity::takeFrame(double energy) {
    // The floor drops at once to a quieter frame but climbs about 1% a frame: ten times louder
    // takes some 232 frames.
    floor_ = std::min(energy, floor_ < 0 ? firstFloor : floor_ * floorRise + 1e-12);
    const bool voiced = energy > leastEnergy && energy > floor_ * aboveFloor;
    voicedRun_ = voiced ? voicedRun_ + 1 : 0;
    quietRun_ = voiced ? 0 : quietRun_ + 1;
    if (!speaking_ && voicedRun_ >= startFrames) speaking_ = heard_ = true;
    if (speaking_ && quietRun_ >= endFrames) speaking_ = false;
}

void VoiceActivity::restart() {
    speaking_ = heard_ = false;
    voicedRun_ = quietRun_ = 0;
}
