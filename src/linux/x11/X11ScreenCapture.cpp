// Screen content and frames on X11: the managed windows from _NET_CLIENT_LIST_STACKING, stills of each
// screen through Qt, and frames of the root window through MIT-SHM (a plain XGetImage when the server
// has no shared memory for us).
#include <sys/ipc.h>
#include <sys/shm.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "core/StillImage.h"
#include "platform/ScreenCapture.h"
#include "linux/x11/X11Apps.h"
#include "linux/x11/ScreenDisplays.h"
#include "linux/x11/X11Display.h"
#include "linux/x11/X11Properties.h"

// X11 last: its macros break Qt headers included after it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace {

ScreenCapture* installed = nullptr;

class X11Frames final : public ScreenFrames {
public:
    ~X11Frames() override {
        if (image_) {
            if (shm_) XShmDetach(display_, &info_);
            XDestroyImage(image_);
            if (shm_) shmdt(info_.shmaddr);
        }
        if (display_) XCloseDisplay(display_);
    }

    bool setUp(const QRect& area, quint64 window, QString& error) {
        display_ = X11Display::open();
        if (!display_) return error = QStringLiteral("No X display to record"), false;
        area_ = area;
        window_ = window;
        const int screen = DefaultScreen(display_);
        Visual* visual = DefaultVisual(display_, screen);
        const int depth = DefaultDepth(display_, screen);
        if (depth != 24 && depth != 32)
            return error = QStringLiteral("The display's colour depth is not supported"), false;
        if (XShmQueryExtension(display_)) {
            image_ = XShmCreateImage(display_, visual, unsigned(depth), ZPixmap, nullptr, &info_,
                                     unsigned(area.width()), unsigned(area.height()));
            if (image_) {
                info_.shmid =
                    shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(image_->height), IPC_CREAT | 0600);
                info_.shmaddr = image_->data =
                    info_.shmid >= 0 ? static_cast<char*>(shmat(info_.shmid, nullptr, 0)) : nullptr;
                info_.readOnly = False;
                const bool attached = info_.shmaddr && info_.shmaddr != reinterpret_cast<char*>(-1) &&
                                      X11Display::trapErrors(display_, [&] { XShmAttach(display_, &info_); }) == 0;
                if (info_.shmid >= 0) shmctl(info_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
                if (attached) {
                    shm_ = true;
                } else {
                    if (info_.shmaddr && info_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(info_.shmaddr);
                    image_->data = nullptr;
                    XDestroyImage(image_);
                    image_ = nullptr;
                }
            }
        }
        return true;
    }

    int width() const override { return area_.width(); }
    int height() const override { return area_.height(); }

    bool grab(uchar* pixels, int stride) override {
        XImage* got = read();
        if (!got) return false;
        const int rows = std::min(got->height, area_.height());
        const int bytes = std::min(got->bytes_per_line, area_.width() * 4);
        for (int row = 0; row < rows; ++row)
            std::memcpy(pixels + size_t(row) * size_t(stride), got->data + size_t(row) * size_t(got->bytes_per_line),
                        size_t(bytes));
        if (!shm_) XDestroyImage(got);
        return true;
    }

    const uchar* frame(int& stride) override {
        // The shared image is whole once the server has answered, and stays so until the next request.
        if (!shm_) return ScreenFrames::frame(stride);
        XImage* got = read();
        if (!got) return nullptr;
        stride = got->bytes_per_line;
        return reinterpret_cast<const uchar*>(got->data);
    }

private:
    // The area where it is now: the shared image, or a new one the caller destroys; none on failure.
    XImage* read() {
        QRect from = area_;
        Window root = DefaultRootWindow(display_);
        if (window_ != 0) {
            // The window's area where it is now, kept inside the desktop.
            int x = 0, y = 0;
            Window child = 0;
            if (X11Display::trapErrors(display_, [&] {
                    XTranslateCoordinates(display_, Window(window_), root, 0, 0, &x, &y, &child);
                }) != 0)
                return nullptr;
            from.moveTo(x, y);
        }
        const int rootWidth = DisplayWidth(display_, DefaultScreen(display_));
        const int rootHeight = DisplayHeight(display_, DefaultScreen(display_));
        from.moveLeft(std::clamp(from.left(), 0, std::max(0, rootWidth - from.width())));
        from.moveTop(std::clamp(from.top(), 0, std::max(0, rootHeight - from.height())));
        if (shm_) return XShmGetImage(display_, root, image_, from.x(), from.y(), AllPlanes) ? image_ : nullptr;
        return XGetImage(display_, root, from.x(), from.y(), unsigned(from.width()), unsigned(from.height()), AllPlanes,
                         ZPixmap);
    }

    Display* display_ = nullptr;
    QRect area_;
    quint64 window_ = 0;
    XImage* image_ = nullptr;
    XShmSegmentInfo info_{};
    bool shm_ = false;
};

class X11ScreenCapture final : public ScreenCapture {
public:
    std::optional<CaptureContent> content(QString& error) override {
        Display* display = X11Display::open();
        if (!display) {
            error = QStringLiteral("No X display to record");
            return std::nullopt;
        }
        CaptureContent out;
        out.displays = screenDisplays();
        if (out.displays.isEmpty()) {
            const int s = DefaultScreen(display);
            out.displays.append({1, QRect(0, 0, DisplayWidth(display, s), DisplayHeight(display, s))});
        }
        const Window root = DefaultRootWindow(display);
        std::vector<unsigned long> clients =
            X11Properties::longs(display, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW, 65536);
        if (clients.empty()) clients = X11Properties::longs(display, root, "_NET_CLIENT_LIST", XA_WINDOW, 65536);
        X11Apps apps;
        const Atom normalType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_NORMAL", False);
        const Atom dialogType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        const Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
        for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
            const Window w = Window(*it);
            CaptureWindow cw;
            cw.id = quint64(w);
            bool gone = false;
            X11Display::trapErrors(display, [&] {
                XWindowAttributes attributes{};
                if (!XGetWindowAttributes(display, w, &attributes)) {
                    gone = true;
                    return;
                }
                int x = 0, y = 0;
                Window child = 0;
                XTranslateCoordinates(display, w, root, 0, 0, &x, &y, &child);
                cw.frame = QRect(x, y, attributes.width, attributes.height);
                const auto states = X11Properties::longs(display, w, "_NET_WM_STATE", XA_ATOM);
                cw.onScreen = attributes.map_state == IsViewable &&
                              std::find(states.begin(), states.end(), hidden) == states.end();
                const auto types = X11Properties::longs(display, w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
                cw.normal = types.empty() || types.front() == normalType || types.front() == dialogType;
            });
            if (gone) continue;
            if (const auto app = apps.describe(quint64(w))) {
                cw.appId = app->id;
                cw.appName = app->name;
                cw.pid = app->pid;
            }
            cw.title = apps.title(quint64(w));
            out.windows.append(cw);
        }
        XCloseDisplay(display);
        return out;
    }

    void stills(std::optional<QRect> only, StillsDone done) override {
        QList<CaptureStill> out;
        for (QScreen* screen : QGuiApplication::screens()) {
            if (only && screen->geometry() != *only) continue;
            const QImage picture = screen->grabWindow(0).toImage();
            if (!picture.isNull()) out.append(StillImage::of(picture, screen->geometry()));
        }
        // Nothing to tell the user here: the screenshot ends quietly, as it always has on X11.
        if (out.isEmpty()) return done(std::nullopt, QString());
        done(out, QString());
    }

    std::unique_ptr<ScreenFrames> open(const QRect& area, quint64 window, QString& error) override {
        auto frames = std::make_unique<X11Frames>();
        if (!frames->setUp(area, window, error)) return nullptr;
        return frames;
    }
};

}  // namespace

ScreenCapture& ScreenCapture::shared() {
    static X11ScreenCapture system;
    return installed ? *installed : system;
}

void ScreenCapture::setShared(ScreenCapture* capture) { installed = capture; }
