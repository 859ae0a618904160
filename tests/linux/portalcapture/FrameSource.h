#pragma once
// A shared screen as a compositor gives it, for the frames' tests: a PipeWire video source of
// `width` × `height` 32-bit BGRx pixels with padded lines, each pixel (x, y) of frame n being the bytes
// x, y, n, 0. It drives its own frames, thirty a second, until it ends.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
struct spa_pod;
const struct spa_pod* parlune_test_source_format(uint8_t* buffer, uint32_t size, uint32_t width, uint32_t height);
const struct spa_pod* parlune_test_source_buffers(uint8_t* buffer, uint32_t size, uint32_t stride, uint32_t height);
#ifdef __cplusplus
}

#include <QtGlobal>
#include <atomic>
#include <memory>

class FrameSource {
public:
    static constexpr int width = 64, height = 48, stride = width * 4 + 16;
    FrameSource();
    ~FrameSource();
    // Connects to the session's PipeWire (XDG_RUNTIME_DIR); its node id once it is there, or 0.
    quint32 start();
    // Ends the source, as a compositor does when the sharing ends.
    void stop();
    int sent() const { return sent_; }

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::atomic<int> sent_{0};
    std::atomic<quint32> node_{0};
};
#endif
