#pragma once
// Where the start-up time goes: named marks on the monotonic clock (the
// same clock in every process, so a driver that starts the game can tell
// the time since it started it). Writes nothing unless the environment
// names a file in VELKODA_STARTUP_TRACE: then the marks go there, one
// "name nanoseconds" line each, as soon as the first frame is on screen.
namespace velkoda::startup_trace {

// Records the moment `phase` ended (a string literal: kept, not copied).
void Mark(const char* phase);
// The first frame was swapped to the window: marks it and writes the file
// (once a run).
void FirstFrameShown();
// Nanoseconds on the monotonic clock.
long long Now();

} // namespace velkoda::startup_trace
