#pragma once
// The tag on the program's own synthetic keys that others must not take for the user's typing: the
// paste of typed text and the in-place word fixer's keystrokes carry it; the copy that reads a
// highlight, and the tool shortcuts, carry none. On X11 the tag travels in the key sender's record of
// what it sent (KeySender.h), which the key watcher consults for every event.
#include <QtGlobal>

namespace OwnEvent {
// The one value every place that sets or tests the tag uses.
constexpr quint64 tag = 0x5061726C756E65;

// Whether a key event carries the tag: it is one of ours (the watcher matched it to the sender's record)
// and was sent with this tag. The in-place fixer's watcher skips such key-downs rather than count them
// as outside input; everyone else's keys, and our untagged ones, count.
constexpr bool tagged(bool ours, quint64 eventTag) { return ours && eventTag == tag; }
}  // namespace OwnEvent
