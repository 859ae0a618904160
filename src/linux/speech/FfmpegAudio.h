#pragma once
// FFmpeg's side of the speech service: sample-rate conversion to the recogniser's 16 kHz mono, and
// recorded files decoded to that format.
#include <QString>
#include <memory>
#include <vector>

#include "platform/SpeechRecognizer.h"

struct SwrContext;
struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;

class FfmpegResampler final : public AudioResampler {
public:
    // None when the format is not one libswresample can convert (no channels, no rate, too many channels).
    static std::unique_ptr<FfmpegResampler> make(int rate, int channels);
    ~FfmpegResampler() override;

    int inputRate() const override { return rate_; }
    int inputChannels() const override { return channels_; }
    bool convert(const float* interleaved, int frames, std::vector<float>& out) override;
    void drain(std::vector<float>& out) override;

private:
    FfmpegResampler(SwrContext* swr, int rate, int channels) : swr_(swr), rate_(rate), channels_(channels) {}
    SwrContext* swr_;
    int rate_;
    int channels_;
};

class FfmpegFileSource final : public AudioFileSource {
public:
    // Opens the file and its best audio stream; none with `error` when it cannot.
    static std::unique_ptr<FfmpegFileSource> open(const QString& path, QString& error);
    ~FfmpegFileSource() override;

    Read read(std::vector<float>& out, QString& error) override;

private:
    FfmpegFileSource() = default;
    bool convertFrame(std::vector<float>& out, QString& error);

    QString path_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    bool flushed_ = false;  // the decoder was told the input ended
    bool drained_ = false;  // ... and has given all it had
};
