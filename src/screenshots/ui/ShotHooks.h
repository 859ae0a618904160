#pragma once
// What the screenshots reach in the rest of the program without linking it: the tools' shortcut
// captions and the named sounds, which the controller fills in at start-up (unset: none and silence).
// Opening a shot goes to its editor window unless a test put something else in its place.
#include <QString>
#include <functional>

#include "screenshots/Shot.h"

namespace ShotHooks {
// Opens the editor on a shot, or brings its open editor forward.
void openEditor(const Shot& shot);
// The key caps of a tool's shortcut ("shot", "grab") joined by blanks; empty when it has none.
QString toolKey(const QString& toolId);
// Plays one of the program's named sounds ("Grab", "Pop").
void playSound(const QString& name);

void setOpenEditor(std::function<void(const Shot&)> open);
void setToolKey(std::function<QString(const QString&)> key);
void setPlaySound(std::function<void(const QString&)> play);
}  // namespace ShotHooks
