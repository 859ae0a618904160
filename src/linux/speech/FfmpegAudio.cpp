/*
 * Brings audio to one channel of float samples at the recognizer's rate. FfmpegResampler does this
 * for interleaved blocks its caller supplies, with a drain after the last block. FfmpegFileSource
 * does it for a file: open sets up the demuxer and decoder, then each read passes packets through
 * the decoder and the converter until there are samples to return. Both build their converter with
 * makeSwr and run it through resample, which appends to the caller's vector.
 */
#include "linux/speech/FfmpegAudio.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <QFile>
#include <QFileInfo>

namespace {

constexpr int targetRate = SpeechRecognizer::sampleRate;

QString describe(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Appends swr's output for `in` (nullptr drains) to `out`, sized as the rate ratio asks plus 32 frames.
bool resample(SwrContext* swr, const uint8_t** in, int frames, std::vector<float>& out) {
    // The estimate includes what swr still holds from earlier calls, so a drain with 0 input
    // frames gets room too.
    const int capacity = swr_get_out_samples(swr, frames) + 32;
    if (capacity <= 0) return true;
    const std::size_t start = out.size();
    // Grown first because swr writes straight into the vector, then cut to what was made. With
    // 1000 samples already there, a capacity of 400 and 368 made, the size goes to 1400 and back
    // to 1368. On an error it returns to 1000, so earlier samples stay. One output frame is one
    // float, as the output is mono.
    out.resize(start + static_cast<std::size_t>(capacity));
    uint8_t* target = reinterpret_cast<uint8_t*>(out.data() + start);
    const int made = swr_convert(swr, &target, capacity, in, frames);
    out.resize(start + static_cast<std::size_t>(std::max(made, 0)));
    return made >= 0;
}

// The caller owns the result and frees it with swr_free; null when swr refuses the format.
SwrContext* makeSwr(AVChannelLayout* inLayout, AVSampleFormat inFormat, int inRate) {
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    SwrContext* swr = nullptr;
    // Channels are averaged, so that a loud stereo source is not pushed past full scale.
    const int channels = inLayout->nb_channels;
    // One weight per input channel for the single output: stereo gets 0.5 and 0.5, so two channels
    // at 1.0 mix to 1.0 and not 2.0. The lower bound of 1 avoids a division by zero for a layout
    // without channels.
    std::vector<double> matrix(static_cast<std::size_t>(std::max(channels, 1)), 1.0 / std::max(channels, 1));
    // The order matters: the matrix can only be set on an allocated context, and has to be in
    // place before swr_init builds the mixing from it.
    if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, targetRate, inLayout, inFormat, inRate, 0, nullptr) < 0 ||
        swr_set_matrix(swr, matrix.data(), channels) < 0 || swr_init(swr) < 0) {
        swr_free(&swr);
        return nullptr;
    }
    return swr;
}

}  // namespace

// Null for a rate or channel count out of range, or when no converter can be made. The new object
// takes over swr and frees it in its destructor.
std::unique_ptr<FfmpegResampler> FfmpegResampler::make(int rate, int channels) {
    if (rate <= 0 || channels <= 0 || channels > 64) return nullptr;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    SwrContext* swr = makeSwr(&layout, AV_SAMPLE_FMT_FLT, rate);
    av_channel_layout_uninit(&layout);
    if (!swr) return nullptr;
    return std::unique_ptr<FfmpegResampler>(new FfmpegResampler(swr, rate, channels));
}

FfmpegResampler::~FfmpegResampler() { swr_free(&swr_); }

// A frame is one sample from every channel, so `interleaved` must hold frames times the channel
// count. The packed format needs just one plane pointer.
bool FfmpegResampler::convert(const float* interleaved, int frames, std::vector<float>& out) {
    if (frames <= 0) return true;
    const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(interleaved)};
    return resample(swr_, in, frames, out);
}

// Fetches the tail that swr holds back for its filter, so it belongs after the last convert. A
// failure is not reported and adds nothing to `out`.
void FfmpegResampler::drain(std::vector<float>& out) { resample(swr_, nullptr, 0, out); }

// Every null return sets `error`. The source owns each piece as soon as it exists, so an early
// return releases whatever was already opened.
std::unique_ptr<FfmpegFileSource> FfmpegFileSource::open(const QString& path, QString& error) {
    std::unique_ptr<FfmpegFileSource> source(new FfmpegFileSource());
    source->path_ = path;
    const QFileInfo info(path);
    if (!info.isFile()) {
        error = QStringLiteral("the audio file %1 does not exist").arg(path);
        return nullptr;
    }
    // Only the file protocol: a name is never taken for a network address or a device.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = "file:" + QFile::encodeName(info.absoluteFilePath());
    int code = avformat_open_input(&source->format_, url.constData(), nullptr, &options);
    // avformat_open_input leaves the options it did not use in the dictionary, so it is freed
    // whether or not the open succeeded.
    av_dict_free(&options);
    if (code < 0) {
        error = QStringLiteral("the audio file %1 could not be opened: %2").arg(path, describe(code));
        return nullptr;
    }
    // Some formats say too little in their header, so this reads ahead to learn the stream
    // parameters. The packets it reads are kept for av_read_frame.
    if ((code = avformat_find_stream_info(source->format_, nullptr)) < 0) {
        error = QStringLiteral("the audio file %1 could not be read: %2").arg(path, describe(code));
        return nullptr;
    }
    const AVCodec* decoder = nullptr;
    source->stream_ = av_find_best_stream(source->format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (source->stream_ < 0 || !decoder) {
        error = QStringLiteral("the file %1 holds no audio").arg(path);
        return nullptr;
    }
    source->codec_ = avcodec_alloc_context3(decoder);
    if (!source->codec_ ||
        avcodec_parameters_to_context(source->codec_, source->format_->streams[source->stream_]->codecpar) < 0 ||
        (code = avcodec_open2(source->codec_, decoder, nullptr)) < 0) {
        error = QStringLiteral("the audio of %1 cannot be decoded").arg(path);
        return nullptr;
    }
    source->packet_ = av_packet_alloc();
    source->frame_ = av_frame_alloc();
    if (!source->packet_ || !source->frame_) {
        error = QStringLiteral("out of memory reading %1").arg(path);
        return nullptr;
    }
    return source;
}

// The FFmpeg free functions accept null members, which lets a half-opened source be destroyed as
// well.
FfmpegFileSource::~FfmpegFileSource() {
    swr_free(&swr_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
}

// Replaces the contents of `out`. It loops until there is at least one sample, since a packet may
// belong to another stream or yield no frame yet. The last samples come back as Data; the call
// after that, and any later one, gives End.
AudioFileSource::Read FfmpegFileSource::read(std::vector<float>& out, QString& error) {
    out.clear();
    while (out.empty() && !drained_) {
        if (!flushed_) {
            const int code = av_read_frame(format_, packet_);
            if (code < 0) {
                // The end, or a file cut short (a recording that stopped abruptly): what was read stands.
                avcodec_send_packet(codec_, nullptr);
                // From here on no packet is read. The null packet has put the decoder into
                // draining, so the loop below receives its remaining frames and then AVERROR_EOF.
                flushed_ = true;
            } else {
                // A damaged packet is skipped; the decoder takes up again at the next one.
                if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
                av_packet_unref(packet_);
            }
        }
        // One packet can give several frames or none, so the decoder is emptied until it asks for
        // more input with EAGAIN; otherwise it could refuse the next packet.
        for (;;) {
            const int code = avcodec_receive_frame(codec_, frame_);
            if (code == AVERROR(EAGAIN)) break;
            if (code == AVERROR_EOF) {
                drained_ = true;
                // There is no converter if not a single frame was decoded.
                if (swr_) resample(swr_, nullptr, 0, out);
                break;
            }
            if (code < 0) {
                error = QStringLiteral("the audio of %1 could not be decoded: %2").arg(path_, describe(code));
                return Read::Failed;
            }
            const bool ok = convertFrame(out, error);
            av_frame_unref(frame_);
            if (!ok) return Read::Failed;
        }
    }
    return out.empty() ? Read::End : Read::Data;
}

bool FfmpegFileSource::convertFrame(std::vector<float>& out, QString& error) {
    if (!swr_) {
        // Made from the first decoded frame, whose layout, format and rate are those the decoder
        // really delivers.
        swr_ = makeSwr(&frame_->ch_layout, static_cast<AVSampleFormat>(frame_->format), frame_->sample_rate);
        if (!swr_) {
            error = QStringLiteral("the audio of %1 is in a format that cannot be converted").arg(path_);
            return false;
        }
    }
    // extended_data has a pointer for every plane of planar audio, while the frame's data array
    // stops at eight.
    if (!resample(swr_, const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples, out)) {
        error = QStringLiteral("the audio of %1 could not be converted").arg(path_);
        return false;
    }
    return true;
}
