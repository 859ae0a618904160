#pragma once
// One buffer of captured audio as the recorder hands it on: interleaved 32-bit float samples (frame by
// frame, `channels` values each) at `sampleRate`. The samples belong to the recorder and are valid only
// during the call that receives the buffer: a receiver that keeps them copies them.
#include <cstddef>

struct AudioBuffer {
    const float* samples = nullptr;  // null when the audio carries no float samples
    int frames = 0;
    int channels = 1;
    int sampleRate = 0;

    // Sample `frame` of channel `channel`.
    float at(int frame, int channel = 0) const { return samples[size_t(frame) * size_t(channels) + size_t(channel)]; }
};

// What a recording file is made for: the rate and channel count of the audio written into it.
struct AudioFormat {
    int sampleRate = 48000;
    int channels = 1;
};
