#pragma once
// What may be recorded on the desktop and the pictures of it: the displays, the top-level windows of
// other programs, and a grabber that takes frames of one area (a display, or a window's area as it
// moves). The X11 implementation reads the EWMH window list and grabs through shared memory.
#include <QList>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

struct CaptureDisplay {
    quint64 id = 0;
    QRect frame;  // in the desktop's pixels
};

struct CaptureWindow {
    quint64 id = 0;
    QRect frame;    // in the desktop's pixels
    QString title;  // may be empty
    QString appName;
    QString appId;
    qint64 pid = 0;
    bool onScreen = false;
    bool normal = true;  // an ordinary application window (not a dock, panel, menu or the desktop)
};

struct CaptureContent {
    QList<CaptureDisplay> displays;
    QList<CaptureWindow> windows;  // top to bottom
};

// Frames of one area, as 32-bit BGRA pixels.
class ScreenFrames {
public:
    virtual ~ScreenFrames() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Fills `pixels` (width × height × 4 bytes, `stride` bytes a line) with the area now; false when the
    // area can no longer be read.
    virtual bool grab(uchar* pixels, int stride) = 0;
    // The area now in a buffer of the grabber's own, good until the next grab, with `stride` bytes a
    // line; nullptr when the area can no longer be read. Spares a copy where the grabber has the pixels.
    virtual const uchar* frame(int& stride) {
        stride = width() * 4;
        buffer_.resize(size_t(stride) * size_t(height()));
        return grab(buffer_.data(), stride) ? buffer_.data() : nullptr;
    }

private:
    std::vector<uchar> buffer_;
};

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    virtual std::optional<CaptureContent> content(QString& error) = 0;
    // A grabber of a display's area, or of a window's area wherever the window moves (`window` not 0).
    // Its size is fixed at `area`'s size (even numbers of pixels).
    virtual std::unique_ptr<ScreenFrames> open(const QRect& area, quint64 window, QString& error) = 0;

    static ScreenCapture& shared();
    // Installs `capture` (not owned); nullptr goes back to the X11 service.
    static void setShared(ScreenCapture* capture);
};
