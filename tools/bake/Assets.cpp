/*
 * Runs the bake functions in table order through one shared writer, timing each, and writes the
 * manifest last so that it covers what all of them wrote.
 */
#include "Assets.h"

#include <chrono>
#include <cstdio>

namespace velkoda::bake {

void bakeAllAssets(AssetWriter& out) {
    struct Family {
        const char* name;
        void (*bake)(AssetWriter&);
    };
    // A family is baked only if it has a row here; the name is used just for the log.
    constexpr Family families[] = {{"symbols", bakeSymbols}, {"dice", bakeDice}, {"avatars", bakeAvatars},
                                   {"themes", bakeThemes},   {"logo", bakeLogo}, {"ui", bakeUi},
                                   {"sounds", bakeSounds}};
    for (const Family& f : families) {
        const auto start = std::chrono::steady_clock::now();
        f.bake(out);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // Timings go to the build log only; they never reach the baked files.
        std::printf("velkoda-bake: %-8s %6.2f s\n", f.name, took.count());
    }
    out.writeManifest();
}

} // namespace velkoda::bake
