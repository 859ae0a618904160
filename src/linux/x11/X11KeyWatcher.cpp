/*
 * Watches keys and mouse buttons through XInput raw events on its own thread and reports them on
 * the event loop. run() reads display_, handle() turns raw events into key reports or clicks, and
 * queued calls through context_ bring them to deliver() or deliverClick(). Once running, the
 * thread alone reads display_ and grabs_, while state() uses query_ under mutex_. Other threads
 * reach grabs_ by queuing commands and writing a byte to the wake_ pipe. Starting is tried once,
 * and stop() is final.
 */
#include "linux/x11/X11KeyWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <future>

#include "core/Log.h"
#include "core/Session.h"
#include "platform/Keys.h"
#include "linux/x11/X11KeySender.h"

// X11 last: its macros (Bool, Status) break Qt headers included after it.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {
std::atomic<KeyWatch*> installed{nullptr};
constexpr int callTimeoutMs = 3000;

}  // namespace

KeyWatch& KeyWatch::shared() {
    KeyWatch* watch = installed.load();
    return watch ? *watch : X11KeyWatcher::instance();
}

void KeyWatch::setShared(KeyWatch* watch) { installed.store(watch); }

X11KeyWatcher& X11KeyWatcher::instance() {
    // Never destroyed (handles given out may outlive any owner); the thread ends with the application.
    static X11KeyWatcher* watcher = [] {
        auto* made = new X11KeyWatcher;
        qAddPostRoutine([] { X11KeyWatcher::instance().stop(); });
        return made;
    }();
    return *watcher;
}

X11KeyWatcher::X11KeyWatcher() {
    // Queued deliveries run on the thread context_ lives on, so it is moved to the application's
    // thread even if another thread asked for the instance first.
    if (QCoreApplication* app = QCoreApplication::instance()) context_.moveToThread(app->thread());
}

bool X11KeyWatcher::available() { return start(); }

bool X11KeyWatcher::start() {
    std::lock_guard lock(mutex_);
    if (started_) return running_;
    started_ = true;
    if (Session::wayland() || !(display_ = X11Display::open())) {
        slog(QStringLiteral("keys: no X11 session (Wayland or no display), so the talk key and shortcuts are off"));
        return false;
    }
    // major and minor go in as the version this client supports and come back as the server's, so
    // a server answering 2.0 is refused.
    int event = 0, error = 0, major = 2, minor = 2;
    // Version 2.1 or later: raw events keep coming while a grab is active (our swallowed chords).
    if (!XQueryExtension(display_, "XInputExtension", &xinput_, &event, &error) ||
        XIQueryVersion(display_, &major, &minor) != Success || (major == 2 && minor < 1)) {
        slog(QStringLiteral("keys: the X server lacks XInput 2.1, so the talk key and shortcuts are off"));
        XCloseDisplay(display_);
        display_ = nullptr;
        return false;
    }
    query_ = X11Display::open();
    grabs_ = X11Display::open();
    if (!query_ || !grabs_ || pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        slog(QStringLiteral("keys: couldn't start the key watcher"));
        for (XDisplayPtr opened : {display_, query_, grabs_})
            if (opened) XCloseDisplay(opened);
        display_ = query_ = grabs_ = nullptr;
        return false;
    }
    // Two keymaps, because the thread reads and reloads keymap_ without a lock while state() uses
    // queryKeymap_ on its caller's thread.
    keymap_.load(display_);
    queryKeymap_.load(query_);

    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask raw{XIAllMasterDevices, int(sizeof bits), bits};
    unsigned char hierarchyBits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(hierarchyBits, XI_HierarchyChanged);
    XIEventMask hierarchy{XIAllDevices, int(sizeof hierarchyBits), hierarchyBits};
    XIEventMask masks[] = {raw, hierarchy};
    XISelectEvents(display_, DefaultRootWindow(display_), masks, 2);
    // Listed after the selection above, so a device added in between still brings a hierarchy
    // event and another refresh.
    refreshDevices();

    // Keys already down when watching starts (the talk key held at launch) count as held.
    char keys[32] = {};
    // The answer holds one bit per keycode: keycode 50 is byte 6, bit 2. X keycodes start at 8, so
    // the first byte is skipped.
    XQueryKeymap(display_, keys);
    for (int code = 8; code < 256; ++code)
        if (keys[code / 8] & (1 << (code % 8))) held_.insert(code);
    XSync(display_, False);

    // Set before the thread exists: run() clears it on its way out, and setting it later could
    // undo that.
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

// The connections are closed only after join(), since run() may use them until then. The lock is
// released before join() because run() takes mutex_ as it ends; holding it here would deadlock. A
// second call finds no thread to join and returns.
void X11KeyWatcher::stop() {
    {
        std::lock_guard lock(mutex_);
        started_ = true;  // never start after a stop
        if (!thread_.joinable()) return;
        stopping_ = true;
    }
    const char byte = 0;
    (void)!write(wake_[1], &byte, 1);
    thread_.join();
    std::lock_guard lock(mutex_);
    running_ = false;
    for (XDisplayPtr opened : {display_, query_, grabs_})
        if (opened) XCloseDisplay(opened);
    display_ = query_ = grabs_ = nullptr;
    close(wake_[0]);
    close(wake_[1]);
}

void X11KeyWatcher::run() {
    const int fd = ConnectionNumber(display_);
    const int grabFd = ConnectionNumber(grabs_);
    // A readable socket whose peek returns 0 bytes has been closed by the other end. MSG_PEEK
    // leaves real data for Xlib to read, and MSG_DONTWAIT keeps the check from blocking.
    auto closed = [](const pollfd& p) {
        char peek;
        return (p.revents & (POLLHUP | POLLERR)) ||
               ((p.revents & POLLIN) && recv(p.fd, &peek, 1, MSG_PEEK | MSG_DONTWAIT) == 0);
    };
    while (!stopping_) {
        // Xlib may already hold events it took off the socket earlier. poll() can't see those, so
        // the thread sleeps only when that queue is empty.
        if (XPending(display_) == 0) {
            pollfd fds[3] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}, {grabFd, POLLIN, 0}};
            if (poll(fds, 3, -1) < 0 && errno != EINTR) break;
            if (fds[1].revents) {
                char drain[64];
                while (read(wake_[0], drain, sizeof drain) > 0) {
                }
            }
            std::deque<std::function<void()>> commands;
            {
                // Taken out under the lock but run without it, so a slow grab doesn't hold up
                // callers that queue more.
                std::lock_guard lock(mutex_);
                commands.swap(commands_);
            }
            for (auto& command : commands) command();
            if (stopping_) break;
            if (closed(fds[0]) || closed(fds[2])) {
                // Reading a closed connection would end the process in Xlib's I/O error handler.
                slog(QStringLiteral("keys: the X server went away, the key watcher stops"));
                break;
            }
        }
        // The grabbed keys themselves: the raw events already said everything.
        while (!stopping_ && XPending(grabs_) > 0) {
            XEvent event;
            XNextEvent(grabs_, &event);
        }
        while (!stopping_ && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            handle(&event);
        }
    }
    // Cleared before the lock is taken: a caller that locks later sees it and queues nothing, and
    // one that queued earlier is in commands_ below. Run at this point, a command from call()
    // answers false and one from post() does nothing.
    running_ = false;
    // Anyone still waiting for a command gets its answer.
    std::lock_guard lock(mutex_);
    for (auto& command : commands_) command();
    commands_.clear();
}

// Uses held_, keymap_ and xtestDevices_ without a lock: start() fills them before the thread
// exists, and afterwards they are touched on the thread.
void X11KeyWatcher::handle(void* raw) {
    XEvent& event = *static_cast<XEvent*>(raw);
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        keymap_.load(display_);
        return;
    }
    if (event.type != GenericEvent || event.xcookie.extension != xinput_) return;
    // Fetches the event's body, which XFreeEventData releases at the end, so the branches below
    // must not return early.
    if (!XGetEventData(display_, &event.xcookie)) return;
    const int type = event.xcookie.evtype;
    if (type == XI_HierarchyChanged) {
        refreshDevices();
    } else if (type == XI_RawButtonPress) {
        const int button = static_cast<const XIRawEvent*>(event.xcookie.data)->detail;
        // Buttons 4 to 7 are wheel steps, not presses.
        if (button >= 1 && button <= 3)
            QMetaObject::invokeMethod(
                &context_, [this, button] { deliverClick(button); }, Qt::QueuedConnection);
    } else if (type == XI_RawKeyPress || type == XI_RawKeyRelease) {
        const auto* key = static_cast<const XIRawEvent*>(event.xcookie.data);
        const int code = key->detail;
        KeyEvent report;
        report.down = type == XI_RawKeyPress;
        report.keyCode = keymap_.keyCode(code).value_or(Keys::Unknown);
        report.text = keymap_.text(code);
        std::optional<SentKey> ours;
        // Asked only for XTEST devices, so a real key pressed at the same moment can't use up one
        // of our records. A synthetic key without a record is treated like a typed one.
        if (xtestDevices_.contains(key->sourceid)) ours = X11KeySender::instance().claim(code, report.down);
        if (ours) {
            // Our own keys carry the chord they belong to and leave the user's modifiers alone.
            report.ours = true;
            report.tag = ours->tag;
            report.flags = ours->flags;
        } else {
            // Read before held_ changes: the first press gives false, another press without a
            // release gives true. The flags are taken after the change, so pressing a modifier
            // includes its own flag and releasing it does not.
            report.repeat = report.down && held_.contains(code);
            if (report.down)
                held_.insert(code);
            else
                held_.remove(code);
            report.flags = heldFlags();
        }
        QMetaObject::invokeMethod(
            &context_, [this, report] { deliver(report); }, Qt::QueuedConnection);
    }
    XFreeEventData(display_, &event.xcookie);
}

// Rebuilt from nothing, as device ids come and go. Each master keyboard has its own XTEST device,
// so there can be several.
void X11KeyWatcher::refreshDevices() {
    xtestDevices_.clear();
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
    for (int i = 0; i < count; ++i)
        if (devices[i].use == XISlaveKeyboard && QByteArray(devices[i].name).contains("XTEST"))
            xtestDevices_.insert(devices[i].deviceid);
    if (devices) XIFreeDeviceInfo(devices);
}

// Raw events carry no modifier state, so it is worked out from the held keys. With two keys of the
// same flag down, releasing one keeps the flag.
quint64 X11KeyWatcher::heldFlags() const {
    quint64 flags = 0;
    for (int code : held_)
        if (auto key = keymap_.keyCode(code)) flags |= KeyFlag::forKey(*key);
    return flags;
}

// Runs on the thread that also adds to handlers_, so the list needs no lock. The locked pointer
// keeps a handler alive through its call even if it drops its own handle.
void X11KeyWatcher::deliver(const KeyEvent& event) {
    // A copy: a handler may add or drop watches while it runs.
    const auto handlers = handlers_;
    for (const auto& weak : handlers)
        if (auto handler = weak.lock()) (*handler)(event);
    std::erase_if(handlers_, [](const auto& weak) { return weak.expired(); });
}

void X11KeyWatcher::deliverClick(int button) {
    const auto handlers = clickHandlers_;
    for (const auto& weak : handlers)
        if (auto handler = weak.lock()) (*handler)(button);
    std::erase_if(clickHandlers_, [](const auto& weak) { return weak.expired(); });
}

// The list holds weak pointers, so the returned handle owns the handler and dropping it ends the
// watch. A registration from another thread takes effect when the event loop reaches it.
KeyWatch::Handle X11KeyWatcher::watchClicks(std::function<void(int button)> handler) {
    auto shared = std::make_shared<std::function<void(int)>>(std::move(handler));
    start();
    if (QThread::currentThread() == context_.thread())
        clickHandlers_.push_back(shared);
    else
        QMetaObject::invokeMethod(
            &context_,
            [this, weak = std::weak_ptr<std::function<void(int)>>(shared)] { clickHandlers_.push_back(weak); },
            Qt::QueuedConnection);
    return shared;
}

// A handle is returned even when start() fails; the handler is then simply not called.
KeyWatch::Handle X11KeyWatcher::watch(Handler handler) {
    auto shared = std::make_shared<Handler>(std::move(handler));
    start();
    // Watches are kept on the event loop; a caller elsewhere hands the registration over.
    if (QThread::currentThread() == context_.thread())
        handlers_.push_back(shared);
    else
        QMetaObject::invokeMethod(
            &context_, [this, weak = std::weak_ptr<Handler>(shared)] { handlers_.push_back(weak); },
            Qt::QueuedConnection);
    return shared;
}

// Asks the server instead of reading held_, which belongs to the watcher thread. start() locks
// mutex_ itself, so it is called before the lock here.
KeyboardState X11KeyWatcher::state() {
    KeyboardState state;
    if (!start()) return state;
    std::lock_guard lock(mutex_);
    // A stop() that got in between the two locks has closed the connection; the state stays empty.
    if (!query_) return state;
    bool remapped = false;
    while (XPending(query_)) {
        XEvent event;
        XNextEvent(query_, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            remapped = true;
        }
    }
    if (remapped) queryKeymap_.load(query_);
    char keys[32] = {};
    XQueryKeymap(query_, keys);
    for (int code = 8; code < 256; ++code) {
        if (!(keys[code / 8] & (1 << (code % 8)))) continue;
        if (auto key = queryKeymap_.keyCode(code)) {
            state.keys.insert(*key);
            state.flags |= KeyFlag::forKey(*key);
        }
    }
    return state;
}

void X11KeyWatcher::post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        // Skipped when the thread ends first: closing the connection releases what it held.
        commands_.push_back([this, fn = std::move(fn)] {
            if (running_ && !stopping_) fn();
        });
    }
    // If the pipe is full the write fails without harm: the unread bytes already wake the thread.
    const char byte = 0;
    (void)!write(wake_[1], &byte, 1);
}

// Runs fn on the watcher thread and waits for its answer. The promise is shared, so a command that
// runs after the wait timed out still has somewhere to put its result. Calling this on the watcher
// thread would block the one thread that can answer.
bool X11KeyWatcher::call(const std::function<bool()>& fn) {
    auto result = std::make_shared<std::promise<bool>>();
    auto answer = result->get_future();
    {
        std::lock_guard lock(mutex_);
        if (!running_) return false;
        commands_.push_back([this, fn, result] { result->set_value(running_ && !stopping_ && fn()); });
    }
    const char byte = 0;
    (void)!write(wake_[1], &byte, 1);
    if (answer.wait_for(std::chrono::milliseconds(callTimeoutMs)) != std::future_status::ready) return false;
    return answer.get();
}

KeyWatch::Handle X11KeyWatcher::swallow(quint16 keyCode, quint64 flags) {
    if (!start()) return nullptr;
    struct Grab {
        int code = 0;
        std::vector<unsigned int> masks;
    };
    auto grab = std::make_shared<Grab>();
    const bool ok = call([this, keyCode, flags, grab] {
        grab->code = keymap_.x11Code(keyCode);
        if (grab->code == 0) {
            slog(QStringLiteral("keys: key %1 is not on this keyboard layout, it can't be taken").arg(keyCode));
            return false;
        }
        unsigned int mods = 0;
        for (quint64 flag : {KeyFlag::Shift, KeyFlag::Control, KeyFlag::Option, KeyFlag::Command}) {
            if (!(flags & flag)) continue;
            const unsigned int mask = keymap_.mask(flag);
            if (mask == 0) {
                slog(QStringLiteral("keys: the keyboard layout has no modifier for %1").arg(flag, 0, 16));
                return false;
            }
            mods |= mask;
        }
        // The same chord with Caps Lock or Num Lock on is a different grab to X.
        const unsigned int numLock = keymap_.numLockMask();
        // With mods 4 and numLock 16, LockMask being 2, the masks are 4, 6, 20 and 22. If numLock
        // is 0, the duplicate check leaves 4 and 6.
        for (unsigned int variant : {0u, unsigned(LockMask), numLock, unsigned(LockMask) | numLock})
            if (std::find(grab->masks.begin(), grab->masks.end(), mods | variant) == grab->masks.end())
                grab->masks.push_back(mods | variant);
        const Window root = DefaultRootWindow(grabs_);
        const int error = X11Display::trapErrors(grabs_, [&] {
            for (unsigned int mask : grab->masks)
                XGrabKey(grabs_, grab->code, mask, root, False, GrabModeAsync, GrabModeAsync);
        });
        if (error != 0) {
            // One refusal fails the whole chord, so variants already granted are given back;
            // ungrabbing one that was refused has no effect.
            for (unsigned int mask : grab->masks) XUngrabKey(grabs_, grab->code, mask, root);
            XSync(grabs_, False);
            slog(QStringLiteral("keys: couldn't take key %1 with modifiers %2: another program holds it (X error %3)")
                     .arg(keyCode)
                     .arg(flags)
                     .arg(error));
            return false;
        }
        return true;
    });
    if (!ok) return nullptr;
    // Dropping the handle gives the chord back.
    return std::shared_ptr<void>(new char(0), [this, grab](char* token) {
        delete token;
        // The handle may be dropped on another thread, so the ungrab is posted to the one that
        // uses grabs_. The token only gives the handle something non-null to hold.
        post([this, grab] {
            const Window root = DefaultRootWindow(grabs_);
            for (unsigned int mask : grab->masks) XUngrabKey(grabs_, grab->code, mask, root);
            XFlush(grabs_);
        });
    });
}
