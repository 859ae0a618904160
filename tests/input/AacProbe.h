#pragma once
// Reads a recording back through FFmpeg, as the file transcription will: the codec, the format and the
// length counted from the packets (so a file without its index still has a length).
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

struct AacProbe {
    bool opened = false;
    QString codec;
    QString container;
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;

    static AacProbe read(const QString& path) {
        AacProbe probe;
        AVFormatContext* ctx = nullptr;
        if (avformat_open_input(&ctx, path.toUtf8().constData(), nullptr, nullptr) < 0) return probe;
        if (avformat_find_stream_info(ctx, nullptr) >= 0 && ctx->nb_streams == 1) {
            const AVStream* s = ctx->streams[0];
            probe.opened = true;
            probe.codec = QString::fromLatin1(avcodec_get_name(s->codecpar->codec_id));
            probe.container = QString::fromLatin1(ctx->iformat->name);
            probe.sampleRate = s->codecpar->sample_rate;
            probe.channels = s->codecpar->ch_layout.nb_channels;
            AVPacket* pkt = av_packet_alloc();
            int64_t total = 0;
            while (av_read_frame(ctx, pkt) >= 0) {
                total += pkt->duration;
                av_packet_unref(pkt);
            }
            av_packet_free(&pkt);
            probe.seconds = double(total) * av_q2d(s->time_base);
        }
        avformat_close_input(&ctx);
        return probe;
    }
};
