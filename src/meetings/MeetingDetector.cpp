/*
 * Puts two signals together to tell whether a call is going on: the microphone's state and the
 * identifiers of the open windows. The table turns an identifier into a display name, and several
 * identifiers can share one name. appOf looks a single window up in it, and activeMeetingApp goes
 * through the windows until appOf gives a name.
 */
#include "meetings/MeetingDetector.h"

#include "platform/MicUse.h"

namespace MeetingDetector {

const QList<KnownApp>& apps() {
    // Built on the first call, once even if several threads arrive together, and not changed
    // afterwards, so the returned reference stays good for later callers.
    static const QList<KnownApp> table = [] {
        const QString teams = QStringLiteral("Teams"), zoom = QStringLiteral("Zoom"), webex = QStringLiteral("Webex"),
                      slack = QStringLiteral("Slack"), whatsApp = QStringLiteral("WhatsApp"),
                      meet = QStringLiteral("Google Meet");
        return QList<KnownApp>{
            {QStringLiteral("com.microsoft.teams2"), teams},
            {QStringLiteral("com.microsoft.teams"), teams},
            {QStringLiteral("us.zoom.xos"), zoom},
            {QStringLiteral("com.apple.FaceTime"), QStringLiteral("FaceTime")},
            {QStringLiteral("com.cisco.webexmeetingsapp"), webex},
            {QStringLiteral("com.cisco.webex.webex"), webex},
            {QStringLiteral("com.tinyspeck.slackmacgap"), slack},
            {QStringLiteral("net.whatsapp.WhatsApp"), whatsApp},
            {QStringLiteral("com.google.Chrome.app.kjgfgldnnfoeklkmfkjfagphfepbbdan"), meet},
            // The same programs on Linux.
            {QStringLiteral("teams-for-linux"), teams},
            {QStringLiteral("Microsoft Teams - Preview"), teams},
            {QStringLiteral("microsoft teams - preview"), teams},
            {QStringLiteral("zoom"), zoom},
            {QStringLiteral("Zoom"), zoom},
            {QStringLiteral("CiscoCollabHost"), webex},
            {QStringLiteral("Webex"), webex},
            {QStringLiteral("slack"), slack},
            {QStringLiteral("Slack"), slack},
            {QStringLiteral("whatsapp-for-linux"), whatsApp},
            {QStringLiteral("Whatsapp-for-linux"), whatsApp},
            // The browser's installed web app (Chrome, Chromium) has the app's id in its window instance.
            {QStringLiteral("crx_kjgfgldnnfoeklkmfkjfagphfepbbdan"), meet},
        };
    }();
    return table;
}

std::optional<QString> appOf(const AppWindow& window) {
    for (const QString& id : {window.instance, window.klass, window.process}) {
        // A window may lack some of its three identifiers; an empty one is passed over and the
        // next is tried.
        if (id.isEmpty()) continue;
        for (const KnownApp& app : apps())
            if (app.id == id) return app.name;
    }
    return std::nullopt;
}

std::optional<QString> activeMeetingApp(MicUse& mic, RunningApps& running) {
    // The microphone is asked first, so the windows are not listed at all while it is idle.
    if (!mic.inUse()) return std::nullopt;
    for (const AppWindow& window : running.windows())
        if (std::optional<QString> name = appOf(window)) return name;
    return std::nullopt;
}

std::optional<QString> activeMeetingApp() { return activeMeetingApp(MicUse::shared(), RunningApps::shared()); }

}  // namespace MeetingDetector
