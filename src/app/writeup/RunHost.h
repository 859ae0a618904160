#pragma once
// What the controller lends the write-up's main-thread steps: the run number, the end of a run and the
// status panel. Event loop only.
#include <QString>

#include "app/writeup/WriteUpSteps.h"

class RunHost {
public:
    virtual ~RunHost() = default;
    // The current run number.
    virtual int job() const = 0;
    // Ends the run `job` when it is still the current one.
    virtual void done(int job) = 0;
    virtual void show(const QString& text, Tint tint, bool sweeping = false, bool massaging = false) = 0;
    virtual void hide(double after) = 0;
};
