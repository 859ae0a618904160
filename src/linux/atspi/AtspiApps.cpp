#include "linux/atspi/AtspiApps.h"

#include <QFile>
#include <QFileInfo>


QString AtspiApps::programOf(qint64 pid) {
    if (pid <= 0) return {};
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (!exe.isEmpty()) return QFileInfo(exe).fileName();
    // Another user's process hides its executable; its command name is still readable.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(comm.readAll()).trimmed();
}

std::optional<RunningApp> AtspiApps::frontmost() {
    const std::optional<AtspiAccessibility::ActiveApp> active = accessibility_.activeApplication();
    if (!active || active->pid <= 0) return std::nullopt;
    RunningApp app;
    app.pid = active->pid;
    app.id = programOf(active->pid);
    app.name = active->name.isEmpty() ? app.id : active->name;
    return app;
}

bool AtspiApps::isActive(const RunningApp& app) {
    const std::optional<AtspiAccessibility::ActiveApp> active = accessibility_.activeApplication();
    return active && app.pid > 0 && active->pid == app.pid;
}

bool AtspiApps::activate(const RunningApp& app) {
    // Only the compositor and the user bring a window forward here; what is active may already be it.
    return isActive(app);
}

bool AtspiApps::isFrontWindow(const RunningApp& app) { return isActive(app); }

std::optional<RunningApp> AtspiApps::windowTitled(const RunningApp& app, const QString& title) {
    const std::optional<AtspiAccessibility::ActiveApp> active = accessibility_.activeApplication();
    if (!active || active->pid != app.pid || active->title != title) return std::nullopt;
    return app;
}
