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
    quint64 changes() override { return changeCount; }
    bool busy;
    quint64 changeCount = 0;  // 0: changes not followed
};

class ScriptedRunningApps final : public RunningApps {
public:
    ScriptedRunningApps() { RunningApps::setShared(this); }
    ~ScriptedRunningApps() override { RunningApps::setShared(nullptr); }
    QList<AppWindow> windows() override { return list; }
    QList<AppWindow> list;
};
