#pragma once
// FFmpeg's words for one of its error codes.
#include <QString>

extern "C" {
#include <libavutil/error.h>
}

inline QString avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}
