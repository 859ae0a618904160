#pragma once
// A scripted desktop of applications: which one is in front, and activation that brings one forward
// (at once, or never when told so).
#include <QList>

#include "platform/Apps.h"

class ScriptedApps final : public Apps {
public:
    // Installs itself as the shared service for its lifetime.
    ScriptedApps();
    ~ScriptedApps() override;

    std::optional<RunningApp> front;
    bool activationWorks = true;
    QList<qint64> activated;  // pids asked to come forward, in order

    std::optional<RunningApp> frontmost() override { return front; }
    bool isActive(const RunningApp& app) override { return front && front->pid == app.pid; }
    bool activate(const RunningApp& app) override;
};
