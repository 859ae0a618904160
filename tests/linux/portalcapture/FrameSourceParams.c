/*
 * Builds the two SPA parameter pods a PipeWire video source offers, its single format and its
 * buffer layout. SPA's rectangle and fraction macros give compound literals whose address is taken
 * here, which C allows and standard C++ does not.
 */
#include <spa/buffer/buffer.h>
#include <spa/param/buffers.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include "linux/portalcapture/FrameSource.h"

/* The pod lies in the caller's buffer, so that must outlive its use. A framerate of 0/1 means a
   variable rate. */
const struct spa_pod* parlune_test_source_format(uint8_t* buffer, uint32_t size, uint32_t width, uint32_t height) {
    struct spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, size);
    return spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&SPA_RECTANGLE(width, height)),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&SPA_FRACTION(0, 1)));
}

const struct spa_pod* parlune_test_source_buffers(uint8_t* buffer, uint32_t size, uint32_t stride, uint32_t height) {
    struct spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, size);
    /* At stride 272 and height 48 a buffer is 13056 bytes. */
    return spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(3, 2, 4),
        SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size, SPA_POD_Int((int32_t)(stride * height)),
        SPA_PARAM_BUFFERS_stride, SPA_POD_Int((int32_t)stride), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd)));
}
