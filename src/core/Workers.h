#pragma once
// The program's own threads for work that blocks: a network answer, a child program, a join, a long
// read. Qt's painting splits large fills over Qt's shared thread pool and waits for them on the event
// loop, so work that waits must never fill that pool: it would freeze the window. Sized for waiting, not
// for cores.
#include <functional>

class QThreadPool;

namespace Workers {

constexpr int most = 64;  // threads at once; more work waits its turn

QThreadPool& pool();
// Runs `work` on one of the threads; returns at once.
void start(std::function<void()> work);
// Waits until all work has ended, at most `seconds` (for ever when negative); false when some still runs.
bool waitForDone(double seconds = -1);

}  // namespace Workers
