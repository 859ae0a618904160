#pragma once
// An AAC track of a quiet 440 Hz tone (or of silence, at level 0), written the way the recorders keep
// theirs, for playback tests.
// Header only: a test that uses it links the audio files (parlune_input).
#include <QString>
#include <cmath>
#include <vector>

#include "input/AudioFile.h"

inline bool writeToneTrack(const QString& path, double seconds, float level = 0.2f) {
    auto file = AudioFile::create(path, AudioFormat{48000, 1});
    if (!file) return false;
    std::vector<float> samples(size_t(48000 * seconds));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = level * float(std::sin(2 * M_PI * 440 * double(i) / 48000));
    return file->write(AudioBuffer{samples.data(), int(samples.size()), 1, 48000});
}
