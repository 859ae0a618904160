/*
 * Keeps three replaceable callbacks and forwards calls to them; with none set, opening a shot
 * falls back to its editor window, a shortcut caption is empty and a sound is skipped.
 */
#include "screenshots/ui/ShotHooks.h"

#include "screenshots/ui/ShotEditorWindow.h"

namespace ShotHooks {

namespace {
// Held inside a function so that it exists from the first use, whichever source file sets or calls
// it first.
std::function<void(const Shot&)>& editor() {
    static std::function<void(const Shot&)> f;
    return f;
}
std::function<QString(const QString&)>& keys() {
    static std::function<QString(const QString&)> f;
    return f;
}
std::function<void(const QString&)>& sounds() {
    static std::function<void(const QString&)> f;
    return f;
}
}  // namespace

void openEditor(const Shot& shot) {
    if (editor())
        editor()(shot);
    else
        ShotEditorWindow::open(shot);
}
QString toolKey(const QString& toolId) { return keys() ? keys()(toolId) : QString(); }
void playSound(const QString& name) {
    if (sounds()) sounds()(name);
}
void setOpenEditor(std::function<void(const Shot&)> open) { editor() = std::move(open); }
void setToolKey(std::function<QString(const QString&)> key) { keys() = std::move(key); }
void setPlaySound(std::function<void(const QString&)> play) { sounds() = std::move(play); }

}  // namespace ShotHooks
