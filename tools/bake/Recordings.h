#pragma once
// The recorded online throws: each one a throw of the real local table
// ("Lawkal": the same physics, table, launch points and force tables), seeded
// by its number, with the six dice poses kept at every physics step.
#include <string>

namespace velkoda::bake {

struct RecordingOptions {
    int count = 100;
    double seconds = 6.0; // the online presentation's length
    unsigned firstSeed = 1000;
};

// The encoded recordings file (online/RecordedThrows.h describes it).
std::string bakeRecordings(const RecordingOptions& options);

} // namespace velkoda::bake
