#include "meetings/AudioProbe.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace AudioProbe {

std::optional<double> seconds(const QString& path) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return std::nullopt;
    std::optional<double> length;
    const int stream = avformat_find_stream_info(context, nullptr) >= 0
                           ? av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)
                           : -1;
    if (stream >= 0 && context->streams[stream]->codecpar->sample_rate > 0) {
        AVPacket* packet = av_packet_alloc();
        int64_t total = 0;
        while (packet && av_read_frame(context, packet) >= 0) {
            if (packet->stream_index == stream && packet->duration > 0) total += packet->duration;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        length = double(total) * av_q2d(context->streams[stream]->time_base);
    }
    avformat_close_input(&context);
    return length;
}

}  // namespace AudioProbe
