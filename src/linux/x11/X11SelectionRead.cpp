#include "linux/x11/X11SelectionRead.h"

#include <poll.h>

#include <QByteArray>
#include <QStringList>
#include <chrono>
#include <climits>
#include <cstring>
#include <vector>

// X11 last: its macros break Qt headers included after it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Moment = std::chrono::steady_clock::time_point;

Moment after(double seconds) {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

enum class Got { Data, TooLarge, TooSlow, Refused };

// The text targets, best first: each gives the same text, so only one is read.
const char* const kTextTargets[] = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING"};

bool isTextTarget(const QByteArray& name) {
    for (const char* text : kTextTargets)
        if (name == text) return true;
    return name == "TEXT" || name == "COMPOUND_TEXT";
}

// Targets that are X's own conversions rather than the owner's data: lists and times, handles of
// server resources, facts about the owner, and requests that make the owner act (DELETE empties its
// selection). None is read; every other target, with or without a "/" in its name, is data.
bool isConversion(const QByteArray& name) {
    static const char* const kConversions[] = {
        "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY",
        "LENGTH", "LIST_LENGTH", "PIXMAP", "BITMAP", "DRAWABLE", "COLORMAP", "FOREGROUND", "BACKGROUND",
        "CLIENT_WINDOW", "HOST_NAME", "USER", "PROCESS", "TASK", "CLASS", "NAME", "OWNER_OS", "MODULE",
        "PROCEDURE", "CHARACTER_POSITION", "LINE_NUMBER", "COLUMN_NUMBER", "SPAN", "ATOM_PAIR", "INCR"};
    for (const char* conversion : kConversions)
        if (name == conversion) return true;
    // Motif's clipboard protocol and transfer replies.
    return name.isEmpty() || name.startsWith("_MOTIF_") || name.startsWith("XmTRANSFER_");
}

class Reader {
public:
    Reader(Display* display, const char* selection, const std::function<void(XEvent&)>& other)
        : display_(display), other_(other) {
        selection_ = XInternAtom(display_, selection, False);
        incr_ = XInternAtom(display_, "INCR", False);
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                CopyFromParent, CWEventMask, &attributes);
    }
    ~Reader() {
        XDestroyWindow(display_, window_);
        XFlush(display_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Asks the owner for `target`, and reads its answer into `bytes` (items of 16 or 32 bits as such).
    Got read(Atom target, Moment until, qint64 maxBytes, QByteArray* bytes, Atom* type = nullptr) {
        // A property of its own for every request: a late answer to an earlier one cannot pass for this one.
        const Atom property =
            XInternAtom(display_, QByteArray("PARLUNE_SELECTION_" + QByteArray::number(++requests_)), False);
        XConvertSelection(display_, selection_, target, property, window_, CurrentTime);
        XFlush(display_);
        XEvent event;
        const bool answered = waitFor(
            [&](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.requestor == window_ &&
                       e.xselection.selection == selection_ && e.xselection.target == target;
            },
            until, &event);
        if (!answered) return Got::TooSlow;
        if (event.xselection.property == None) return Got::Refused;
        // The size first, so that a large answer is never read.
        Property head;
        if (!get(property, 0, false, &head)) return Got::Refused;
        if (type) *type = head.type;
        if (head.type == incr_) return readIncrementally(property, until, maxBytes, bytes);
        if (qint64(head.left) > maxBytes) {
            XDeleteProperty(display_, window_, property);
            return Got::TooLarge;
        }
        return take(property, bytes) ? Got::Data : Got::Refused;
    }

private:
    // One read of a property of our window: up to `length` 32-bit units from its start.
    struct Property {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        Property() = default;
        Property(const Property&) = delete;
        Property& operator=(const Property&) = delete;
        ~Property() {
            if (data) XFree(data);
        }
    };
    bool get(Atom property, long length, bool remove, Property* out) {
        return XGetWindowProperty(display_, window_, property, 0, length, remove ? True : False, AnyPropertyType,
                                  &out->type, &out->format, &out->items, &out->left, &out->data) == Success;
    }

    // Waits, reading events, until one satisfies `match`; false when `until` comes first.
    bool waitFor(const std::function<bool(const XEvent&)>& match, Moment until, XEvent* out) {
        for (;;) {
            while (XPending(display_) > 0) {
                XNextEvent(display_, out);
                if (out->xany.window == window_) {
                    if (match(*out)) return true;
                    continue;  // a late answer to an earlier request
                }
                if (other_) other_(*out);
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&fd, 1, int(std::min<long long>(left, 50)));
        }
    }

    // Reads the whole property and deletes it; false when it cannot be read.
    bool take(Atom property, QByteArray* bytes) {
        Property whole;
        if (!get(property, LONG_MAX / 4, true, &whole)) return false;
        if (!whole.data) return true;
        if (whole.format == 32) {
            // Xlib hands 32-bit items over as longs.
            const auto* longs = reinterpret_cast<const long*>(whole.data);
            for (unsigned long i = 0; i < whole.items; ++i) {
                const quint32 value = quint32(longs[i]);
                bytes->append(reinterpret_cast<const char*>(&value), sizeof value);
            }
        } else {
            bytes->append(reinterpret_cast<const char*>(whole.data), qsizetype(whole.items) * (whole.format / 8));
        }
        return true;
    }

    // The owner sends a large answer in pieces, each once we have deleted the one before; an empty piece
    // ends it. Its first property gives a lower bound of the size.
    Got readIncrementally(Atom property, Moment until, qint64 maxBytes, QByteArray* bytes) {
        Property head;
        if (!get(property, 1, false, &head)) return Got::Refused;
        const qint64 least = head.data && head.items == 1 && head.format == 32
                                 ? qint64(quint32(*reinterpret_cast<const long*>(head.data)))
                                 : 0;
        if (least > maxBytes) return Got::TooLarge;    // never started: the owner sends nothing
        XDeleteProperty(display_, window_, property);  // asks for the first piece
        XFlush(display_);
        for (;;) {
            XEvent event;
            const bool more = waitFor(
                [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.atom == property &&
                           e.xproperty.state == PropertyNewValue;
                },
                until, &event);
            if (!more) return Got::TooSlow;
            QByteArray piece;
            if (!take(property, &piece)) return Got::Refused;
            XFlush(display_);
            if (piece.isEmpty()) return Got::Data;
            if (bytes->size() + piece.size() > maxBytes) return Got::TooLarge;
            bytes->append(piece);
        }
    }

    Display* display_;
    const std::function<void(XEvent&)>& other_;
    Atom selection_ = None;
    Atom incr_ = None;
    Window window_ = 0;
    int requests_ = 0;
};

QString why(Got got, const SelectionLimits& limits) {
    switch (got) {
        case Got::TooLarge:
            return QStringLiteral("over %1 MB").arg(limits.formatBytes / (1024 * 1024));
        case Got::TooSlow:
            return QStringLiteral("no answer in time");
        case Got::Refused:
            return QStringLiteral("refused");
        case Got::Data:
            break;
    }
    return {};
}

// STRING is Latin-1; everything else read as text is UTF-8.
QByteArray asUtf8(const QByteArray& target, const QByteArray& bytes) {
    return target == "STRING" ? QString::fromLatin1(bytes).toUtf8() : bytes;
}

}  // namespace

SelectionCopy readSelection(Display* display, const char* selection, const SelectionLimits& limits, bool textOnly,
                            const std::function<void(XEvent&)>& other) {
    SelectionCopy copy;
    if (!display) return copy;
    const Moment end = after(limits.totalSeconds);
    Reader reader(display, selection, other);
    const auto formatUntil = [&] { return std::min(end, after(limits.formatSeconds)); };

    QByteArray targetBytes;
    if (reader.read(XInternAtom(display, "TARGETS", False), formatUntil(), limits.formatBytes, &targetBytes) !=
        Got::Data)
        return copy;
    const int count = int(targetBytes.size() / 4);
    if (count == 0) return copy;
    std::vector<Atom> targets(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        quint32 atom = 0;
        std::memcpy(&atom, targetBytes.constData() + i * 4, sizeof atom);
        targets[size_t(i)] = atom;
    }
    std::vector<char*> names(targets.size(), nullptr);
    if (!XGetAtomNames(display, targets.data(), count, names.data())) return copy;
    QList<QByteArray> offered;
    for (char* name : names) {
        offered.append(name ? QByteArray(name) : QByteArray());
        if (name) XFree(name);
    }

    // The text first, through the best of its names; then the other text formats; then the rest, a
    // picture's PNG before its other encodings.
    QByteArray textTarget;
    for (const char* text : kTextTargets)
        if (textTarget.isEmpty() && offered.contains(text)) textTarget = text;
    QList<QByteArray> order;
    if (!textTarget.isEmpty()) order.append(textTarget);
    if (!textOnly) {
        QList<QByteArray> rest;
        for (const QByteArray& name : offered) {
            if (isConversion(name) || isTextTarget(name) || order.contains(name) || rest.contains(name)) continue;
            if (name.startsWith("text/"))
                order.append(name);
            else if (name == "image/png")
                rest.prepend(name);
            else
                rest.append(name);
        }
        order.append(rest);
    }
    for (const QByteArray& name : order) {
        const QString format = name == textTarget ? QStringLiteral("text/plain") : QString::fromLatin1(name);
        if (std::chrono::steady_clock::now() >= end) {
            copy.dropped.append({format, why(Got::TooSlow, limits)});
            continue;
        }
        QByteArray bytes;
        const Got got =
            reader.read(XInternAtom(display, name.constData(), False), formatUntil(), limits.formatBytes, &bytes);
        if (got != Got::Data) {
            copy.dropped.append({format, why(got, limits)});
            continue;
        }
        if (bytes.isEmpty()) continue;  // offered, but nothing in it
        copy.item.formats.append({format, name == textTarget ? asUtf8(name, bytes) : bytes});
    }
    return copy;
}
