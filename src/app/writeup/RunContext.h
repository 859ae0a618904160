#pragma once
// What a dictation notes at key-down about where its text will go: the application in front, the text
// before the cursor, the highlight and the focused element. Each read is best effort and bounded by the
// accessibility time-out; a refusing application or missing permission only leaves that piece empty.
// Read after the microphone started, so a slow application never costs the user's first words.
#include <QString>
#include <functional>
#include <optional>

#include "platform/Accessibility.h"
#include "platform/Apps.h"

class QObject;

struct RunContext {
    std::optional<RunningApp> targetApp;
    bool targetIsSelf = false;               // the application in front is this program
    std::optional<QString> boxContext;       // up to 600 characters before the caret
    std::optional<QString> selectedAtStart;  // the highlight
    AxRef boxAtStart;                        // the focused element
    bool passwordField = false;              // that element is a password field: nothing goes into it

    // The application in front now (nothing else read). `ownPid` is this program's process.
    static RunContext front(qint64 ownPid);
    // Notes the application in front now and reads the rest on the accessibility thread, without
    // waiting: `done` gets the whole context on the event loop (at once when that is where the reads
    // ran), within the time-out, unless `receiver` (an object of the event loop's thread) is gone by
    // then. `useBoxContext` allows reading the box.
    static void read(qint64 ownPid, bool useBoxContext, QObject* receiver, std::function<void(RunContext)> done);
};
