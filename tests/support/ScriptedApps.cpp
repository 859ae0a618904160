#include "support/ScriptedApps.h"

ScriptedApps::ScriptedApps() { Apps::setShared(this); }

ScriptedApps::~ScriptedApps() { Apps::setShared(nullptr); }

bool ScriptedApps::activate(const RunningApp& app) {
    activated << app.pid;
    activatedWindows << app.window;
    if (activationWorks) front = app;
    return true;
}

std::optional<RunningApp> ScriptedApps::windowTitled(const RunningApp& app, const QString& title) {
    if (titles.value(app.window) == title && titles.contains(app.window)) return app;
    for (auto it = titles.cbegin(); it != titles.cend(); ++it) {
        if (it.value() != title || owners.value(it.key()) != app.pid) continue;
        RunningApp seen = app;
        seen.window = it.key();
        return seen;
    }
    return std::nullopt;
}
