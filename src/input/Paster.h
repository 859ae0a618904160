#pragma once
// Typing into, replacing in and reading from whatever application is in front. Typing is by paste: the
// text goes on the clipboard, the paste shortcut goes to the application in front, and what the
// clipboard held before is put back once the paste has landed (never over a newer writer, and only
// when the copy of it kept everything; else the pasted text stays and AppNotices tells of it). Main
// thread only; the waits run on the event loop through the shared clock.
#include <QString>
#include <functional>
#include <optional>

#include "platform/Accessibility.h"
#include "platform/Apps.h"

namespace Paster {

// Types `text` into the application in front by paste and schedules the clipboard's restore. A
// terminal gets it without control characters (line breaks, tabs, escapes), which could run a command.
void paste(const QString& text);

// Replaces the highlight the caller saw (`expect`) with `replacement` in `app`: through accessibility
// when the application confirms it, else by paste. `done` gets true when the new text went in, false
// when nothing was done (the highlight moved, nothing is focused) or when nothing took the fallback
// paste. `done` may run before this returns.
void replaceSelection(const QString& expect, const QString& replacement, const RunningApp& app,
                      std::function<void(bool)> done);

// The focused element of `app`, or none.
AxRef focused(const RunningApp& app);
// The value text of the desktop's focused element, or none.
std::optional<QString> focusedValue();
// Up to 600 characters before the caret in `app`'s focused box, trimmed; none for password fields,
// unreadable boxes and results under 3 characters.
std::optional<QString> textBeforeCursor(const RunningApp& app);
// True when focus sits on a control that takes no text (logged), or on nothing inside a focused window
// (only asked when `start` is given). Every unknown case answers false, so the caller types.
bool noTextBox(const RunningApp& app, const AxRef& start);
// Whether `app`'s focused element is a password field or stands in one: nothing is typed there.
bool inPasswordField(const RunningApp& app);
// Whether `app`'s focused element takes text.
bool focusedIsEditable(const RunningApp& app);
// Whether two elements sit in the same window; true when either window is unknown.
bool sameWindow(const AxRef& first, const AxRef& second);
// Brings `element`'s window forward and focuses the element; true when focus is then on it.
bool refocus(const AxRef& element, const RunningApp& app);

// Whether a restore of the clipboard is still pending (tests and diagnostics).
bool restorePending();

}  // namespace Paster
