#include "platform/x11/X11Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "core/Log.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11ErrorTrap.h"

// X11 last: its macros break Qt headers included after it.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

Clipboard* installedClipboard = nullptr;

QClipboard* board() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }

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

X11Clipboard::X11Clipboard() : taken_(std::make_shared<bool>(false)) {
    if (QClipboard* clipboard = board())
        connect(clipboard, &QClipboard::dataChanged, this, [this] { ++signals_; });
}

X11Clipboard::~X11Clipboard() {
    if (display_) XCloseDisplay(display_);
}

bool X11Clipboard::watching() {
    if (!tried_) {
        tried_ = true;
        X11ErrorTrap::install();
        display_ = X11Display::open();
        int error = 0;
        if (display_ && XFixesQueryExtension(display_, &fixesEvent_, &error)) {
            XFixesSelectSelectionInput(display_, DefaultRootWindow(display_), XInternAtom(display_, "CLIPBOARD", False),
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
        if (event.type == fixesEvent_ + XFixesSelectionNotify) ++changes_;
    }
    return changes_;
}

ClipboardItems X11Clipboard::copy() {
    QClipboard* clipboard = board();
    if (!clipboard) return {};
    changeCount();  // start watching before anything changes
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    if (!data) return {};
    ClipboardItem item;
    for (const QString& format : data->formats()) {
        const QByteArray bytes = data->data(format);
        if (bytes.isEmpty()) continue;  // unreadable
        item.formats.append({format, bytes});
    }
    if (item.formats.isEmpty()) return {};
    return {item};
}

void X11Clipboard::clear() {
    QClipboard* clipboard = board();
    if (!clipboard) return;
    // Qt gives up only a selection it owns: take it (with nothing in it), then give it up.
    clipboard->setMimeData(new QMimeData, QClipboard::Clipboard);
    clipboard->clear(QClipboard::Clipboard);
}

void X11Clipboard::setText(const QString& text) {
    QClipboard* clipboard = board();
    if (!clipboard) return;
    changeCount();
    taken_ = std::make_shared<bool>(false);
    clipboard->setMimeData(new WatchedText(text, taken_), QClipboard::Clipboard);
}

void X11Clipboard::write(const ClipboardItems& items) {
    QClipboard* clipboard = board();
    if (!clipboard || items.isEmpty()) return;
    // The X11 clipboard holds one item; further items (never made here) are dropped.
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : items.front().formats) data->setData(format, bytes);
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

std::optional<QString> X11Clipboard::text() {
    QClipboard* clipboard = board();
    if (!clipboard) return std::nullopt;
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText()) return std::nullopt;
    return data->text();
}

bool X11Clipboard::textTaken() { return *taken_; }
