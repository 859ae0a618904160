/*
 * Keeps two tables by id, one with the actions and one with the handles of granted hot keys.
 * Registering clears the id, stores the action and then asks for the key; a press finds its action
 * through the id. An id can therefore have an action but no handle, and only the handle makes it
 * live.
 */
#include "hotkeys/GlobalShortcut.h"

#include <QHash>
#include <QString>

#include "core/Log.h"
#include "platform/HotKeys.h"
#include "platform/Keys.h"

namespace GlobalShortcut {
namespace {
QHash<quint32, std::function<void()>>& handlers() {
    static QHash<quint32, std::function<void()>> table;
    return table;
}
QHash<quint32, HotKeys::Handle>& refs() {
    static QHash<quint32, HotKeys::Handle> table;
    return table;
}

// Translates bit by bit: 768 (256 + 512) becomes Command and Shift. Other bits are dropped.
quint64 flags(quint32 mods) {
    quint64 out = 0;
    if (mods & Mod::command) out |= KeyFlag::Command;
    if (mods & Mod::shift) out |= KeyFlag::Shift;
    if (mods & Mod::option) out |= KeyFlag::Option;
    if (mods & Mod::control) out |= KeyFlag::Control;
    return out;
}
}  // namespace

void registerKey(quint32 id, quint32 keyCode, quint32 mods, std::function<void()> action) {
    // Comes first, so the old key and action are gone even if the new combination is refused.
    unregister(id);
    handlers().insert(id, std::move(action));
    // The grab takes 16 bits; without this test 0x10024 would be cut to 0x24 and grab a different
    // key.
    if (keyCode > 0xFFFF) {
        slog(QStringLiteral("shortcut %1 not registered (%2); another app may own it").arg(id).arg(2));
        return;
    }
    // The action is looked up when the press arrives: a press racing an unregister runs nothing.
    HotKeys::Grab grab = HotKeys::shared().grab(quint16(keyCode), flags(mods), [id] {
        auto it = handlers().constFind(id);
        if (it != handlers().constEnd() && *it) (*it)();
    });
    if (grab.status != 0)
        slog(QStringLiteral("shortcut %1 not registered (%2); another app may own it").arg(id).arg(grab.status));
    if (grab.handle) refs().insert(id, std::move(grab.handle));
}

void unregister(quint32 id) {
    refs().remove(id);
    handlers().remove(id);
}

bool live(quint32 id) { return refs().contains(id); }

}  // namespace GlobalShortcut
