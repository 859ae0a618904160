#include "input/AudioFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {
QString avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}
// Enough room for a buffer's worth of converted audio without growing on the audio thread.
constexpr int scratchFrames = 8192;
}  // namespace

struct AudioFile::Codec {
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    uint8_t** planes = nullptr;  // converted planar audio waiting for the fifo
    int planesFrames = 0;
    int64_t pts = 0;
    bool headerWritten = false;

    ~Codec() {
        if (planes) {
            av_freep(&planes[0]);
            av_freep(&planes);
        }
        av_packet_free(&packet);
        av_frame_free(&frame);
        if (fifo) av_audio_fifo_free(fifo);
        swr_free(&resampler);
        avcodec_free_context(&encoder);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

AudioFile::AudioFile() = default;

AudioFile::~AudioFile() { finish(); }

std::unique_ptr<AudioFile> AudioFile::create(const QString& path, const AudioFormat& format, QString* error) {
    auto fail = [&](const QString& why, bool created) -> std::unique_ptr<AudioFile> {
        if (error) *error = why;
        if (created) QFile::remove(path);
        return nullptr;
    };
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_ERROR);  // the encoder's statistics are not for the user's terminal
        return true;
    }();
    (void)quiet;
    if (format.sampleRate <= 0 || format.channels <= 0 || format.channels > 8)
        return fail(
            QStringLiteral("unsupported audio format (%1 Hz, %2 channels)").arg(format.sampleRate).arg(format.channels),
            false);
    // The recording is the user's voice: only the user may read it. O_EXCL refuses a planted file.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))), false);
    ::close(fd);

    std::unique_ptr<AudioFile> file(new AudioFile());
    file->path_ = path;
    file->format_ = format;
    file->codec_ = std::make_unique<Codec>();
    Codec& c = *file->codec_;

    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac) return fail(QStringLiteral("no AAC encoder"), true);
    int rc = avformat_alloc_output_context2(&c.format, nullptr, "ipod", native.constData());
    if (rc < 0 || !c.format) return fail(QStringLiteral("cannot set up .m4a: ") + avError(rc), true);
    c.stream = avformat_new_stream(c.format, nullptr);
    c.encoder = avcodec_alloc_context3(aac);
    if (!c.stream || !c.encoder) return fail(QStringLiteral("out of memory"), true);
    c.encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c.encoder->sample_rate = format.sampleRate;
    av_channel_layout_default(&c.encoder->ch_layout, format.channels);
    c.encoder->time_base = AVRational{1, format.sampleRate};
    if (c.format->oformat->flags & AVFMT_GLOBALHEADER) c.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(c.encoder, aac, nullptr);
    if (rc < 0) return fail(QStringLiteral("cannot open the AAC encoder: ") + avError(rc), true);
    rc = avcodec_parameters_from_context(c.stream->codecpar, c.encoder);
    if (rc < 0) return fail(QStringLiteral("cannot set up the stream: ") + avError(rc), true);
    c.stream->time_base = c.encoder->time_base;

    rc = swr_alloc_set_opts2(&c.resampler, &c.encoder->ch_layout, AV_SAMPLE_FMT_FLTP, format.sampleRate,
                             &c.encoder->ch_layout, AV_SAMPLE_FMT_FLT, format.sampleRate, 0, nullptr);
    if (rc < 0 || swr_init(c.resampler) < 0) return fail(QStringLiteral("cannot set up the sample conversion"), true);
    c.fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, format.channels, scratchFrames);
    c.frame = av_frame_alloc();
    c.packet = av_packet_alloc();
    if (!c.fifo || !c.frame || !c.packet) return fail(QStringLiteral("out of memory"), true);
    c.frame->nb_samples = c.encoder->frame_size;
    c.frame->format = AV_SAMPLE_FMT_FLTP;
    c.frame->sample_rate = format.sampleRate;
    av_channel_layout_copy(&c.frame->ch_layout, &c.encoder->ch_layout);
    if (av_frame_get_buffer(c.frame, 0) < 0) return fail(QStringLiteral("out of memory"), true);
    if (av_samples_alloc_array_and_samples(&c.planes, nullptr, format.channels, scratchFrames, AV_SAMPLE_FMT_FLTP, 0) <
        0)
        return fail(QStringLiteral("out of memory"), true);
    c.planesFrames = scratchFrames;

    rc = avio_open(&c.format->pb, native.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) return fail(QStringLiteral("cannot open %1: ").arg(path) + avError(rc), true);
    // An empty moov up front and a fragment about every half second; each packet is pushed to the disk.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "empty_moov+default_base_moof+frag_discont", 0);
    av_dict_set(&options, "frag_duration", "500000", 0);
    av_dict_set(&options, "flush_packets", "1", 0);
    rc = avformat_write_header(c.format, &options);
    av_dict_free(&options);
    if (rc < 0) return fail(QStringLiteral("cannot write the file header: ") + avError(rc), true);
    c.headerWritten = true;
    return file;
}

bool AudioFile::write(const AudioBuffer& buffer) {
    if (!codec_ || broken_) return false;
    if (!buffer.samples || buffer.channels != format_.channels || buffer.sampleRate != format_.sampleRate) return false;
    Codec& c = *codec_;
    int offset = 0;
    while (offset < buffer.frames) {
        const int chunk = std::min(buffer.frames - offset, c.planesFrames);
        const uint8_t* in[1] = {
            reinterpret_cast<const uint8_t*>(buffer.samples + size_t(offset) * size_t(buffer.channels))};
        const int converted = swr_convert(c.resampler, c.planes, c.planesFrames, in, chunk);
        if (converted < 0 || av_audio_fifo_write(c.fifo, reinterpret_cast<void**>(c.planes), converted) < converted) {
            broken_ = true;
            return false;
        }
        offset += chunk;
        if (!encodeFifo(false)) return false;
    }
    frames_ += buffer.frames;
    return true;
}

bool AudioFile::encodeFifo(bool flush) {
    Codec& c = *codec_;
    const int size = c.encoder->frame_size;
    auto drain = [&]() -> bool {
        for (;;) {
            const int rc = avcodec_receive_packet(c.encoder, c.packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return false;
            av_packet_rescale_ts(c.packet, c.encoder->time_base, c.stream->time_base);
            c.packet->stream_index = c.stream->index;
            if (av_interleaved_write_frame(c.format, c.packet) < 0) return false;
        }
    };
    while (av_audio_fifo_size(c.fifo) >= size || (flush && av_audio_fifo_size(c.fifo) > 0)) {
        if (av_frame_make_writable(c.frame) < 0) return broken_ = true, false;
        const int n = std::min(size, av_audio_fifo_size(c.fifo));
        c.frame->nb_samples = n;
        if (av_audio_fifo_read(c.fifo, reinterpret_cast<void**>(c.frame->data), n) < n) return broken_ = true, false;
        c.frame->pts = c.pts;
        c.pts += n;
        if (avcodec_send_frame(c.encoder, c.frame) < 0 || !drain()) return broken_ = true, false;
    }
    if (flush) {
        avcodec_send_frame(c.encoder, nullptr);
        if (!drain()) return broken_ = true, false;
    }
    return true;
}

void AudioFile::finish() {
    if (!codec_) return;
    if (codec_->headerWritten) {
        if (!broken_) encodeFifo(true);
        av_write_trailer(codec_->format);
    }
    codec_.reset();
}
