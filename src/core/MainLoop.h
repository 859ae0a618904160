#pragma once
// Handing work to the event loop from any thread, safely while the program ends: the application
// object is asked for and used under one lock, which its destruction takes before it goes, so a thread
// that asks a moment too late is told no instead of posting to an object being destroyed.
#include <functional>
#include <stop_token>

namespace MainLoop {

// Queues `work` to run on the event loop's thread; false (and `work` never runs) when there is no
// application object or it is being destroyed. Work still queued when the loop ends does not run.
bool post(std::function<void()> work);
// Stopped when the event loop begins its quit, so a wait for an answer nobody will take ends then.
std::stop_token untilQuit();

}  // namespace MainLoop
