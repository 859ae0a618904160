/*
 * Publishes a generated moving picture as a PipeWire video source, at about 30 frames a second.
 * start() sets up the loop, connection, stream and timer, then waits for node_, which a callback
 * on the loop's thread fills in. On that same thread the timer triggers the stream, whose process
 * callback draws each frame. stop() takes everything down and also runs from the destructor.
 */
#include "linux/portalcapture/FrameSource.h"

#include <pipewire/pipewire.h>
#include <spa/param/param.h>

#include <chrono>
#include <thread>

// Pointers stay null until their object exists, so stop() can clean up after a start that ended
// halfway. PipeWire keeps pointers to listener and events, which therefore must outlive the
// stream.
struct FrameSource::Parts {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_source* timer = nullptr;
    spa_hook listener{};
    pw_stream_events events{};
};

FrameSource::FrameSource() : parts_(std::make_unique<Parts>()) {}

FrameSource::~FrameSource() { stop(); }

quint32 FrameSource::start() {
    pw_init(nullptr, nullptr);
    Parts& p = *parts_;
    p.loop = pw_thread_loop_new("test-screen", nullptr);
    p.context = pw_context_new(pw_thread_loop_get_loop(p.loop), nullptr, 0);
    pw_thread_loop_start(p.loop);
    // The loop's thread is already running, so the setup holds its lock to keep callbacks out
    // until everything is in place.
    pw_thread_loop_lock(p.loop);
    p.core = pw_context_connect(p.context, nullptr, 0);
    if (!p.core) {
        pw_thread_loop_unlock(p.loop);
        return 0;
    }
    p.stream = pw_stream_new(p.core, "test screen",
                             pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_TYPE, "Video", nullptr));
    p.events.version = PW_VERSION_STREAM_EVENTS;
    p.events.param_changed = [](void* data, uint32_t id, const spa_pod* param) {
        // A null param means the format was cleared, which needs no buffers.
        if (!param || id != SPA_PARAM_Format) return;
        auto* self = static_cast<FrameSource*>(data);
        uint8_t buffer[1024];
        const spa_pod* params[1] = {parlune_test_source_buffers(buffer, sizeof buffer, stride, height)};
        pw_stream_update_params(self->parts_->stream, params, 1);
    };
    p.events.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char*) {
        auto* self = static_cast<FrameSource*>(data);
        if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING)
            self->node_ = pw_stream_get_node_id(self->parts_->stream);
    };
    p.events.process = [](void* data) {
        auto* self = static_cast<FrameSource*>(data);
        pw_buffer* b = pw_stream_dequeue_buffer(self->parts_->stream);
        if (!b) return;
        spa_data& d = b->buffer->datas[0];
        if (d.data && d.maxsize >= uint32_t(stride * height)) {
            const int n = self->sent_;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    uint8_t* px = static_cast<uint8_t*>(d.data) + y * stride + x * 4;
                    // Each byte keeps the low eight bits: x = 300 is stored as 44. The third byte
                    // carries the frame number, which tells neighbouring frames apart and repeats
                    // after 256.
                    px[0] = uint8_t(x);
                    px[1] = uint8_t(y);
                    px[2] = uint8_t(n);
                    px[3] = 0;
                }
            d.chunk->offset = 0;
            d.chunk->stride = stride;
            d.chunk->size = stride * height;
            ++self->sent_;
        }
        // Goes back even when it was too small to fill, or the stream would run out of buffers.
        pw_stream_queue_buffer(self->parts_->stream, b);
    };
    pw_stream_add_listener(p.stream, &p.listener, &p.events, this);
    uint8_t buffer[1024];
    const spa_pod* params[1] = {parlune_test_source_format(buffer, sizeof buffer, width, height)};
    // As the driver, the stream sets the pace itself, which is why the timer has to trigger it.
    // MAP_BUFFERS makes the memory reachable through d.data.
    pw_stream_connect(p.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                      pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
    p.timer = pw_loop_add_timer(
        pw_thread_loop_get_loop(p.loop),
        [](void* data, uint64_t) { pw_stream_trigger_process(static_cast<FrameSource*>(data)->parts_->stream); }, this);
    timespec first{0, 33'000'000}, every{0, 33'000'000};
    pw_loop_update_timer(pw_thread_loop_get_loop(p.loop), p.timer, &first, &every, false);
    pw_thread_loop_unlock(p.loop);
    // Waits up to 5 s (500 times 10 ms), after the unlock because the callback that sets node_
    // needs the loop running. On a timeout the result is 0, as for a failed connection.
    for (int i = 0; i < 500 && node_ == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return node_;
}

void FrameSource::stop() {
    Parts& p = *parts_;
    if (!p.loop) return;
    // The thread stops first, so no callback runs while its objects go; these then go in reverse
    // order of creation.
    pw_thread_loop_stop(p.loop);
    if (p.stream) pw_stream_destroy(p.stream);
    if (p.core) pw_core_disconnect(p.core);
    if (p.context) pw_context_destroy(p.context);
    pw_thread_loop_destroy(p.loop);
    // With loop null again, a second stop(), such as the destructor's, returns at once.
    p = Parts();
}
