#pragma once
// What the controller uses of the to-do notepad. Until it is built, the notepad never opens and takes
// no dictation.
#include <QString>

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
};
