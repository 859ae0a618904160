#pragma once
// A scripted desktop of applications: which one is in front, and activation that brings one forward
// (at once, or never when told so).
#include <QList>
#include <QMap>

#include "platform/Apps.h"

class ScriptedApps final : public Apps {
public:
    // Installs itself as the shared service for its lifetime.
    ScriptedApps();
    ~ScriptedApps() override;

    std::optional<RunningApp> front;
    bool activationWorks = true;
    QList<qint64> activated;          // pids asked to come forward, in order
    QList<quint64> activatedWindows;  // their windows, in the same order
    QMap<quint64, QString> titles;    // the windows of the desktop and their titles
    QMap<quint64, qint64> owners;     // the process of each of those windows

    std::optional<RunningApp> frontmost() override { return front; }
    bool isActive(const RunningApp& app) override { return front && front->pid == app.pid; }
    bool activate(const RunningApp& app) override;
    bool isFrontWindow(const RunningApp& app) override {
        return front && front->pid == app.pid && front->window == app.window;
    }
    std::optional<RunningApp> windowTitled(const RunningApp& app, const QString& title) override;
};
