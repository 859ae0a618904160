#pragma once
// Memory a finished piece of work freed (a dictation's recogniser search, a screenshot's pictures, a
// recording's encoder, a closed page) stays with the process: the C library keeps freed blocks for later
// use and gives back only the end of its heap. Once such work is over, the heap is trimmed after a few
// quiet seconds, off the event loop, so a resting program holds what it uses and little more.
#include <functional>

namespace HeapTrim {

constexpr double quietFor = 5;  // seconds after the last ask

// Asks for a trim `quietFor` seconds from now on the event loop's clock; a later ask in that time moves
// it on, so a burst of work trims once at its end. Callable from any thread; nothing without an event loop.
void soon();
// Work on a worker that ran at least this long asks for a trim when it ends.
constexpr double longWork = 0.5;  // seconds

// Gives the heap's free pages back to the system now, on the calling thread; the megabytes returned.
double now();

// This process's resident memory, in megabytes.
double residentMegabytes();

// For tests: what a trim does instead of trimming (nullptr: the real one), and a shorter quiet.
void setTrimmer(std::function<void()> trimmer, double quiet = quietFor);

}  // namespace HeapTrim
