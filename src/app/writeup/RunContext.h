#pragma once
// What a dictation notes at key-down about where its text will go: the application in front, the text
// before the cursor, the highlight and the focused element. Each read is best effort and bounded by the
// accessibility time-out; a refusing application or missing permission only leaves that piece empty.
// Read after the microphone started, so a slow application never costs the user's first words.
// Event loop only.
#include <QString>
#include <optional>

#include "platform/Accessibility.h"
#include "platform/Apps.h"

struct RunContext {
    std::optional<RunningApp> targetApp;
    bool targetIsSelf = false;               // the application in front is this program
    std::optional<QString> boxContext;       // up to 600 characters before the caret
    std::optional<QString> selectedAtStart;  // the highlight
    AxRef boxAtStart;                        // the focused element

    // Reads the context now. `ownPid` is this program's process; `useBoxContext` allows reading the box.
    static RunContext read(qint64 ownPid, bool useBoxContext);
};
