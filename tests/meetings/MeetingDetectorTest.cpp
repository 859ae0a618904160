// Which call application is in a call: the microphone in use and the first listed application among
// the desktop's windows.
#include <gtest/gtest.h>

#include "meetings/MeetingDetector.h"
#include "support/ScriptedCalls.h"

namespace {

AppWindow window(const char* instance, const char* klass, const char* process = "") {
    return AppWindow{instance, klass, process, 0};
}

TEST(MeetingDetectorTest, WindowsAreKnownByEitherPartOfTheirClassOrTheirProcess) {
    struct Case {
        AppWindow window;
        const char* name;  // "" for none
    };
    const Case cases[] = {
        {window("zoom", "zoom"), "Zoom"},
        {window("teams-for-linux", "teams-for-linux"), "Teams"},
        {window("microsoft teams - preview", "Microsoft Teams - Preview"), "Teams"},
        {window("slack", "Slack"), "Slack"},
        {window("webex", "", "CiscoCollabHost"), "Webex"},
        {window("whatsapp-for-linux", "Whatsapp-for-linux"), "WhatsApp"},
        // The browser's installed web app, not the browser itself.
        {window("crx_kjgfgldnnfoeklkmfkjfagphfepbbdan", "Google-chrome"), "Google Meet"},
        {window("google-chrome", "Google-chrome"), ""},
        {window("navigator", "firefox", "firefox"), ""},
        // Compared exactly: case matters, and a name only containing a known one is not it.
        {window("ZOOM", "ZOOM"), ""},
        {window("zoomer", "Zoomer"), ""},
        {window("", ""), ""},
    };
    for (const Case& c : cases) {
        const std::optional<QString> name = MeetingDetector::appOf(c.window);
        EXPECT_EQ(name.value_or(QString()), QString::fromLatin1(c.name)) << c.window.instance.toStdString();
    }
}

TEST(MeetingDetectorTest, ACallNeedsTheMicrophoneInUseAndAListedApplication) {
    ScriptedMicUse mic;
    ScriptedRunningApps running;
    running.list = {window("navigator", "firefox"), window("slack", "Slack"), window("zoom", "zoom")};

    EXPECT_FALSE(MeetingDetector::activeMeetingApp()) << "the microphone is free";
    mic.busy = true;
    // The first of the desktop's windows that is listed, not the first row of the table.
    EXPECT_EQ(MeetingDetector::activeMeetingApp().value_or(""), "Slack");
    running.list = {window("navigator", "firefox")};
    EXPECT_FALSE(MeetingDetector::activeMeetingApp()) << "no call application runs";
    running.list = {};
    EXPECT_FALSE(MeetingDetector::activeMeetingApp());
}

}  // namespace
