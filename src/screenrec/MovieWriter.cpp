#include "screenrec/MovieWriter.h"

#include <fcntl.h>
#include <libyuv/convert.h>
#include <unistd.h>

#include <QFile>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "core/Files.h"
#include "input/AacEncoder.h"
#include "input/AvError.h"

namespace {
constexpr int videoTimeBase = 1000;  // frame times in milliseconds
}

struct MovieWriter::Codec {
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    SwsContext* converter = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::unique_ptr<AacEncoder> voice, sound;
    int64_t lastPts = -1;
    int sourceHeight = 0;
    bool scaled = false;  // the movie is smaller than the frames handed in
    bool headerWritten = false;

    ~Codec() {
        voice.reset();
        sound.reset();
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(converter);
        avcodec_free_context(&encoder);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

MovieWriter::MovieWriter() = default;

MovieWriter::~MovieWriter() {
    if (!closed_) cancel();
}

std::unique_ptr<MovieWriter> MovieWriter::create(const QString& path, const Settings& s, QString& error) {
    av_log_set_level(AV_LOG_ERROR);
    std::unique_ptr<MovieWriter> w(new MovieWriter());
    w->path_ = path;
    w->c_ = std::make_unique<Codec>();
    Codec& c = *w->c_;
    auto fail = [&](const QString& why) -> std::unique_ptr<MovieWriter> {
        error = why;
        w->cancel();
        return nullptr;
    };
    if (s.width < 2 || s.height < 2 || s.width % 2 || s.height % 2) {
        error = QStringLiteral("unsupported picture size %1 × %2").arg(s.width).arg(s.height);
        return nullptr;
    }
    // The recording is the user's screen and voice: only the user may read it.
    const QByteArray native = QFile::encodeName(path);
    const int fd = Files::openOwn(path, O_TRUNC);
    if (fd < 0) {
        error = QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return nullptr;
    }
    ::close(fd);

    int rc = avformat_alloc_output_context2(&c.format, nullptr, "mov", native.constData());
    if (rc < 0 || !c.format) return fail(QStringLiteral("cannot set up the movie: ") + avError(rc));
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!h264) return fail(QStringLiteral("no H.264 encoder"));
    c.stream = avformat_new_stream(c.format, nullptr);
    c.encoder = avcodec_alloc_context3(h264);
    if (!c.stream || !c.encoder) return fail(QStringLiteral("out of memory"));
    c.encoder->width = s.width;
    c.encoder->height = s.height;
    c.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    c.encoder->time_base = AVRational{1, videoTimeBase};
    c.encoder->framerate = AVRational{30, 1};
    c.encoder->bit_rate = s.bitRate;
    c.encoder->gop_size = s.keyInterval;
    c.encoder->max_b_frames = 0;  // frames leave as they come: a cut or a crash loses nothing held back
    if (c.format->oformat->flags & AVFMT_GLOBALHEADER) c.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // A screen at 30 frames a second must leave the processor to the programs being recorded: the fastest
    // preset, on a few threads (each further thread's slice costs more than it saves).
    c.encoder->thread_count = 4;
    av_opt_set(c.encoder->priv_data, "preset", "ultrafast", 0);
    av_opt_set(c.encoder->priv_data, "tune", "zerolatency", 0);
    rc = avcodec_open2(c.encoder, h264, nullptr);
    if (rc < 0) return fail(QStringLiteral("cannot open the H.264 encoder: ") + avError(rc));
    avcodec_parameters_from_context(c.stream->codecpar, c.encoder);
    c.stream->time_base = c.encoder->time_base;

    auto writer = [raw = w.get()](AVPacket* p) { return raw->write(p); };
    if (s.voice) {
        c.voice = AacEncoder::add(c.format, s.voice->rate, s.voice->channels, 48000, 1, 96000, writer, error);
        if (!c.voice) return fail(error);
    }
    if (s.sound) {
        c.sound = AacEncoder::add(c.format, s.sound->rate, s.sound->channels, 48000, 1, 96000, writer, error);
        if (!c.sound) return fail(error);
    }
    const int sourceWidth = s.sourceWidth > 0 ? s.sourceWidth : s.width;
    c.sourceHeight = s.sourceHeight > 0 ? s.sourceHeight : s.height;
    c.scaled = sourceWidth != s.width || c.sourceHeight != s.height;
    // Frames of the movie's own size are converted by libyuv, several times faster than libswscale;
    // only a display wider than the movie goes through the scaler.
    if (c.scaled)
        c.converter = sws_getContext(sourceWidth, c.sourceHeight, AV_PIX_FMT_BGRA, s.width, s.height,
                                     AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    c.frame = av_frame_alloc();
    c.packet = av_packet_alloc();
    if ((c.scaled && !c.converter) || !c.frame || !c.packet) return fail(QStringLiteral("out of memory"));
    c.frame->format = AV_PIX_FMT_YUV420P;
    c.frame->width = s.width;
    c.frame->height = s.height;
    if (av_frame_get_buffer(c.frame, 0) < 0) return fail(QStringLiteral("out of memory"));

    rc = avio_open(&c.format->pb, native.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) return fail(QStringLiteral("cannot open %1: ").arg(path) + avError(rc));
    // An empty header up front and a fragment at every key frame (and every half second at most), each pushed
    // to the disk: what was recorded before a crash stays playable.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "empty_moov+default_base_moof+frag_keyframe", 0);
    av_dict_set(&options, "frag_duration", "500000", 0);
    av_dict_set(&options, "flush_packets", "1", 0);
    rc = avformat_write_header(c.format, &options);
    av_dict_free(&options);
    if (rc < 0) return fail(QStringLiteral("cannot write the movie's header: ") + avError(rc));
    c.headerWritten = true;
    return w;
}

bool MovieWriter::write(AVPacket* packet) {
    if (av_interleaved_write_frame(c_->format, packet) < 0) return failed_ = true, false;
    return true;
}

bool MovieWriter::drainVideo(bool all) {
    Codec& c = *c_;
    if (all) avcodec_send_frame(c.encoder, nullptr);
    for (;;) {
        const int rc = avcodec_receive_packet(c.encoder, c.packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return failed_ = true, false;
        av_packet_rescale_ts(c.packet, c.encoder->time_base, c.stream->time_base);
        c.packet->stream_index = c.stream->index;
        if (!write(c.packet)) return false;
    }
}

bool MovieWriter::video(const uchar* bgra, int stride, double seconds) {
    if (failed_ || closed_) return false;
    Codec& c = *c_;
    int64_t pts = std::llround(seconds * videoTimeBase);
    if (pts <= c.lastPts) pts = c.lastPts + 1;
    if (av_frame_make_writable(c.frame) < 0) return failed_ = true, false;
    if (c.scaled) {
        const uint8_t* in[1] = {bgra};
        const int strides[1] = {stride};
        sws_scale(c.converter, in, strides, 0, c.sourceHeight, c.frame->data, c.frame->linesize);
    } else {
        // libyuv's ARGB is BGRA in memory; both give BT.601 studio range, as the scaler did.
        libyuv::ARGBToI420(bgra, stride, c.frame->data[0], c.frame->linesize[0], c.frame->data[1], c.frame->linesize[1],
                           c.frame->data[2], c.frame->linesize[2], c.frame->width, c.frame->height);
    }
    c.frame->pts = pts;
    c.lastPts = pts;
    if (avcodec_send_frame(c.encoder, c.frame) < 0) return failed_ = true, false;
    ++frames_;
    return drainVideo(false);
}

bool MovieWriter::audio(Track track, const float* samples, int frames) {
    if (failed_ || closed_) return false;
    AacEncoder* e = track == Track::voice ? c_->voice.get() : c_->sound.get();
    if (!e) return false;
    if (!e->encode(samples, frames)) return failed_ = true, false;
    return true;
}

bool MovieWriter::finish(QString& error) {
    if (closed_) return error = QStringLiteral("the movie was already closed"), false;
    Codec& c = *c_;
    bool ok = !failed_ && drainVideo(true);
    if (ok && c.voice) ok = c.voice->flush();
    if (ok && c.sound) ok = c.sound->flush();
    const int rc = av_write_trailer(c.format);
    closed_ = true;
    c_.reset();
    if (!ok || rc < 0 || failed_) {
        error = rc < 0 ? QStringLiteral("cannot finish the movie: ") + avError(rc)
                       : QStringLiteral("writing the movie failed");
        return false;
    }
    return true;
}

void MovieWriter::cancel() {
    if (closed_) return;
    closed_ = true;
    c_.reset();
    QFile::remove(path_);
}
