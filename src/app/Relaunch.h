#pragma once
// Starting Parlune again: a small helper process, forked before quitting, waits until this process has
// ended (and at least 0.6 s), then runs this program's file again with no arguments. No shell and no
// command text are involved: the path goes straight to exec.
#include <QString>

namespace Relaunch {
constexpr double wait = 0.6;
// Forks the helper for `program`; false when it could not be started (the caller quits anyway).
// `afterExit` false starts it after the wait alone (tests, whose process goes on).
bool schedule(const QString& program, bool afterExit = true);
}  // namespace Relaunch
