#pragma once
// The CLIPBOARD selection (or PRIMARY) through QClipboard, with the change count from XFixes selection-owner events
// (every new owner, this program included, moves it) and, for our own text, whether another program
// has asked for it since: on X11 a paste is the target's request for the owner's data.
#include <QObject>
#include <functional>

#include "platform/Clipboard.h"

struct _XDisplay;
union _XEvent;
class QClipboard;
class QMimeData;

class X11Clipboard final : public QObject, public Clipboard {
    Q_OBJECT
public:
    enum class Which { Clipboard, Primary };
    explicit X11Clipboard(Which which = Which::Clipboard);
    ~X11Clipboard() override;

    ClipboardItems copy() override;
    void clear() override;
    void setText(const QString& text) override;
    void write(const ClipboardItems& items) override;
    std::optional<QString> text() override;
    qint64 changeCount() override;
    bool textTaken() override;
    bool seesTakes() const override { return true; }

private:
    bool watching();
    // Counts an event of our own connection that tells of a new owner.
    void see(_XEvent& event);
    bool ownedHere();
    bool hasOwner();
    // Gives Qt a moment to handle the X events it has not seen yet.
    void catchUp();
    // Runs `change` (a claim on the selection) until the X server has taken it.
    bool claim(const std::function<void(QClipboard*)>& change);
    // The clipboard's current data, asked again when a present owner answers with nothing.
    const QMimeData* current();

    const char* atomName() const;
    int mode() const;  // QClipboard::Mode

    Which which_;
    _XDisplay* display_ = nullptr;
    bool tried_ = false;
    int fixesEvent_ = 0;
    qint64 changes_ = 0;          // counted from XFixes events
    unsigned long qtWindow_ = 0;  // the window Qt owns the selection with, once a claim has shown it
    qint64 signals_ = 0;          // counted from QClipboard's own signal, when XFixes is missing
    std::shared_ptr<bool> taken_;
};
