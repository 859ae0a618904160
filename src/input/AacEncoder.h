#pragma once
// One AAC track being encoded into a file that someone else writes (an .m4a, a movie): takes
// interleaved float audio of one format, converts it to the track's rate and channels, and hands each
// packet, already in the track's time base, to the file's writer.
#include <QString>
#include <functional>
#include <memory>

struct AVFormatContext;
struct AVStream;
struct AVPacket;

class AacEncoder {
public:
    using Write = std::function<bool(AVPacket*)>;
    ~AacEncoder();
    AacEncoder(const AacEncoder&) = delete;
    AacEncoder& operator=(const AacEncoder&) = delete;

    // Adds the track to `format` (before its header is written). `bitRate` 0 keeps the encoder's own.
    // None with `error` when it cannot be set up.
    static std::unique_ptr<AacEncoder> add(AVFormatContext* format, int inRate, int inChannels, int outRate,
                                           int outChannels, int bitRate, Write write, QString& error);
    AVStream* stream() const;
    // Appends `frames` interleaved frames; false once encoding or writing failed.
    bool encode(const float* samples, int frames);
    // Encodes what is left, at the end of the track.
    bool flush();
    // Frames of the track's rate encoded so far.
    long long written() const;

private:
    struct Codec;
    AacEncoder();
    bool drainFifo(bool all);
    std::unique_ptr<Codec> c_;
    bool broken_ = false;
};
