#pragma once
// Doubles of what call detection looks at: the microphone in use by another program, and the windows
// on the desktop, both as the test sets them. They install themselves as the shared services.
#include "platform/MicUse.h"
#include "platform/RunningApps.h"

class ScriptedMicUse final : public MicUse {
public:
    explicit ScriptedMicUse(bool busy = false) : busy(busy) { MicUse::setShared(this); }
    ~ScriptedMicUse() override { MicUse::setShared(nullptr); }
    bool inUse() override { return busy; }
    bool busy;
};

class ScriptedRunningApps final : public RunningApps {
public:
    ScriptedRunningApps() { RunningApps::setShared(this); }
    ~ScriptedRunningApps() override { RunningApps::setShared(nullptr); }
    QList<AppWindow> windows() override { return list; }
    QList<AppWindow> list;
};
