#include "support/ScriptedApps.h"

ScriptedApps::ScriptedApps() { Apps::setShared(this); }

ScriptedApps::~ScriptedApps() { Apps::setShared(nullptr); }

bool ScriptedApps::activate(const RunningApp& app) {
    activated << app.pid;
    if (activationWorks) front = app;
    return true;
}
