#include "input/AudioTap.h"

#include <algorithm>
#include <cstring>

AudioTap::AudioTap(const QAudioFormat& format, int frames, Sink sink)
    : sampleFormat_(format.sampleFormat()),
      channels_(std::max(1, format.channelCount())),
      rate_(format.sampleRate()),
      bytesPerFrame_(std::max(1, format.bytesPerFrame())),
      capacity_(std::max(1, frames)),
      sink_(std::move(sink)),
      samples_(size_t(capacity_) * size_t(channels_)),
      partial_(size_t(bytesPerFrame_)) {}

void AudioTap::take(const char* data, qint64 size) {
    if (size <= 0) return;
    if (partialSize_ > 0) {
        const int need = bytesPerFrame_ - partialSize_;
        const int n = int(std::min<qint64>(need, size));
        std::memcpy(partial_.data() + partialSize_, data, size_t(n));
        partialSize_ += n;
        data += n;
        size -= n;
        if (partialSize_ < bytesPerFrame_) return;
        append(partial_.data(), 1);
        partialSize_ = 0;
    }
    const qint64 whole = size / bytesPerFrame_;
    append(data, int(whole));
    const qint64 rest = size - whole * bytesPerFrame_;
    if (rest > 0) {
        std::memcpy(partial_.data(), data + whole * bytesPerFrame_, size_t(rest));
        partialSize_ = int(rest);
    }
}

void AudioTap::append(const char* frameData, int frameCount) {
    const int bytesPerSample = bytesPerFrame_ / channels_;
    while (frameCount > 0) {
        const int n = std::min(frameCount, capacity_ - filled_);
        float* out = samples_.data() + size_t(filled_) * size_t(channels_);
        const size_t count = size_t(n) * size_t(channels_);
        switch (sampleFormat_) {
            case QAudioFormat::Float:
                std::memcpy(out, frameData, count * sizeof(float));
                break;
            case QAudioFormat::Int16:
                for (size_t i = 0; i < count; ++i) {
                    qint16 v;
                    std::memcpy(&v, frameData + i * 2, 2);
                    out[i] = float(v) / 32768.0f;
                }
                break;
            case QAudioFormat::Int32:
                for (size_t i = 0; i < count; ++i) {
                    qint32 v;
                    std::memcpy(&v, frameData + i * 4, 4);
                    out[i] = float(double(v) / 2147483648.0);
                }
                break;
            case QAudioFormat::UInt8:
                for (size_t i = 0; i < count; ++i)
                    out[i] = (float(static_cast<unsigned char>(frameData[i])) - 128.0f) / 128.0f;
                break;
            default:
                std::fill(out, out + count, 0.0f);
                break;
        }
        filled_ += n;
        frameData += size_t(n) * size_t(channels_) * size_t(bytesPerSample);
        frameCount -= n;
        if (filled_ == capacity_) deliver(capacity_);
    }
}

void AudioTap::deliver(int frames) {
    filled_ = 0;
    if (sink_) sink_(AudioBuffer{samples_.data(), frames, channels_, rate_});
}

void AudioTap::flush() {
    partialSize_ = 0;
    if (filled_ > 0) deliver(filled_);
}
