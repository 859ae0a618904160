#pragma once
// Whether a call is under way: the microphone is in use by another program while a known call
// application has a window open. A heuristic: any use of the microphone while such an application runs
// counts as a call.
#include <QList>
#include <QString>
#include <optional>

#include "platform/RunningApps.h"

class MicUse;

namespace MeetingDetector {

struct KnownApp {
    QString id;    // compared exactly (case matters)
    QString name;  // shown in the prompt and stored as the meeting's `app`
};

// The call applications, one table for every desktop: the other platform's bundle ids keep their rows,
// and the same programs' Linux ids (window classes, a browser web app's instance, process names) sit
// beside them.
const QList<KnownApp>& apps();

// The name of the call application a window belongs to: its window class, either part, or its process
// name found in the table; none when it is not a call application.
std::optional<QString> appOf(const AppWindow& window);

// The name of the first call application in the window manager's order, when the microphone is in use;
// otherwise, or when none runs, nothing.
std::optional<QString> activeMeetingApp(MicUse& mic, RunningApps& running);
std::optional<QString> activeMeetingApp();

}  // namespace MeetingDetector
