#pragma once
// The clipboard (or the primary selection) of a Wayland session through the data-control protocol, on a
// connection of its own: Qt's clipboard there may only be set by the window that has the keyboard's
// focus, and a dictation pastes into another program's window. A copy keeps every format the owner
// offers under its own MIME type (a password manager's "x-kde-passwordManagerHint" too), within a time
// and size bound; writing offers them all again. The change count moves with every new selection the
// compositor announces, this program's own included, and a paste shows as the target's request for our
// data. Main thread only.
#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <map>
#include <memory>

#include "platform/Clipboard.h"

class QMimeData;

struct wl_display;
struct wl_registry;
struct wl_proxy;
class QSocketNotifier;

class WaylandClipboard final : public QObject, public Clipboard {
    Q_OBJECT
public:
    enum class Which { Clipboard, Primary };
    explicit WaylandClipboard(Which which = Which::Clipboard);
    ~WaylandClipboard() override;

    // Whether the compositor offers the protocol (connecting on first use).
    bool available();

    ClipboardItems copy() override;
    void clear() override;
    void setText(const QString& text) override;
    void write(const ClipboardItems& items) override;
    std::optional<QString> text() override;
    qint64 changeCount() override;
    bool textTaken() override;
    bool seesTakes() const override { return true; }

    // Bounds of a copy: the whole of it, and one format (a larger one is left out and named).
    double copySeconds = 1.0;
    qint64 formatBytes = 16 * 1024 * 1024;

    // For the protocol's callbacks.
    void announced(wl_proxy* offer);
    void offered(wl_proxy* offer, const char* type);
    void selected(wl_proxy* offer, bool primary);
    void deviceGone();
    void asked(wl_proxy* source, const char* type, int fd);
    void cancelled(wl_proxy* source);
    void global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);

private:
    bool connectOnce();
    // Reads and handles what the compositor sent, waiting up to `timeoutMs` for it.
    void pump(int timeoutMs);
    // Until the compositor has handled every request sent so far and its answers are in.
    void roundtrip();
    // Offers `item` as the selection; `text` marks it as a paste of ours (its takes are counted).
    void own(const ClipboardItem& item, bool text);
    const QMimeData* qtOwned() const;
    void setSelection(wl_proxy* source);
    // The data of `type` in the current offer; none when it failed or passed `deadline` (monotonic).
    std::optional<QByteArray> receive(const QString& type, double deadline, QString* why);

    Which which_;
    bool tried_ = false;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_proxy* seat_ = nullptr;
    wl_proxy* manager_ = nullptr;
    uint32_t managerVersion_ = 0;
    wl_proxy* device_ = nullptr;
    std::map<wl_proxy*, QStringList> offers_;  // announced, with their types
    wl_proxy* current_ = nullptr;              // the selection's offer, none when empty or ours
    QStringList currentTypes_;
    wl_proxy* source_ = nullptr;  // ours, while we own the selection
    ClipboardItem owned_;
    bool ownedText_ = false;
    std::shared_ptr<std::atomic<bool>> taken_;
    qint64 changes_ = 0;
    QSocketNotifier* notifier_ = nullptr;
};
