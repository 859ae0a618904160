/*
 * Turns interleaved float audio into AAC packets in three stages: the resampler converts to planar
 * audio at the track's rate, a fifo collects it, and the encoder takes it out in frames of its own
 * size. `add` builds the whole chain or returns nothing, `encode` feeds it and writes the packets
 * that are ready, and `flush` empties each stage in turn at the end. After a failure in the chain
 * `broken_` stays set, and later calls return false at once.
 */
#include "input/AacEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "input/AvError.h"

namespace {
// Enough room for a buffer's worth of converted audio without growing on the audio thread.
constexpr int scratchFrames = 8192;
}  // namespace

struct AacEncoder::Codec {
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    uint8_t** planes = nullptr;  // converted planar audio waiting for the fifo
    int planesFrames = 0;
    int inRate = 0;
    int inChannels = 0;
    int64_t pts = 0;
    Write write;

    // Runs on half-built objects too, when `add` fails midway. The stream is not freed here
    // because it belongs to the format context.
    ~Codec() {
        if (planes) {
            // The samples of all planes share one block that starts at `planes[0]`; the pointer
            // array is a second allocation and must go after it.
            av_freep(&planes[0]);
            av_freep(&planes);
        }
        av_packet_free(&packet);
        av_frame_free(&frame);
        if (fifo) av_audio_fifo_free(fifo);
        swr_free(&resampler);
        avcodec_free_context(&encoder);
    }
};

AacEncoder::AacEncoder() = default;
AacEncoder::~AacEncoder() = default;

std::unique_ptr<AacEncoder> AacEncoder::add(AVFormatContext* format, int inRate, int inChannels, int outRate,
                                            int outChannels, int bitRate, Write write, QString& error) {
    auto fail = [&](const QString& why) -> std::unique_ptr<AacEncoder> {
        error = why;
        return nullptr;
    };
    if (inRate <= 0 || inChannels <= 0 || inChannels > 8 || outRate <= 0 || outChannels <= 0 || outChannels > 8)
        return fail(QStringLiteral("unsupported audio format (%1 Hz, %2 channels)").arg(inRate).arg(inChannels));
    std::unique_ptr<AacEncoder> e(new AacEncoder());
    e->c_ = std::make_unique<Codec>();
    Codec& c = *e->c_;
    c.write = std::move(write);
    c.inRate = inRate;
    c.inChannels = inChannels;
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac) return fail(QStringLiteral("no AAC encoder"));
    c.stream = avformat_new_stream(format, nullptr);
    c.encoder = avcodec_alloc_context3(aac);
    if (!c.stream || !c.encoder) return fail(QStringLiteral("out of memory"));
    c.encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c.encoder->sample_rate = outRate;
    if (bitRate > 0) c.encoder->bit_rate = bitRate;
    av_channel_layout_default(&c.encoder->ch_layout, outChannels);
    // One tick per output frame, so timestamps are plain frame counts.
    c.encoder->time_base = AVRational{1, outRate};
    // Some containers keep the codec setup in the file header instead of the packets. The flag has
    // to be set before the encoder is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(c.encoder, aac, nullptr);
    if (rc < 0) return fail(QStringLiteral("cannot open the AAC encoder: ") + avError(rc));
    rc = avcodec_parameters_from_context(c.stream->codecpar, c.encoder);
    if (rc < 0) return fail(QStringLiteral("cannot set up the stream: ") + avError(rc));
    // Only a wish: the muxer may choose another time base when the header is written, which is why
    // packets are rescaled later.
    c.stream->time_base = c.encoder->time_base;

    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, inChannels);
    rc = swr_alloc_set_opts2(&c.resampler, &c.encoder->ch_layout, AV_SAMPLE_FMT_FLTP, outRate, &inLayout,
                             AV_SAMPLE_FMT_FLT, inRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (rc < 0 || swr_init(c.resampler) < 0) return fail(QStringLiteral("cannot set up the sample conversion"));
    c.fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, outChannels, scratchFrames);
    c.frame = av_frame_alloc();
    c.packet = av_packet_alloc();
    if (!c.fifo || !c.frame || !c.packet) return fail(QStringLiteral("out of memory"));
    // The encoder knows its frame size only once it is open, so the frame is sized after that.
    c.frame->nb_samples = c.encoder->frame_size;
    c.frame->format = AV_SAMPLE_FMT_FLTP;
    c.frame->sample_rate = outRate;
    av_channel_layout_copy(&c.frame->ch_layout, &c.encoder->ch_layout);
    if (av_frame_get_buffer(c.frame, 0) < 0) return fail(QStringLiteral("out of memory"));
    if (av_samples_alloc_array_and_samples(&c.planes, nullptr, outChannels, scratchFrames, AV_SAMPLE_FMT_FLTP, 0) < 0)
        return fail(QStringLiteral("out of memory"));
    c.planesFrames = scratchFrames;
    return e;
}

AVStream* AacEncoder::stream() const { return c_->stream; }

long long AacEncoder::written() const { return c_->pts; }

bool AacEncoder::encode(const float* samples, int frames) {
    if (broken_ || !samples) return false;
    Codec& c = *c_;
    // At most as many input frames as still fit the scratch planes once converted to the output rate.
    const int most = std::max(1, int((long long)(c.planesFrames - 64) * c.inRate / c.encoder->sample_rate));
    int offset = 0;
    while (offset < frames) {
        const int chunk = std::min(frames - offset, most);
        // Interleaved audio is a single plane, so the offset counts frames times input channels.
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples + size_t(offset) * size_t(c.inChannels))};
        const int converted = swr_convert(c.resampler, c.planes, c.planesFrames, in, chunk);
        if (converted < 0 || av_audio_fifo_write(c.fifo, reinterpret_cast<void**>(c.planes), converted) < converted)
            return broken_ = true, false;
        offset += chunk;
        if (!drainFifo(false)) return false;
    }
    return true;
}

// Sends whole frames and leaves the rest for the next call; with `all` the rest goes out as a
// shorter last frame. With a frame size of 1024 and 2500 waiting, two frames go out and 452 stay,
// until `all` sends those as well.
bool AacEncoder::drainFifo(bool all) {
    Codec& c = *c_;
    const int size = c.encoder->frame_size;
    auto receive = [&]() -> bool {
        for (;;) {
            const int rc = avcodec_receive_packet(c.encoder, c.packet);
            // Neither is an error: the encoder wants more input, or it has been emptied
            // completely.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return false;
            // Reads the stream's time base at this moment, so a value changed by the muxer is
            // respected.
            av_packet_rescale_ts(c.packet, c.encoder->time_base, c.stream->time_base);
            c.packet->stream_index = c.stream->index;
            if (!c.write(c.packet)) return false;
        }
    };
    while (av_audio_fifo_size(c.fifo) >= size || (all && av_audio_fifo_size(c.fifo) > 0)) {
        // The encoder may still hold a reference to the last frame's buffer; writing into it would
        // change audio not yet encoded.
        if (av_frame_make_writable(c.frame) < 0) return broken_ = true, false;
        const int n = std::min(size, av_audio_fifo_size(c.fifo));
        c.frame->nb_samples = n;
        if (av_audio_fifo_read(c.fifo, reinterpret_cast<void**>(c.frame->data), n) < n) return broken_ = true, false;
        c.frame->pts = c.pts;
        // Advances by the frames actually sent, so a short last frame counts at its true length in
        // `written`.
        c.pts += n;
        if (avcodec_send_frame(c.encoder, c.frame) < 0 || !receive()) return broken_ = true, false;
    }
    if (all) {
        // A null frame tells the encoder that no more input follows, so it releases the packets it
        // was holding back.
        avcodec_send_frame(c.encoder, nullptr);
        if (!receive()) return broken_ = true, false;
    }
    return true;
}

bool AacEncoder::flush() {
    if (broken_) return false;
    Codec& c = *c_;
    // What the rate conversion still holds back.
    const int rest = swr_convert(c.resampler, c.planes, c.planesFrames, nullptr, 0);
    if (rest > 0 && av_audio_fifo_write(c.fifo, reinterpret_cast<void**>(c.planes), rest) < rest)
        return broken_ = true, false;
    return drainFifo(true);
}
