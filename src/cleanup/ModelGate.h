#pragma once
#include <QString>

// Whether a clean-up pass may ask a language model at all. When the gate is shut a pass answers its
// fallback at once, without going near the runner. Both read the engine choice, the cached local engine
// and the on-device model's availability as they stand at the call; callable from any thread.

namespace Cleaner {

// A local engine may answer (the engine choice is not "apple" and a local engine is known), or else the
// on-device model reports itself available.
bool modelGateOpen();

// Only the local engine counts: the engine choice is not "apple" and a local engine is known.
bool localEngineOpen();

// What a tool says when it cannot start for want of a model: "Proofreading needs a language model on this
// computer, and none is set up. Download one in Settings → Engine, then try again." `doing` names the work.
QString needsModel(const QString& doing);
}  // namespace Cleaner
