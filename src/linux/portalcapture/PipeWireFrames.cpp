/*
 * Receives a shared screen from PipeWire and hands out the latest picture on request. PipeWire's
 * loop thread calls formatChanged, then frameArrived for each usable buffer, which copies the
 * pixels under lock_; grab, on its caller's thread, waits for the first picture, then cuts the
 * wanted area from the stored copy and scales it. Failures and the end of sharing meet in ended,
 * after which grab returns false for good. open holds the loop's lock while it wires everything
 * up, so no callback on that thread sees a half-built object.
 */
#include "linux/portalcapture/PipeWireFrames.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/param.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "core/Log.h"
#include "linux/portalcapture/PipeWireParams.h"

namespace {
// Applies to the first picture only. The message in grab spells out the 5 s, so the two must
// change together.
constexpr auto firstFrameLimit = std::chrono::seconds(5);
// The bytes of a 16384 x 16384 picture at 4 bytes a pixel, 1 GiB; the same side length caps the
// size in onParamChanged. The LL keeps the product out of 32-bit arithmetic.
constexpr qint64 frameLimit = 16384LL * 16384 * 4;
}  // namespace

// Owns the PipeWire objects of one stream. PipeWire keeps pointers to the hooks and event tables
// rather than copies, so they live here beside the objects that use them and must not move once
// registered.
struct PipeWireStream {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    pw_registry* registry = nullptr;
    spa_hook coreListener{};
    spa_hook streamListener{};
    spa_hook registryListener{};
    pw_core_events coreEvents{};
    pw_stream_events streamEvents{};
    pw_registry_events registryEvents{};
    quint32 node = 0;

    // The thread stops first, so no callback runs while the rest is taken apart. Then things go in
    // reverse order of dependence: stream and registry before their core, the core before its
    // context, the loop last. Each may be null when open failed halfway.
    ~PipeWireStream() {
        if (loop) pw_thread_loop_stop(loop);
        if (stream) pw_stream_destroy(stream);
        if (registry) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
        if (core) pw_core_disconnect(core);
        if (context) pw_context_destroy(context);
        if (loop) pw_thread_loop_destroy(loop);
    }
};

namespace {

// A null param means the format was cleared, and other ids are not formats; both are ignored. The
// sizes are capped while still unsigned, so a huge value cannot turn negative as an int.
void onParamChanged(void* data, uint32_t id, const spa_pod* param) {
    auto* frames = static_cast<PipeWireFrames*>(data);
    if (!param || id != SPA_PARAM_Format) return;
    uint32_t format = 0, width = 0, height = 0;
    if (!parlune_pw_read_format(param, &format, &width, &height)) return;
    frames->formatChanged(format, QSize(int(std::min(width, 16384u)), int(std::min(height, 16384u))));
}


}  // namespace

// On failure it returns null with `error` set. `closed` then still runs, from the destructor of
// the half-built object, so the caller must not release the same things a second time.
std::unique_ptr<PipeWireFrames> PipeWireFrames::open(int fd, quint32 node, const QRect& area, const QRect& shown,
                                                     std::function<void()> closed, QString& error) {
    std::unique_ptr<PipeWireFrames> out(new PipeWireFrames);
    out->size_ = area.size();
    out->area_ = area;
    out->shown_ = shown;
    out->closed_ = std::move(closed);
    pw_init(nullptr, nullptr);
    auto s = std::make_unique<PipeWireStream>();
    s->loop = pw_thread_loop_new("parlune-screen", nullptr);
    // Up to pw_context_connect_fd the descriptor is still ours, so each early return has to close
    // it.
    if (!s->loop) {
        ::close(fd);
        error = QStringLiteral("PipeWire could not be started");
        return nullptr;
    }
    s->context = pw_context_new(pw_thread_loop_get_loop(s->loop), nullptr, 0);
    if (!s->context || pw_thread_loop_start(s->loop) < 0) {
        ::close(fd);
        error = QStringLiteral("PipeWire could not be started");
        return nullptr;
    }
    // The loop thread is already running. Holding its lock keeps its callbacks out until stream_
    // is set below.
    pw_thread_loop_lock(s->loop);
    s->core = pw_context_connect_fd(s->context, fd, nullptr, 0);  // owns fd from here, even on failure
    bool ok = s->core != nullptr;
    if (ok) {
        s->stream = pw_stream_new(s->core, "Parlune screen recording",
                                  pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                    PW_KEY_MEDIA_ROLE, "Screen", nullptr));
        ok = s->stream != nullptr;
    }
    if (ok) {
        s->streamEvents.version = PW_VERSION_STREAM_EVENTS;
        s->streamEvents.param_changed = onParamChanged;
        // Called on the loop thread when buffers are waiting. Each buffer dequeued here must be
        // queued again, or the stream runs out of them.
        s->streamEvents.process = [](void* data) {
            auto* frames = static_cast<PipeWireFrames*>(data);
            pw_stream* stream = frames->stream_->stream;
            pw_buffer* newest = nullptr;
            // Only the newest buffer matters: older ones queued meanwhile go straight back.
            while (pw_buffer* b = pw_stream_dequeue_buffer(stream)) {
                if (newest) pw_stream_queue_buffer(stream, newest);
                newest = b;
            }
            if (!newest) return;
            spa_buffer* buffer = newest->buffer;
            // The header is optional metadata; a buffer without one counts as intact.
            const auto* header =
                static_cast<const spa_meta_header*>(spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
            const bool corrupted = header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED);
            if (buffer->n_datas > 0 && !corrupted) {
                // The offset is compared with maxsize first, so the subtraction after it cannot
                // wrap below zero; adding offset and size instead could overflow 32 bits.
                const spa_data& d = buffer->datas[0];
                // A chunk of no bytes only moved the pointer: the picture is unchanged.
                if (d.data && d.chunk && d.chunk->size > 0 && d.chunk->offset < d.maxsize &&
                    d.chunk->size <= d.maxsize - d.chunk->offset)
                    frames->frameArrived(static_cast<const uchar*>(d.data) + d.chunk->offset, d.chunk->stride,
                                         qint64(d.chunk->size));
            }
            // The buffer may be refilled as soon as it is returned, so this comes after
            // frameArrived has made its copy.
            pw_stream_queue_buffer(stream, newest);
        };
        s->streamEvents.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char* error) {
            auto* frames = static_cast<PipeWireFrames*>(data);
            if (state == PW_STREAM_STATE_ERROR)
                frames->ended(QStringLiteral("the screen's stream failed: ") + QString::fromUtf8(error ? error : ""));
            else if (state == PW_STREAM_STATE_UNCONNECTED)
                frames->ended(QStringLiteral("the desktop stopped sharing the screen"));
        };
        pw_stream_add_listener(s->stream, &s->streamListener, &s->streamEvents, out.get());
        s->coreEvents.version = PW_VERSION_CORE_EVENTS;
        s->coreEvents.error = [](void* data, uint32_t id, int, int res, const char* message) {
            // Errors of other objects on the connection do not end the capture, only those of the
            // core itself.
            if (id != PW_ID_CORE) return;
            static_cast<PipeWireFrames*>(data)->ended(QStringLiteral("PipeWire failed: ") +
                                                      QString::fromUtf8(message ? message : "") + QStringLiteral(" (") +
                                                      QString::number(res) + QStringLiteral(")"));
        };
        pw_core_add_listener(s->core, &s->coreListener, &s->coreEvents, out.get());
        // The shared screen's node going is the end of the sharing (the user stopped it, or the desktop),
        // though the stream itself only pauses then.
        s->node = node;
        s->registry = pw_core_get_registry(s->core, PW_VERSION_REGISTRY, 0);
        if (s->registry) {
            s->registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
            s->registryEvents.global_remove = [](void* data, uint32_t id) {
                auto* frames = static_cast<PipeWireFrames*>(data);
                if (id == frames->stream_->node) frames->ended(QStringLiteral("the desktop stopped sharing the screen"));
            };
            pw_registry_add_listener(s->registry, &s->registryListener, &s->registryEvents, out.get());
        }
        uint8_t buffer[1024];
        const spa_pod* params[1] = {parlune_pw_video_formats(buffer, sizeof buffer)};
        ok = params[0] &&
             pw_stream_connect(s->stream, PW_DIRECTION_INPUT, node,
                               pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1) == 0;
    }
    // Must come before the unlock: the process and global_remove callbacks reach the stream and
    // the node through stream_.
    out->stream_ = std::move(s);
    pw_thread_loop_unlock(out->stream_->loop);
    if (!ok) {
        error = QStringLiteral("The shared screen's stream could not be opened");
        return nullptr;
    }
    return out;
}

PipeWireFrames::~PipeWireFrames() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        over_ = true;  // the stream's own end, as it goes now, is no news
    }
    stream_.reset();  // PipeWire's thread ends first: nothing calls back any more
    // Runs last, when the stream and its connection are gone, so it can release what the stream
    // depended on.
    if (closed_) closed_();
}

void PipeWireFrames::formatChanged(quint32 videoFormat, QSize size) {
    const bool known = videoFormat == parlune_pw_bgrx || videoFormat == parlune_pw_bgra ||
                       videoFormat == parlune_pw_rgbx || videoFormat == parlune_pw_rgba;
    {
        std::lock_guard<std::mutex> hold(lock_);
        rgb_ = videoFormat == parlune_pw_rgbx || videoFormat == parlune_pw_rgba;
        // An empty size makes frameArrived drop whatever comes in a format that cannot be read.
        frameSize_ = known ? size : QSize();
    }
    // Outside the block above because ended takes lock_ itself, and the mutex is not recursive.
    if (!known) return ended(QStringLiteral("the desktop shares the screen in a format Parlune can't read"));
    // Buffers this side can map (no GPU memory).
    uint8_t buffer[1024];
    const spa_pod* params[1] = {parlune_pw_mappable_buffers(buffer, sizeof buffer)};
    if (params[0]) pw_stream_update_params(stream_->stream, params, 1);
}

void PipeWireFrames::frameArrived(const uchar* data, int stride, qint64 bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    if (frameSize_.isEmpty()) return;
    const qint64 line = qint64(frameSize_.width()) * 4;
    const qint64 step = stride > 0 ? stride : line;
    // The last row needs no padding. For 1920 x 1080 with a stride of 7936, line is 7680 and need
    // is 7936 * 1079 + 7680 = 8570624 bytes. A stride of zero or less is read as tightly packed
    // rows.
    const qint64 need = step * (frameSize_.height() - 1) + line;
    if (step < line || need > bytes || need > frameLimit) return;  // not a whole frame: the last one stays
    latest_.assign(data, data + need);
    latestStride_ = int(step);
    have_ = true;
    arrived_.notify_all();
}

// The first reason wins and is the only one logged; later ones return early. Waking arrived_ frees
// a grab still waiting for its first picture.
void PipeWireFrames::ended(const QString& why) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (over_) return;
        over_ = true;
        arrived_.notify_all();
    }
    slog(QStringLiteral("screen rec: ") + why);
}

// Once a picture is there it returns at once with the latest one, even if that was handed out
// before, since an unchanged screen sends nothing new. A timeout counts as the end, so later calls
// fail without waiting again.
bool PipeWireFrames::grab(uchar* pixels, int stride) {
    std::unique_lock<std::mutex> hold(lock_);
    if (!have_ && !over_ && !arrived_.wait_for(hold, firstFrameLimit, [this] { return have_ || over_; })) {
        // ended locks the same mutex, so it has to be released first.
        hold.unlock();
        ended(QStringLiteral("the desktop sent no picture of the screen in 5 s"));
        return false;
    }
    if (over_ || !have_) return false;
    const QRect from = part(area_, shown_, frameSize_);
    if (from.isEmpty()) return false;
    cut(latest_.data(), latestStride_, from, rgb_, pixels, stride, size_);
    return true;
}

// Maps the wanted area from desktop coordinates to frame pixels. With `shown` 1920 x 1080 at 0,0
// and a frame of 3840 x 2160 both factors are 2, so an area of 800 x 600 at 100,50 becomes 1600 x
// 1200 at 200,100. What lies outside the frame is clipped off.
QRect PipeWireFrames::part(const QRect& area, const QRect& shown, const QSize& frame) {
    if (shown.isEmpty() || frame.isEmpty()) return {};
    const double sx = double(frame.width()) / shown.width(), sy = double(frame.height()) / shown.height();
    const QRect in(int((area.x() - shown.x()) * sx), int((area.y() - shown.y()) * sy), int(area.width() * sx),
                   int(area.height() * sy));
    return in.intersected(QRect(QPoint(0, 0), frame));
}

// Writes the cut as B, G, R, X rows, picking the nearest source pixel when the sizes differ. From
// 1200 rows to 600, output row 5 reads source row 5 * 1200 / 600 = 10. The 64-bit products keep
// large pictures from overflowing.
void PipeWireFrames::cut(const uchar* frame, int frameStride, const QRect& from, bool rgb, uchar* out, int outStride,
                         const QSize& outSize) {
    if (from.isEmpty() || outSize.isEmpty()) return;
    const bool same = from.size() == outSize;
    for (int y = 0; y < outSize.height(); ++y) {
        const int sy = from.y() + (same ? y : int(qint64(y) * from.height() / outSize.height()));
        const uchar* line = frame + qint64(sy) * frameStride;
        uchar* to = out + qint64(y) * outStride;
        // Same size and same byte order allow whole rows to be copied; otherwise each pixel is
        // placed singly.
        if (same && !rgb) {
            std::memcpy(to, line + qint64(from.x()) * 4, size_t(outSize.width()) * 4);
            continue;
        }
        for (int x = 0; x < outSize.width(); ++x) {
            const int sx = from.x() + (same ? x : int(qint64(x) * from.width() / outSize.width()));
            const uchar* p = line + qint64(sx) * 4;
            uchar* q = to + qint64(x) * 4;
            // Red and blue trade places for RGB sources, so the output order is the same for each
            // format.
            q[0] = rgb ? p[2] : p[0];
            q[1] = p[1];
            q[2] = rgb ? p[0] : p[2];
            q[3] = 0xff;
        }
    }
}
