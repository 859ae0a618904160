#pragma once
// What the controller uses of the to-do notepad. The do-nothing form never opens and takes no dictation.
#include <QString>
#include <optional>

#include "platform/Apps.h"

class TodoPadSeam {
public:
    virtual ~TodoPadSeam() = default;
    // Shows the notepad on today, bringing Parlune forward only when `activate`.
    virtual void openToday(bool activate) { (void)activate; }
    // Takes a dictation as to-dos when the notepad is the window in front; false otherwise.
    virtual bool take(const QString& text) {
        (void)text;
        return false;
    }
    // Before the tool tray opens: the notepad hides when it stands on the screen under the pointer.
    // `previous` is the application that was in front when it was opened, to be given the focus back.
    struct GiveWay {
        bool closed = false;
        std::optional<RunningApp> previous;
    };
    virtual GiveWay giveWayToMenu() { return {}; }
};
