/*
 * Reads and sets one selection of a Wayland session, the clipboard or the primary one, over a
 * connection of its own. The first call that needs it connects; from then on events arrive through
 * pump() or a roundtrip and keep the current offer, its types and the change count up to date.
 * Writing creates a source whose bytes stay in owned_ and go out when a reader asks for them.
 * Reading takes this program's own data first, then Qt's, and only then asks the owning program
 * through a pipe.
 */
#include "linux/wayland/WaylandClipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <csignal>
#include <cstring>
#include <thread>

#include "core/Clock.h"
#include "core/Log.h"
#include "linux/wayland/DataControl.h"

namespace {
// The order counts: text() tries these types from first to last, while setText() offers them all.
const QStringList textTypes{QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain"),
                            QStringLiteral("UTF8_STRING"), QStringLiteral("TEXT"), QStringLiteral("STRING")};

WaylandClipboard* self(void* data) { return static_cast<WaylandClipboard*>(data); }

// The empty removal callback has to be there, since libwayland aborts on an event whose listener
// slot is null.
const wl_registry_listener registryListener = {
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        self(data)->global(registry, name, interface, version);
    },
    [](void*, wl_registry*, uint32_t) {},
};

const DataControl::OfferListener offerListener = {
    [](void* data, wl_proxy* offer, const char* type) { self(data)->offered(offer, type); },
};

const DataControl::DeviceListener deviceListener = {
    [](void* data, wl_proxy*, wl_proxy* offer) { self(data)->announced(offer); },
    [](void* data, wl_proxy*, wl_proxy* offer) { self(data)->selected(offer, false); },
    [](void* data, wl_proxy*) { self(data)->deviceGone(); },
    [](void* data, wl_proxy*, wl_proxy* offer) { self(data)->selected(offer, true); },
};

const DataControl::SourceListener sourceListener = {
    [](void* data, wl_proxy* source, const char* type, int32_t fd) { self(data)->asked(source, type, fd); },
    [](void* data, wl_proxy* source) { self(data)->cancelled(source); },
};

// The flag frees the proxy as the request is queued, so the pointer must not be used afterwards.
void destroyOffer(wl_proxy* offer) {
    wl_proxy_marshal_flags(offer, DataControl::destroyOffer, nullptr, wl_proxy_get_version(offer),
                           WL_MARSHAL_FLAG_DESTROY);
}

void destroySource(wl_proxy* source) {
    wl_proxy_marshal_flags(source, DataControl::destroySource, nullptr, wl_proxy_get_version(source),
                           WL_MARSHAL_FLAG_DESTROY);
}

// Writes `data` to the reader of a paste and closes it, on a thread of its own: a reader that is slow
// (or never reads) must not hold up the event loop. A reader that went away ends the write (EPIPE,
// with the signal held off this thread).
void serve(int fd, QByteArray data) {
    // A reader that asked for a descriptor that does not block still gets all of it.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // The thread holds the descriptor and its own reference to the bytes, so the selection may
    // change, or the clipboard object go, while a slow reader is still being served.
    std::thread([fd, data = std::move(data)] {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
        }
        ::close(fd);
    }).detach();
}
}  // namespace

WaylandClipboard::WaylandClipboard(Which which) : which_(which) {}

// The notifier goes first because it watches the socket that the disconnect closes. Offers still
// in offers_ were announced but never became a selection, so they are freed apart from current_.
// The flush sends the queued destroy requests before the connection ends.
WaylandClipboard::~WaylandClipboard() {
    if (!display_) return;
    delete notifier_;
    for (auto& [offer, types] : offers_) destroyOffer(offer);
    if (current_) destroyOffer(current_);
    if (source_) destroySource(source_);
    if (device_)
        wl_proxy_marshal_flags(device_, DataControl::destroyDevice, nullptr, wl_proxy_get_version(device_),
                               WL_MARSHAL_FLAG_DESTROY);
    if (manager_)
        wl_proxy_marshal_flags(manager_, DataControl::destroyManager, nullptr, wl_proxy_get_version(manager_),
                               WL_MARSHAL_FLAG_DESTROY);
    // The seat was bound at version 1, which has no release request, so only the local proxy is
    // freed.
    if (seat_) wl_proxy_destroy(seat_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

// Called for each global the compositor lists; the first seat and the first manager are kept. The
// manager's version is capped at what the tables describe: a compositor offering 1 gives 1, one
// offering 3 gives 2.
void WaylandClipboard::global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (!seat_ && std::strcmp(interface, wl_seat_interface.name) == 0) {
        seat_ = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (!manager_ && std::strcmp(interface, dataControlManagerInterface.name) == 0) {
        managerVersion_ = std::min<uint32_t>(version, 2);
        manager_ = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &dataControlManagerInterface, managerVersion_));
    }
}

// Tries to connect once in the object's life. Later calls only tell whether there is a device, so
// a failed try is not repeated, and the answer turns false once deviceGone() has run.
bool WaylandClipboard::connectOnce() {
    if (tried_) return device_ != nullptr;
    tried_ = true;
    display_ = wl_display_connect(nullptr);
    if (!display_) {
        slog(QStringLiteral("clipboard: no Wayland display to reach"));
        return false;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    // The globals arrive during this roundtrip, so seat_ and manager_ can be judged only after it.
    wl_display_roundtrip(display_);
    // Setting and reading the primary selection came with version 2 of the protocol, so version 1
    // is enough only for the clipboard.
    if (!seat_ || !manager_ || (which_ == Which::Primary && managerVersion_ < 2)) {
        slog(QStringLiteral("clipboard: the compositor offers no data-control protocol, so the clipboard can't be "
                            "borrowed for pastes"));
        return false;
    }
    device_ = wl_proxy_marshal_flags(manager_, DataControl::getDataDevice, &dataControlDeviceInterface,
                                     wl_proxy_get_version(manager_), 0, nullptr, seat_);
    // The listener must be in place before events are next dispatched, or the first offers would
    // be lost.
    wl_proxy_add_listener(device_, reinterpret_cast<void (**)(void)>(const_cast<DataControl::DeviceListener*>(&deviceListener)),
                          this);
    // The first answers say what the selection holds now.
    wl_display_roundtrip(display_);
    // Changes made by other programs while the event loop is idle.
    notifier_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { pump(0); });
    return true;
}

bool WaylandClipboard::available() { return connectOnce(); }

// Dispatches what has arrived, waiting up to `timeoutMs` for more; 0 does not wait. libwayland
// refuses to prepare a read while events are queued, so those are dispatched first. Once prepared,
// the read must be ended by either reading or cancelling, which the two branches below do.
void WaylandClipboard::pump(int timeoutMs) {
    if (!display_) return;
    // A connection the compositor closed or broke stays broken: nothing more is read from it, and its
    // socket, readable for ever, is no longer watched.
    const auto lost = [this] {
        if (notifier_ && notifier_->isEnabled()) {
            notifier_->setEnabled(false);
            slog(QStringLiteral("clipboard: the compositor's connection was lost"));
        }
    };
    if (wl_display_get_error(display_)) return lost();
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) return lost();
    // Requests still in the buffer must go out before the wait, or the compositor could not answer
    // them.
    wl_display_flush(display_);
    pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) > 0 && (fd.revents & POLLIN))
        wl_display_read_events(display_);
    else
        wl_display_cancel_read(display_);
    wl_display_dispatch_pending(display_);
}

void WaylandClipboard::roundtrip() {
    if (display_) wl_display_roundtrip(display_);
}

// An offer is announced before it is known which selection it belongs to. Its types follow as
// events of their own, so it needs its listener now, and they gather in offers_ until selected()
// takes them.
void WaylandClipboard::announced(wl_proxy* offer) {
    offers_[offer] = {};
    wl_proxy_add_listener(offer, reinterpret_cast<void (**)(void)>(const_cast<DataControl::OfferListener*>(&offerListener)),
                          this);
}

void WaylandClipboard::offered(wl_proxy* offer, const char* type) {
    const auto it = offers_.find(offer);
    if (it != offers_.end()) it->second.append(QString::fromUtf8(type));
}

// Makes the offer the current one and frees the one before it. A null offer means the selection is
// empty, which leaves no types but still counts as a change.
void WaylandClipboard::selected(wl_proxy* offer, bool primary) {
    // True when both sides agree: a primary event for a primary object, or a clipboard event for
    // the other kind.
    const bool mine = primary == (which_ == Which::Primary);
    QStringList types;
    if (offer) {
        const auto it = offers_.find(offer);
        if (it != offers_.end()) {
            types = it->second;
            offers_.erase(it);
        }
    }
    if (!mine) {
        // The other selection's offer: not ours to read.
        if (offer) destroyOffer(offer);
        return;
    }
    if (current_) destroyOffer(current_);
    current_ = offer;
    currentTypes_ = types;
    ++changes_;
}

// tried_ stays set, so connectOnce() reports false from here on and no new device is made.
void WaylandClipboard::deviceGone() {
    if (device_) wl_proxy_destroy(device_);
    device_ = nullptr;
    slog(QStringLiteral("clipboard: the compositor ended the clipboard's data-control device"));
}

// Another program is pasting and wants `type` written to `fd`. A source that own() has since
// replaced may still be asked; closing the descriptor then lets the reader see the end instead of
// waiting. A type that was not offered gets no bytes, just the close.
void WaylandClipboard::asked(wl_proxy* source, const char* type, int fd) {
    if (source != source_) {
        ::close(fd);
        return;
    }
    const QString wanted = QString::fromUtf8(type);
    QByteArray data;
    for (const auto& [format, bytes] : owned_.formats)
        if (format == wanted) data = bytes;
    // Set on the request itself, before a byte is written, and only for content that came from
    // setText().
    if (ownedText_ && taken_) taken_->store(true);
    serve(fd, data);
}

// When own() replaces a source, source_ already points to the new one by the time the old one's
// event comes, so the new data is kept. The data is dropped only when the current source is
// cancelled, as when another program takes the selection. The proxy is freed in both cases.
void WaylandClipboard::cancelled(wl_proxy* source) {
    if (source == source_) {
        source_ = nullptr;
        owned_ = {};
        ownedText_ = false;
    }
    destroySource(source);
}

// A null source empties the selection. Nothing is flushed here; the callers' roundtrip sends it.
void WaylandClipboard::setSelection(wl_proxy* source) {
    const uint32_t opcode = which_ == Which::Primary ? DataControl::setPrimarySelection : DataControl::setSelection;
    wl_proxy_marshal_flags(device_, opcode, nullptr, wl_proxy_get_version(device_), 0, source);
}

void WaylandClipboard::own(const ClipboardItem& item, bool text) {
    if (!connectOnce()) return;
    wl_proxy* source = wl_proxy_marshal_flags(manager_, DataControl::createDataSource, &dataControlSourceInterface,
                                              wl_proxy_get_version(manager_), 0, nullptr);
    wl_proxy_add_listener(source, reinterpret_cast<void (**)(void)>(const_cast<DataControl::SourceListener*>(&sourceListener)),
                          this);
    // All types must be offered before the source becomes the selection: the protocol treats a
    // later offer as an error.
    for (const auto& [format, bytes] : item.formats) {
        const QByteArray name = format.toUtf8();
        wl_proxy_marshal_flags(source, DataControl::offer, nullptr, wl_proxy_get_version(source), 0, name.constData());
    }
    // The source it replaces is cancelled by the compositor (and destroyed then).
    source_ = source;
    owned_ = item;
    ownedText_ = text;
    // A new flag for each write, so a paste of earlier content does not count for this one.
    taken_ = std::make_shared<std::atomic<bool>>(false);
    setSelection(source);
    // Its own selection event is in before the caller reads the change count.
    roundtrip();
}

// What this program's own windows put on the clipboard through Qt: read from Qt, since reading it through
// the compositor would wait on the event loop that is busy reading.
const QMimeData* WaylandClipboard::qtOwned() const {
    // Qt has a clipboard only under a QGuiApplication; without one there is nothing of Qt's to
    // read.
    QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard) return nullptr;
    const QClipboard::Mode mode = which_ == Which::Primary ? QClipboard::Selection : QClipboard::Clipboard;
    const bool owns = which_ == Which::Primary ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    return owns ? clipboard->mimeData(mode) : nullptr;
}

// Gives the whole selection as at most one item. Data this object owns is returned from memory,
// since asking for it through a pipe would need asked() to run while receive() blocks. A type that
// can't be read goes into `dropped` and does not fail the rest.
ClipboardItems WaylandClipboard::copy() {
    if (!connectOnce()) return {};
    pump(0);
    if (source_) return owned_.formats.isEmpty() ? ClipboardItems() : ClipboardItems{owned_};
    if (const QMimeData* data = qtOwned()) {
        ClipboardItem item;
        for (const QString& format : data->formats()) {
            const QByteArray bytes = data->data(format);
            if (!bytes.isEmpty()) item.formats.append({format, bytes});
        }
        return item.formats.isEmpty() ? ClipboardItems() : ClipboardItems{item};
    }
    if (!current_ || currentTypes_.isEmpty()) return {};
    // One deadline covers all types, so a slow one leaves less time for those after it.
    const double deadline = Clock::shared().monotonic() + copySeconds;
    ClipboardItem item;
    QStringList left;
    // The text first: it is what the user most likely copied, and the bound may run out on the rest.
    QStringList order = currentTypes_;
    // Both groups keep the owner's order: image/png, text/plain, text/html, UTF8_STRING becomes
    // text/plain, UTF8_STRING, image/png, text/html.
    std::stable_partition(order.begin(), order.end(), [](const QString& type) { return textTypes.contains(type); });
    for (const QString& type : order) {
        QString why;
        const std::optional<QByteArray> data = receive(type, deadline, &why);
        if (!data) {
            item.dropped.append(type);
            left.append(type + QStringLiteral(" (") + why + QLatin1Char(')'));
            continue;
        }
        item.formats.append({type, *data});
    }
    if (!left.isEmpty()) slog(QStringLiteral("clipboard: copy left out ") + left.join(QStringLiteral(", ")));
    // An item with nothing but dropped types is still returned, which tells a selection that could
    // not be read from an empty one.
    if (item.formats.isEmpty() && item.dropped.isEmpty()) return {};
    return {item};
}

// Has the owner of current_ write one type into a pipe and reads until end of file. Needs a
// current offer. It blocks its caller but dispatches no events, so current_ is not replaced during
// the wait. No bytes before the end is a valid, empty result; none is returned only with a reason
// in `why`.
std::optional<QByteArray> WaylandClipboard::receive(const QString& type, double deadline, QString* why) {
    int ends[2];
    // Only our end waits without blocking: the owner writes to its end as to any file.
    if (::pipe2(ends, O_CLOEXEC) != 0 || ::fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0) {
        *why = QStringLiteral("no pipe");
        return std::nullopt;
    }
    const QByteArray name = type.toUtf8();
    wl_proxy_marshal_flags(current_, DataControl::receive, nullptr, wl_proxy_get_version(current_), 0, name.constData(),
                           ends[1]);
    // The request must leave before the wait starts. Our copy of the write end is then closed,
    // because end of file comes only when no writer is left.
    wl_display_flush(display_);
    ::close(ends[1]);
    QByteArray data;
    std::optional<QByteArray> result;
    for (;;) {
        const double left = deadline - Clock::shared().monotonic();
        if (left <= 0) {
            *why = QStringLiteral("no answer in time");
            break;
        }
        pollfd fd{ends[0], POLLIN, 0};
        // The added millisecond keeps a small rest from becoming a poll that doesn't wait: 0.0004
        // s left gives 0 + 1 = 1 ms. A timeout or an interrupted poll goes back to the deadline
        // check.
        if (::poll(&fd, 1, int(left * 1000) + 1) <= 0) continue;
        char buffer[65536];
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n == 0) {
            result = data;
            break;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            *why = QStringLiteral("read failed");
            break;
        }
        data.append(buffer, n);
        // Checked after each block, so exactly `formatBytes` still passes, and the buffer can run
        // over by at most one block before the type is given up.
        if (data.size() > formatBytes) {
            *why = QStringLiteral("too large");
            break;
        }
    }
    ::close(ends[0]);
    return result;
}

// Empties the selection whoever owns it. The own data is dropped by hand because a source
// destroyed here gets no cancelled event to do it.
void WaylandClipboard::clear() {
    if (!connectOnce()) return;
    if (source_) {
        destroySource(source_);
        source_ = nullptr;
        owned_ = {};
        ownedText_ = false;
    }
    setSelection(nullptr);
    roundtrip();
}

// Offers the same UTF-8 bytes under every text type, so a reader may ask for any of them, and
// marks them as text for textTaken().
void WaylandClipboard::setText(const QString& text) {
    ClipboardItem item;
    const QByteArray bytes = text.toUtf8();
    for (const QString& type : textTypes) item.formats.append({type, bytes});
    own(item, true);
}

void WaylandClipboard::write(const ClipboardItems& items) {
    // The clipboard of a Wayland session holds one item; further items (never made here) are dropped.
    if (items.isEmpty() || items.first().formats.isEmpty()) return;
    // Not marked as text, so textTaken() stays false for what is written back this way.
    own(items.first(), false);
}

// Finds the text in the same order of places as copy(). From another program it takes the first
// type in textTypes order that can be read; each try has its own copySeconds, so an owner that
// doesn't answer costs that time for each text type it offers.
std::optional<QString> WaylandClipboard::text() {
    if (!connectOnce()) return std::nullopt;
    pump(0);
    if (source_) {
        for (const auto& [format, bytes] : owned_.formats)
            if (textTypes.contains(format)) return QString::fromUtf8(bytes);
        return std::nullopt;
    }
    if (const QMimeData* data = qtOwned()) return data->hasText() ? std::optional<QString>(data->text()) : std::nullopt;
    if (!current_) return std::nullopt;
    for (const QString& type : textTypes) {
        if (!currentTypes_.contains(type)) continue;
        QString why;
        const std::optional<QByteArray> data = receive(type, Clock::shared().monotonic() + copySeconds, &why);
        if (data) return QString::fromUtf8(*data);
    }
    return std::nullopt;
}

// Events already waiting are taken in first, so a change made elsewhere is counted even when the
// event loop has not run. Without a connection the last count is repeated.
qint64 WaylandClipboard::changeCount() {
    if (connectOnce()) pump(0);
    return changes_;
}

// The pump lets a waiting paste request reach asked() before the flag is read. Once another
// program takes the selection, the answer is false even if the text had been pasted.
bool WaylandClipboard::textTaken() {
    if (connectOnce()) pump(0);
    return ownedText_ && taken_ && taken_->load();
}
