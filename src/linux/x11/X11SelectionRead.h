#pragma once
// Reading what another program offers on an X selection without waiting on it for long: each format is
// asked for over a connection of our own, with a time limit and a byte limit, so that a huge or slow
// owner costs a short, bounded pause and never stalls the paste. The text is asked for first.
#include <QString>
#include <functional>

#include "platform/Clipboard.h"

struct _XDisplay;
union _XEvent;

struct SelectionLimits {
    double formatSeconds = 0.5;             // for one format's answer, all of it
    double totalSeconds = 1.0;              // for the whole copy; formats left when it is over are dropped
    qint64 formatBytes = 16 * 1024 * 1024;  // a larger format is dropped
};

// One format that was offered and not kept, and why ("over 16 MB", "no answer in time", "refused").
struct DroppedFormat {
    QString format;
    QString why;
};

struct SelectionCopy {
    ClipboardItem item;  // empty formats when nothing was offered or kept
    QList<DroppedFormat> dropped;
};

// Copies the formats the owner of `selection` ("CLIPBOARD", "PRIMARY") offers: the text as
// "text/plain" (UTF-8), every other format under its own name (a MIME type or not, such as a password
// manager's "x-kde-passwordManagerHint"); X's own conversions (TARGETS, TIMESTAMP, DELETE, pixmaps and
// the like) are not data and are neither asked for nor kept. With `textOnly` only the text is
// read. Events of `display` that are not the copy's own go to `other`, in order.
SelectionCopy readSelection(_XDisplay* display, const char* selection, const SelectionLimits& limits, bool textOnly,
                            const std::function<void(_XEvent&)>& other);
