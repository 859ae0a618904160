#include "screenrec/MovieFile.h"

#include <QFile>
#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "input/AvError.h"

namespace {

struct Input {
    AVFormatContext* f = nullptr;
    ~Input() { avformat_close_input(&f); }
    bool open(const QString& path, QString& error) {
        av_log_set_level(AV_LOG_ERROR);
        const QByteArray native = QFile::encodeName(path);
        int rc = avformat_open_input(&f, native.constData(), nullptr, nullptr);
        if (rc < 0) return error = QStringLiteral("cannot open %1: %2").arg(path, avError(rc)), false;
        rc = avformat_find_stream_info(f, nullptr);
        if (rc < 0) return error = QStringLiteral("cannot read %1: %2").arg(path, avError(rc)), false;
        return true;
    }
};

struct Output {
    AVFormatContext* f = nullptr;
    QString path;
    bool done = false;
    ~Output() {
        if (!f) return;
        if (f->pb) avio_closep(&f->pb);
        avformat_free_context(f);
        if (!done) QFile::remove(path);
    }
    bool open(const QString& where, const char* format, QString& error) {
        path = where;
        const QByteArray native = QFile::encodeName(where);
        int rc = avformat_alloc_output_context2(&f, nullptr, format, native.constData());
        if (rc < 0 || !f) return error = QStringLiteral("cannot set up %1: %2").arg(where, avError(rc)), false;
        return true;
    }
    bool start(QString& error) {
        const QByteArray native = QFile::encodeName(path);
        int rc = avio_open(&f->pb, native.constData(), AVIO_FLAG_WRITE);
        if (rc < 0) return error = QStringLiteral("cannot write %1: %2").arg(path, avError(rc)), false;
        rc = avformat_write_header(f, nullptr);
        if (rc < 0) return error = QStringLiteral("cannot write %1: %2").arg(path, avError(rc)), false;
        return true;
    }
    bool finish(QString& error) {
        const int rc = av_write_trailer(f);
        if (rc < 0) return error = QStringLiteral("cannot finish %1: %2").arg(path, avError(rc)), false;
        done = true;
        return true;
    }
    AVStream* copyOf(const AVStream* in, QString& error) {
        AVStream* out = avformat_new_stream(f, nullptr);
        if (!out || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0)
            return error = QStringLiteral("cannot copy a track"), nullptr;
        out->codecpar->codec_tag = 0;
        out->time_base = in->time_base;
        return out;
    }
};

double seconds(int64_t ts, AVRational base) { return ts == AV_NOPTS_VALUE ? NAN : double(ts) * av_q2d(base); }

struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
}  // namespace

namespace MovieFile {

std::optional<double> duration(const QString& path, QString* error) {
    Input in;
    QString why;
    if (!in.open(path, why)) {
        if (error) *error = why;
        return std::nullopt;
    }
    if (in.f->duration > 0) return double(in.f->duration) / AV_TIME_BASE;
    // A movie cut short has no length in its header: the end of its last packet is the length.
    double end = 0;
    Packet p(av_packet_alloc());
    while (av_read_frame(in.f, p.get()) >= 0) {
        const AVStream* s = in.f->streams[p->stream_index];
        const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        if (ts != AV_NOPTS_VALUE)
            end = std::max(end, seconds(ts + p->duration, s->time_base) -
                                    seconds(s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time, s->time_base));
        av_packet_unref(p.get());
    }
    return end;
}

bool extractFirstAudio(const QString& movie, const QString& out, QString& error) {
    Input in;
    if (!in.open(movie, error)) return false;
    const int index = av_find_best_stream(in.f, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    int first = -1;
    for (unsigned i = 0; i < in.f->nb_streams && first < 0; ++i)
        if (in.f->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) first = int(i);
    if (index < 0 || first < 0) return error = QStringLiteral("the movie has no audio track"), false;
    Output o;
    if (!o.open(out, "ipod", error)) return false;
    const AVStream* source = in.f->streams[first];
    AVStream* track = o.copyOf(source, error);
    if (!track || !o.start(error)) return false;
    Packet p(av_packet_alloc());
    const int64_t origin = source->start_time == AV_NOPTS_VALUE ? 0 : source->start_time;
    while (av_read_frame(in.f, p.get()) >= 0) {
        if (p->stream_index == first) {
            if (p->pts != AV_NOPTS_VALUE) p->pts -= origin;
            if (p->dts != AV_NOPTS_VALUE) p->dts -= origin;
            av_packet_rescale_ts(p.get(), source->time_base, track->time_base);
            p->stream_index = track->index;
            p->pos = -1;
            if (av_interleaved_write_frame(o.f, p.get()) < 0) {
                error = QStringLiteral("cannot write %1").arg(out);
                return false;
            }
        }
        av_packet_unref(p.get());
    }
    return o.finish(error);
}

std::optional<Trimmed> copySpan(const QString& movie, const QString& out, double start, double end, QString& error) {
    Input in;
    if (!in.open(movie, error)) return std::nullopt;
    const int video = av_find_best_stream(in.f, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) return error = QStringLiteral("the movie has no video track"), std::nullopt;
    if (!(end > start)) return error = QStringLiteral("nothing is left between the start and the end"), std::nullopt;
    Output o;
    if (!o.open(out, "mov", error)) return std::nullopt;
    std::vector<AVStream*> tracks(in.f->nb_streams, nullptr);
    for (unsigned i = 0; i < in.f->nb_streams; ++i) {
        const AVMediaType type = in.f->streams[i]->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
        if (!(tracks[i] = o.copyOf(in.f->streams[i], error))) return std::nullopt;
    }
    if (!o.start(error)) return std::nullopt;

    const AVStream* vs = in.f->streams[video];
    const int64_t origin = vs->start_time == AV_NOPTS_VALUE ? 0 : vs->start_time;
    const int64_t target = origin + int64_t(std::floor(std::max(0.0, start) / av_q2d(vs->time_base)));
    int rc = av_seek_frame(in.f, video, target, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) rc = av_seek_frame(in.f, video, origin, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) return error = QStringLiteral("cannot seek in %1: %2").arg(movie, avError(rc)), std::nullopt;

    // Times are measured from the movie's own start; the cut begins at the first key frame found.
    std::optional<double> cut;
    Packet p(av_packet_alloc());
    while (av_read_frame(in.f, p.get()) >= 0) {
        const int i = p->stream_index;
        AVStream* track = i < int(tracks.size()) ? tracks[i] : nullptr;
        const AVStream* s = in.f->streams[i];
        const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        const int64_t own = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
        const double t = seconds(ts - own, s->time_base);
        bool keep = track && std::isfinite(t);
        if (keep && i == video && !cut) {
            if (p->flags & AV_PKT_FLAG_KEY)
                cut = t;
            else
                keep = false;
        }
        if (keep && (!cut || t < *cut || t >= end)) keep = false;
        if (keep) {
            const int64_t shift = own + int64_t(std::llround(*cut / av_q2d(s->time_base)));
            if (p->pts != AV_NOPTS_VALUE) p->pts -= shift;
            if (p->dts != AV_NOPTS_VALUE) p->dts -= shift;
            av_packet_rescale_ts(p.get(), s->time_base, track->time_base);
            p->stream_index = track->index;
            p->pos = -1;
            if (av_interleaved_write_frame(o.f, p.get()) < 0) {
                av_packet_unref(p.get());
                error = QStringLiteral("cannot write %1").arg(out);
                return std::nullopt;
            }
        }
        av_packet_unref(p.get());
    }
    if (!cut) return error = QStringLiteral("no key frame before the end"), std::nullopt;
    if (!o.finish(error)) return std::nullopt;
    return Trimmed{*cut, end};
}

struct Frames::Decoder {
    Input in;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* last = nullptr;
    SwsContext* scaler = nullptr;
    int video = -1;
    ~Decoder() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_frame_free(&last);
        avcodec_free_context(&codec);
    }
    double timeOf(const AVFrame* f) const {
        const AVStream* s = in.f->streams[video];
        const int64_t own = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
        const int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        return seconds(ts - own, s->time_base);
    }
    QImage picture(const AVFrame* f, QSize largest) {
        const double scale = std::min({1.0, double(largest.width()) / f->width, double(largest.height()) / f->height});
        const int w = std::max(1, int(f->width * scale)), h = std::max(1, int(f->height * scale));
        scaler = sws_getCachedContext(scaler, f->width, f->height, AVPixelFormat(f->format), w, h, AV_PIX_FMT_BGRA,
                                      SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!scaler) return {};
        QImage image(w, h, QImage::Format_RGB32);
        uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
        const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
        sws_scale(scaler, f->data, f->linesize, 0, f->height, planes, strides);
        return image;
    }
};

Frames::Frames() = default;
Frames::~Frames() = default;

std::unique_ptr<Frames> Frames::open(const QString& path, QString& error) {
    std::unique_ptr<Frames> frames(new Frames());
    frames->d_ = std::make_unique<Decoder>();
    Decoder& d = *frames->d_;
    if (!d.in.open(path, error)) return nullptr;
    const AVCodec* decoder = nullptr;
    d.video = av_find_best_stream(d.in.f, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (d.video < 0 || !decoder) return error = QStringLiteral("the movie has no video track"), nullptr;
    d.codec = avcodec_alloc_context3(decoder);
    d.frame = av_frame_alloc();
    d.last = av_frame_alloc();
    if (!d.codec || !d.frame || !d.last) return error = QStringLiteral("out of memory"), nullptr;
    avcodec_parameters_to_context(d.codec, d.in.f->streams[d.video]->codecpar);
    const int rc = avcodec_open2(d.codec, decoder, nullptr);
    if (rc < 0) return error = QStringLiteral("cannot decode the movie: ") + avError(rc), nullptr;
    return frames;
}

QImage Frames::at(double when, double tolerance, QSize largest) {
    Decoder& d = *d_;
    const AVStream* s = d.in.f->streams[d.video];
    const int64_t own = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
    const int64_t target = own + int64_t(std::floor(std::max(0.0, when) / av_q2d(s->time_base)));
    if (av_seek_frame(d.in.f, d.video, target, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(d.in.f, d.video, own, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(d.codec);
    av_frame_unref(d.last);
    // The frame on screen at `when` is the last one that starts at or before it; past the end, the last.
    auto settle = [&](AVFrame* f) -> std::optional<QImage> {
        const double t = d.timeOf(f);
        if (t <= when + 1e-6) {
            av_frame_unref(d.last);
            av_frame_ref(d.last, f);
            return std::nullopt;
        }
        if (d.last->data[0] && when - d.timeOf(d.last) <= tolerance) return d.picture(d.last, largest);
        if (t - when <= tolerance) return d.picture(f, largest);
        return QImage();
    };
    Packet p(av_packet_alloc());
    bool ended = false;
    while (!ended) {
        if (av_read_frame(d.in.f, p.get()) < 0) {
            ended = true;
            avcodec_send_packet(d.codec, nullptr);
        } else if (p->stream_index != d.video) {
            av_packet_unref(p.get());
            continue;
        } else {
            avcodec_send_packet(d.codec, p.get());
            av_packet_unref(p.get());
        }
        while (avcodec_receive_frame(d.codec, d.frame) >= 0) {
            const auto found = settle(d.frame);
            av_frame_unref(d.frame);
            if (found) return *found;
        }
    }
    if (d.last->data[0] && when - d.timeOf(d.last) <= tolerance) return d.picture(d.last, largest);
    return {};
}

}  // namespace MovieFile
