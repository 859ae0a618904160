/*
 * Builds the two parameter pods that tell a PipeWire stream which raw video formats and buffer
 * kinds it may send, and reads the format pod that negotiation settles on. The pods are laid out
 * in the caller's buffer and the returned pointers lead into it, so that memory has to stay put
 * for as long as a pod is used. Nothing is kept between calls.
 */
#include "linux/portalcapture/PipeWireParams.h"

#include <spa/buffer/buffer.h>
#include <spa/param/buffers.h>
#include <spa/param/format-utils.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <string.h>

/* Given out as constants so that C++ code can compare a negotiated id without including SPA's
   headers. */
const uint32_t parlune_pw_bgrx = SPA_VIDEO_FORMAT_BGRx, parlune_pw_bgra = SPA_VIDEO_FORMAT_BGRA,
               parlune_pw_rgbx = SPA_VIDEO_FORMAT_RGBx, parlune_pw_rgba = SPA_VIDEO_FORMAT_RGBA;

const struct spa_pod* parlune_pw_video_formats(uint8_t* buffer, uint32_t size) {
    struct spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, size);
    /* The first value of a choice is its default, which is why BGRx stands twice: five values are
       one default and four alternatives. */
    return spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size,
        SPA_POD_CHOICE_RANGE_Rectangle(&SPA_RECTANGLE(1920, 1080), &SPA_RECTANGLE(1, 1), &SPA_RECTANGLE(16384, 16384)),
        SPA_FORMAT_VIDEO_framerate,
        SPA_POD_CHOICE_RANGE_Fraction(&SPA_FRACTION(30, 1), &SPA_FRACTION(0, 1), &SPA_FRACTION(1000, 1)));
}

const struct spa_pod* parlune_pw_mappable_buffers(uint8_t* buffer, uint32_t size) {
    struct spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, size);
    /* A flags choice is a bit mask, so each memory type is shifted into its own bit and either one
       may be picked. */
    return spa_pod_builder_add_object(&b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
                                      SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd)));
}

/* The three outputs are written only on success; after a 0 they hold what the caller put there. */
int parlune_pw_read_format(const struct spa_pod* format, uint32_t* video_format, uint32_t* width, uint32_t* height) {
    uint32_t media_type = 0, media_subtype = 0;
    if (spa_format_parse(format, &media_type, &media_subtype) < 0) return 0;
    if (media_type != SPA_MEDIA_TYPE_video || media_subtype != SPA_MEDIA_SUBTYPE_raw) return 0;
    struct spa_video_info_raw info;
    /* Fields the pod leaves out then read as zero instead of stack contents. */
    memset(&info, 0, sizeof info);
    if (spa_format_video_raw_parse(format, &info) < 0) return 0;
    *video_format = info.format;
    *width = info.size.width;
    *height = info.size.height;
    return 1;
}
