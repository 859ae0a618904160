#pragma once
// Frames of a screen the desktop shares through PipeWire: the stream of one node on the PipeWire
// connection the portal opened, read on PipeWire's own thread into the latest frame, of which each
// grab takes the recorded area (scaled to the grabber's size when the desktop's pixels differ).
#include <QRect>
#include <QSize>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ScreenCapture.h"

struct PipeWireStream;

class PipeWireFrames final : public ScreenFrames {
public:
    // Follows `node` on the connection `fd` (owned from now). `area` is the part of the desktop to give
    // and `shown` the part the stream shows, both in the desktop's coordinates; `closed` runs when the
    // grabber goes (the portal session ends with it). None with `error` when the stream cannot start.
    static std::unique_ptr<PipeWireFrames> open(int fd, quint32 node, const QRect& area, const QRect& shown,
                                                std::function<void()> closed, QString& error);
    ~PipeWireFrames() override;

    int width() const override { return size_.width(); }
    int height() const override { return size_.height(); }
    // The first frame is waited for (the desktop sends one when sharing begins); later grabs repeat the
    // last frame while the screen does not change. False once the stream has ended.
    bool grab(uchar* pixels, int stride) override;

    // The part of a frame of `frame` pixels that shows `area`, where the frame shows `shown`: in the
    // frame's pixels, clipped to it; empty when they do not meet.
    static QRect part(const QRect& area, const QRect& shown, const QSize& frame);
    // Copies `from` (frame pixels) of a 32-bit frame to `out` (`outSize`, BGRA), each output pixel the
    // nearest one of `from`; `rgb` when the frame's bytes are in R, G, B order.
    static void cut(const uchar* frame, int frameStride, const QRect& from, bool rgb, uchar* out, int outStride,
                    const QSize& outSize);

    // What PipeWire's thread calls.
    void formatChanged(quint32 videoFormat, QSize size);
    void frameArrived(const uchar* data, int stride, qint64 bytes);
    void ended(const QString& why);

private:
    PipeWireFrames() = default;

    QSize size_;
    QRect area_, shown_;
    std::function<void()> closed_;
    std::unique_ptr<PipeWireStream> stream_;

    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<uchar> latest_;  // the last whole frame, as sent
    int latestStride_ = 0;
    QSize frameSize_;
    bool rgb_ = false;
    bool have_ = false;
    bool over_ = false;
};
