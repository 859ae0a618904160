#pragma once
// Turns the raw bytes an audio source delivers into float buffers of a fixed number of frames and hands
// each full buffer to a sink. All memory is taken up front: taking in bytes allocates nothing.
#include <QAudioFormat>
#include <functional>
#include <vector>

#include "input/AudioBuffer.h"

class AudioTap {
public:
    using Sink = std::function<void(const AudioBuffer&)>;

    // `format` is the source's: any of Qt's sample formats, converted to float here.
    AudioTap(const QAudioFormat& format, int frames, Sink sink);

    // Takes in `size` bytes, in any split; calls the sink once per full buffer.
    void take(const char* data, qint64 size);
    // Hands on what is left as a last, shorter buffer (at the end of a recording).
    void flush();

    // The float format of the buffers handed on.
    AudioFormat format() const { return AudioFormat{rate_, channels_}; }

private:
    void append(const char* frameData, int frameCount);
    void deliver(int frames);

    QAudioFormat::SampleFormat sampleFormat_;
    int channels_;
    int rate_;
    int bytesPerFrame_;
    int capacity_;
    Sink sink_;
    std::vector<float> samples_;
    int filled_ = 0;
    std::vector<char> partial_;  // the start of a frame split between two reads
    int partialSize_ = 0;
};
