#include "core/Session.h"

#include <QtGlobal>

namespace Session {

bool wayland() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

QString waylandNote() { return QStringLiteral("The talk key needs an X11 session"); }

QString waylandWorks() {
    return QStringLiteral(
        "This is a Wayland session, where programs may not watch keys, type into other apps or read their text, "
        "so the talk key, the tool shortcuts and typing are off. Click to talk: your words are kept here and "
        "copied, ready to paste. The archive, meetings, signing and the tools' pages work as usual. To dictate "
        "anywhere, log in to an X11 session (Xorg).");
}

}  // namespace Session
