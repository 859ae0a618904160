#pragma once
// System-wide hot keys by id: each id holds one key combination and the action it runs on the event
// loop whenever the combination is pressed, in whichever application. Event loop only.
#include <QtGlobal>
#include <functional>

namespace GlobalShortcut {
// Every registration carries this four-character code with its id.
inline constexpr quint32 signature = (quint32('P') << 24) | (quint32('R') << 16) | (quint32('L') << 8) | quint32('N');

// The modifier mask registrations take.
namespace Mod {
inline constexpr quint32 command = 256, shift = 512, option = 2048, control = 4096;
}

// Makes `keyCode` (program key space) with the modifiers `mods` (the masks above, or-ed) a hot key that
// runs `action`. An earlier registration under `id` is removed first. A combination the desktop refuses
// (another program owns it) is logged; the action stays stored but never runs.
void registerKey(quint32 id, quint32 keyCode, quint32 mods, std::function<void()> action);
// Removes the hot key and the action of `id`; an unknown id does nothing.
void unregister(quint32 id);
// Whether a hot key is live under `id` (registered and not refused).
bool live(quint32 id);
}  // namespace GlobalShortcut
