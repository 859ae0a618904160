#include "linux/x11/X11Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include "core/Log.h"
#include "linux/x11/X11Display.h"
#include "linux/x11/X11SelectionRead.h"

// X11 last: its macros break Qt headers included after it.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

Clipboard* installedClipboard = nullptr;
Clipboard* installedSelection = nullptr;

// How often, and how far apart, a refused claim or read is tried again.
constexpr int kAttempts = 10;
constexpr unsigned long kCatchUpMs = 20;

// The GUI application's clipboard, brought up to date first: Qt stamps its requests and its claims on
// the selection with the time of the last X event it handled, and both are refused when that is older
// than the current owner's claim (a target that has just copied, say).
QClipboard* board() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    QGuiApplication::sync();
    return QGuiApplication::clipboard();
}

// Plain text that notes when another program fetches it.
class WatchedText final : public QMimeData {
public:
    WatchedText(const QString& text, std::shared_ptr<bool> taken) : taken_(std::move(taken)) { setText(text); }

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override {
        *taken_ = true;
        return QMimeData::retrieveData(type, preferred);
    }

private:
    std::shared_ptr<bool> taken_;
};

}  // namespace

Clipboard& Clipboard::shared() {
    if (installedClipboard) return *installedClipboard;
    static X11Clipboard* clipboard = new X11Clipboard;  // never destroyed: the X server may be gone at exit
    return *clipboard;
}

void Clipboard::setShared(Clipboard* clipboard) { installedClipboard = clipboard; }

Clipboard& Clipboard::selection() {
    if (installedSelection) return *installedSelection;
    static X11Clipboard* selection = new X11Clipboard(X11Clipboard::Which::Primary);
    return *selection;
}

void Clipboard::setSelection(Clipboard* selection) { installedSelection = selection; }

X11Clipboard::X11Clipboard(Which which) : which_(which), taken_(std::make_shared<bool>(false)) {
    QClipboard* clipboard = board();
    if (!clipboard) return;
    if (which_ == Which::Primary)
        connect(clipboard, &QClipboard::selectionChanged, this, [this] { ++signals_; });
    else
        connect(clipboard, &QClipboard::dataChanged, this, [this] { ++signals_; });
}

const char* X11Clipboard::atomName() const { return which_ == Which::Primary ? "PRIMARY" : "CLIPBOARD"; }

int X11Clipboard::mode() const { return which_ == Which::Primary ? QClipboard::Selection : QClipboard::Clipboard; }

X11Clipboard::~X11Clipboard() {
    if (display_) XCloseDisplay(display_);
}

bool X11Clipboard::watching() {
    if (!tried_) {
        tried_ = true;
        display_ = X11Display::open();
        int error = 0;
        if (display_ && XFixesQueryExtension(display_, &fixesEvent_, &error)) {
            XFixesSelectSelectionInput(display_, DefaultRootWindow(display_), XInternAtom(display_, atomName(), False),
                                       XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                           XFixesSelectionClientCloseNotifyMask);
            XSync(display_, False);
        } else {
            if (display_) XCloseDisplay(display_);
            display_ = nullptr;
            slog(QStringLiteral("clipboard: no XFixes, changes are seen through Qt only"));
        }
    }
    return display_ != nullptr;
}

qint64 X11Clipboard::changeCount() {
    if (!watching()) return signals_;
    // A round trip first: every owner change the server made before now is then in our queue.
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        see(event);
    }
    return changes_;
}

void X11Clipboard::see(XEvent& event) {
    if (event.type == fixesEvent_ + XFixesSelectionNotify) ++changes_;
}

bool X11Clipboard::ownedHere() {
    QClipboard* clipboard = board();
    if (!clipboard) return false;
    const bool qtOwns = which_ == Which::Primary ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    // Qt learns that another program took the selection only when its event loop runs; the server knows
    // at once. Until a claim of ours has shown which window Qt claims with, Qt's word stands.
    if (!qtOwns || !watching() || !qtWindow_) return qtOwns;
    return XGetSelectionOwner(display_, XInternAtom(display_, atomName(), False)) == qtWindow_;
}

bool X11Clipboard::hasOwner() {
    if (!watching()) return true;
    return XGetSelectionOwner(display_, XInternAtom(display_, atomName(), False)) != None;
}

void X11Clipboard::catchUp() {
    QThread::msleep(kCatchUpMs);
    board();
}

bool X11Clipboard::claim(const std::function<void(QClipboard*)>& change) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QClipboard* clipboard = board();
        if (!clipboard) return false;
        const qint64 before = changeCount();
        change(clipboard);
        // The server refuses a claim stamped before the current owner's; Qt then only warns. The change
        // count tells: it moves only when the claim took.
        if (!watching()) return true;
        if (changeCount() != before) {
            qtWindow_ = XGetSelectionOwner(display_, XInternAtom(display_, atomName(), False));
            return true;
        }
        catchUp();
    }
    slog(QStringLiteral("clipboard: the clipboard could not be taken"));
    return false;
}

const QMimeData* X11Clipboard::current() {
    for (int attempt = 0;; ++attempt) {
        QClipboard* clipboard = board();
        if (!clipboard) return nullptr;
        const QMimeData* data = clipboard->mimeData(QClipboard::Mode(mode()));
        // An owner that answers with nothing may have refused a request stamped before its claim.
        if ((data && !data->formats().isEmpty()) || !hasOwner() || attempt + 1 >= kAttempts) return data;
        catchUp();
    }
}

ClipboardItems X11Clipboard::copy() {
    changeCount();  // start watching before anything changes
    if (!board()) return {};
    ClipboardItem item;
    if (ownedHere() || !watching()) {
        // Our own data is at hand, whatever its size (and without a connection of our own Qt reads it).
        const QMimeData* data = current();
        if (!data) return {};
        for (const QString& format : data->formats()) {
            const QByteArray bytes = data->data(format);
            if (bytes.isEmpty()) continue;  // unreadable
            item.formats.append({format, bytes});
        }
    } else {
        // Another program's: read with bounds, so that a huge or slow owner cannot hold up the paste.
        SelectionCopy copy =
            readSelection(display_, atomName(), SelectionLimits(), false, [this](XEvent& event) { see(event); });
        item = std::move(copy.item);
        QStringList left;
        for (const DroppedFormat& dropped : copy.dropped) {
            item.dropped.append(dropped.format);
            left.append(dropped.format + QStringLiteral(" (") + dropped.why + QLatin1Char(')'));
        }
        if (!left.isEmpty()) slog(QStringLiteral("clipboard: not kept: ") + left.join(QStringLiteral(", ")));
    }
    if (item.formats.isEmpty() && item.dropped.isEmpty()) return {};
    return {item};
}

void X11Clipboard::clear() {
    // Qt gives up only a selection it owns: take it (with nothing in it), then give it up.
    const auto mode = QClipboard::Mode(this->mode());
    if (claim([mode](QClipboard* clipboard) { clipboard->setMimeData(new QMimeData, mode); }))
        claim([mode](QClipboard* clipboard) { clipboard->clear(mode); });
}

void X11Clipboard::setText(const QString& text) {
    changeCount();
    taken_ = std::make_shared<bool>(false);
    claim([this, text](QClipboard* clipboard) {
        clipboard->setMimeData(new WatchedText(text, taken_), QClipboard::Mode(mode()));
    });
}

void X11Clipboard::write(const ClipboardItems& items) {
    if (items.isEmpty() || items.front().formats.isEmpty()) return;
    // The X11 clipboard holds one item; further items (never made here) are dropped.
    claim([this, &items](QClipboard* clipboard) {
        auto* data = new QMimeData;
        for (const auto& [format, bytes] : items.front().formats) data->setData(format, bytes);
        clipboard->setMimeData(data, QClipboard::Mode(mode()));
    });
}

std::optional<QString> X11Clipboard::text() {
    if (!board()) return std::nullopt;
    if (ownedHere() || !watching()) {
        const QMimeData* data = current();
        if (!data || !data->hasText()) return std::nullopt;
        return data->text();
    }
    const SelectionCopy copy =
        readSelection(display_, atomName(), SelectionLimits(), true, [this](XEvent& event) { see(event); });
    for (const auto& [format, bytes] : copy.item.formats)
        if (format == QLatin1String("text/plain")) return QString::fromUtf8(bytes);
    return std::nullopt;
}

bool X11Clipboard::textTaken() { return *taken_; }
