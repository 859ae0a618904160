#pragma once
// The desktop clipboard (or the primary selection), for borrowing: a copy of everything its owner offers (every format,
// not only text), writing text or a copy back, and a change count that moves whenever any program (this one included)
// takes the clipboard, so a borrower can tell whether someone else wrote since. Main thread only (it needs the event
// loop of the GUI application).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// One item of the clipboard: each format (a MIME type) with its data, in the owner's order, and the
// formats its owner offered that a copy could not keep (too large, or no answer in time).
struct ClipboardItem {
    QList<QPair<QString, QByteArray>> formats;
    QStringList dropped;
};
using ClipboardItems = QList<ClipboardItem>;

// The formats a copy could not keep, over all its items; empty when the copy is whole.
inline QStringList droppedFormats(const ClipboardItems& items) {
    QStringList all;
    for (const ClipboardItem& item : items) all += item.dropped;
    return all;
}
// Whether putting the copy back gives the user what they had: nothing was left out, or only other
// encodings of a picture it still holds (an owner offers one picture as PNG, JPEG, BMP and more).
inline bool keepsAll(const ClipboardItems& items) {
    for (const ClipboardItem& item : items) {
        bool picture = false;
        for (const auto& format : item.formats) picture = picture || format.first.startsWith(QLatin1String("image/"));
        for (const QString& dropped : item.dropped)
            if (!picture || !dropped.startsWith(QLatin1String("image/"))) return false;
    }
    return true;
}
// Whether a copy holds anything to put back.
inline bool holdsData(const ClipboardItems& items) {
    for (const ClipboardItem& item : items)
        if (!item.formats.isEmpty()) return true;
    return false;
}

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // A copy of every item and every readable format; empty when the clipboard holds nothing. The time
    // and size it may take are bounded: the text comes first, and what was left out is named.
    virtual ClipboardItems copy() = 0;
    // Empties the clipboard.
    virtual void clear() = 0;
    // Puts `text` on the clipboard as plain text.
    virtual void setText(const QString& text) = 0;
    // Puts a copy made by copy() back (an item with no formats puts nothing back).
    virtual void write(const ClipboardItems& items) = 0;
    // The plain text on the clipboard, or none.
    virtual std::optional<QString> text() = 0;
    // Moves on every change of owner or content, by any program.
    virtual qint64 changeCount() = 0;
    // Whether another program has asked for the text of the last setText() (it took the paste). False
    // when the clipboard cannot tell.
    virtual bool textTaken() = 0;
    // Whether textTaken() means anything on this clipboard.
    virtual bool seesTakes() const = 0;

    // The clipboard in use (the X11 one unless a test installed another).
    static Clipboard& shared();
    // Installs `clipboard` (not owned); nullptr goes back to the X11 clipboard.
    static void setShared(Clipboard* clipboard);
    // The primary selection, the same service on X11's other selection: what a terminal's Shift+Insert
    // and a middle click paste, and what a highlight in a terminal holds.
    static Clipboard& selection();
    // Installs `selection` (not owned); nullptr goes back to the X11 primary selection.
    static void setSelection(Clipboard* selection);
};
