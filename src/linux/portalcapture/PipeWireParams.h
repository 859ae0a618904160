#pragma once
// The stream parameters a screen-sharing consumer offers, built in C: PipeWire's parameter macros make
// compound literals C++ does not take.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct spa_pod;

// The raw video formats taken (32-bit BGR and RGB orders), any size and rate; the pod is built in
// `buffer` (at least 1024 bytes). Returns the pod, or NULL when the buffer is too small.
const struct spa_pod* parlune_pw_video_formats(uint8_t* buffer, uint32_t size);
// The buffers taken: memory the program can map (memfd or plain memory), no GPU buffers.
const struct spa_pod* parlune_pw_mappable_buffers(uint8_t* buffer, uint32_t size);

// The negotiated video format's SPA format id and size; 0 when `format` is not raw video.
int parlune_pw_read_format(const struct spa_pod* format, uint32_t* video_format, uint32_t* width, uint32_t* height);

// SPA's ids of the four 32-bit layouts we take.
extern const uint32_t parlune_pw_bgrx, parlune_pw_bgra, parlune_pw_rgbx, parlune_pw_rgba;

#ifdef __cplusplus
}
#endif
