#pragma once
// Start-up of the real game, from the moment it is started to its first
// frame on screen: the game is run `runs` times (each with an empty data
// folder), writes its start-up marks (VELKODA_STARTUP_TRACE) and is ended
// once the first frame is shown. Prints the median of every phase.
#include <string>

namespace velkoda::bench {

// False when the game could not be run or never showed a frame.
bool MeasureStartup(const std::string& game, const std::string& assets, int runs);

} // namespace velkoda::bench
