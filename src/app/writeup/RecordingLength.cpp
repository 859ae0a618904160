#include "app/writeup/RecordingLength.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace RecordingLength {

std::optional<double> seconds(const QString& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0) return std::nullopt;
    std::optional<double> result;
    const int index = avformat_find_stream_info(format, nullptr) < 0
                          ? -1
                          : av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index >= 0 && format->streams[index]->codecpar->sample_rate > 0) {
        // A fragmented file often states no total length: add up its packets instead.
        const AVRational base = format->streams[index]->time_base;
        AVPacket* packet = av_packet_alloc();
        int64_t ticks = 0;
        while (packet && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && packet->duration > 0) ticks += packet->duration;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        result = double(ticks) * av_q2d(base);
    }
    avformat_close_input(&format);
    return result;
}

}  // namespace RecordingLength
