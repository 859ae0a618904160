#include "app/DesktopSettings.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "core/Log.h"

bool DesktopSettings::openSound() {
    struct Program {
        QString name;
        QStringList args;
    };
    static const QList<Program> programs = {
        {QStringLiteral("gnome-control-center"), {QStringLiteral("sound")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}},
        {QStringLiteral("xfce4-mixer"), {}},
        {QStringLiteral("pavucontrol"), {QStringLiteral("--tab=4")}},
    };
    for (const Program& program : programs) {
        const QString path = QStandardPaths::findExecutable(program.name);
        if (!path.isEmpty() && QProcess::startDetached(path, program.args)) return true;
    }
    slog(QStringLiteral("microphone: no sound settings program found"));
    return false;
}

bool DesktopSettings::enableAccessibility() {
    QDBusInterface bus(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                       QStringLiteral("org.freedesktop.DBus.Properties"), QDBusConnection::sessionBus());
    const QDBusMessage reply = bus.call(QStringLiteral("Set"), QStringLiteral("org.a11y.Status"),
                                        QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(true)));
    const bool ok = reply.type() == QDBusMessage::ReplyMessage;
    slog(ok ? QStringLiteral("typing: accessibility switched on")
            : QStringLiteral("typing: accessibility could not be switched on: ") + reply.errorMessage());
    return ok;
}
