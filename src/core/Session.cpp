#include "core/Session.h"

#include <QStringList>

#include <QtGlobal>

namespace Session {

bool wayland() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

namespace {
Desktop given;
}  // namespace

void setDesktop(const Desktop& desktop) { given = desktop; }

bool talkByCommand() { return wayland() && !given.keys; }

QString waylandNote() { return QStringLiteral("Talk with a key of your desktop's: bind it to parlune --talk"); }

QString shortcutSettings(const QString& desktop) {
    const QStringList names = desktop.toUpper().split(u':', Qt::SkipEmptyParts);
    if (names.contains(QLatin1String("GNOME")))
        return QStringLiteral("Settings › Keyboard › View and Customize Shortcuts › Custom Shortcuts (Add Shortcut, "
                              "with parlune --talk as its command)");
    if (names.contains(QLatin1String("KDE")))
        return QStringLiteral("System Settings › Shortcuts › Custom Shortcuts (Edit › New › Global Shortcut › "
                              "Command/URL, with parlune --talk as its command)");
    return QStringLiteral("your desktop's keyboard settings (a custom shortcut that runs parlune --talk)");
}

QString waylandWorks() {
    return QStringLiteral(
               "This is a Wayland session, where programs may not watch keys, and this desktop keeps no talk key "
               "for Parlune, so Parlune's own talk key and tool shortcuts are off. To talk from any app, bind a key "
               "in ") +
           shortcutSettings(qEnvironmentVariable("XDG_CURRENT_DESKTOP")) +
           QStringLiteral(
               ": press it to start, speak, and press it again to finish. parlune --tool NAME opens a tool the "
               "same way (parlune --help lists them). ") +
           (given.typing ? QStringLiteral("Your words are typed where your cursor is, as with the talk key. ")
                         : QStringLiteral("Your words are kept here and copied, ready to paste. ")) +
           QStringLiteral("The archive, meetings, signing and the tools' pages work as usual.");
}

}  // namespace Session
