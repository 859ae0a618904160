#pragma once
// What may be recorded on the desktop and the pictures of it: the displays, the top-level windows of
// other programs, a still picture of each display, and a grabber that takes frames of one area (a
// display, or a window's area as it moves). The X11 implementation reads the EWMH window list and grabs
// through shared memory; under Wayland the desktop's portals take the pictures and share the screen.
#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <functional>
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

// One display as it looked: its place and its picture.
struct CaptureStill {
    QRect frame;  // in the desktop's coordinates, as the program's screens give them
    int width = 0;
    int height = 0;
    QByteArray pixels;  // width × height 32-bit 0xffRRGGBB words in the machine's order, no padding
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
    // Readies `open`: where the desktop asks the user what may be recorded first, `done` comes once they
    // have answered. Always on the main thread; an empty error when ready, else a sentence for the user.
    virtual void prepare(std::function<void(const QString& error)> done) { done(QString()); }

    // Pictures of the displays as they are now (of the display whose frame is `only`, when given),
    // handed to `done` on the main thread: none when the screen could not be read, with a sentence
    // for the user when there is something to say (a desktop that offers no way, or refused).
    using StillsDone = std::function<void(std::optional<QList<CaptureStill>> stills, const QString& error)>;
    virtual void stills(std::optional<QRect> only, StillsDone done) = 0;

    static ScreenCapture& shared();
    // Installs `capture` (not owned); nullptr goes back to the X11 service.
    static void setShared(ScreenCapture* capture);
};
