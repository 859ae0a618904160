#pragma once
// Where speech is in 16 kHz mono audio, for a recogniser that has no voice-activity detection of its
// own: 20 ms frames louder than the background (a noise floor that follows the quietest frames and
// creeps up slowly, from a quiet room's level, so speech from the first moment counts) by 10 dB, and
// above a fixed -54 dBFS. Speech begins after 60 ms of such frames and ends after 0.6 s without one.
#include <cstddef>

class VoiceActivity {
public:
    static constexpr std::size_t frame = 320;    // samples: 20 ms
    static constexpr int startFrames = 3;        // voiced frames in a row that begin speech
    static constexpr int endFrames = 30;         // quiet frames in a row that end it
    static constexpr double aboveFloor = 10.0;   // energy ratio over the noise floor (10 dB)
    static constexpr double leastEnergy = 4e-6;  // mean square of a -54 dBFS signal
    static constexpr double floorRise = 1.01;    // per frame, so a louder background is learnt in seconds
    static constexpr double firstFloor = 1e-5;   // mean square of a quiet room (-50 dBFS)

    void push(const float* samples, std::size_t count);
    bool inSpeech() const { return speaking_; }
    // Speech was heard since the last restart().
    bool heard() const { return heard_; }
    // Forgets what was heard (a new utterance); the noise floor is kept.
    void restart();

private:
    void takeFrame(double energy);

    double floor_ = -1;  // none yet
    double sum_ = 0;
    std::size_t filled_ = 0;
    int voicedRun_ = 0;
    int quietRun_ = 0;
    bool speaking_ = false;
    bool heard_ = false;
};
