/*
 * Times the loading of a fixed list of pictures through TextureCache, once from the given assets
 * folder and once from a temporary folder that receives only the copied PNG files.
 * MeasureTextureLoads fills that folder picture by picture, has LoadMs time both roots, prints the
 * two medians side by side and removes the folder at the end.
 */
#include "TextureLoads.h"

#include "platform/device/TextureCache.h"

#include <GLES3/gl3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace velkoda::bench {

namespace {

namespace fs = std::filesystem;

// The median of `runs` loads of `picture`, each into a cache of its own.
double LoadMs(const std::string& assets, const std::string& picture, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        gfx::TextureCache cache(assets);
        // Finishes GL work queued earlier, so that it is not counted in this load.
        glFinish();
        const auto t0 = std::chrono::steady_clock::now();
        const gfx::Texture& t = cache.Get(picture, gfx::TextureCache::Fallback::Placeholder);
        glFinish(); // the upload and the mipmaps are done
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        // One failed load ends the runs, and the table then shows -1.0 as the time.
        if (!t.loaded) return -1;
    }
    std::sort(ms.begin(), ms.end());
    // With 7 runs the index is 7 / 2 = 3, the fourth of the sorted times; runs must be at least 1.
    return ms[ms.size() / 2];
}

} // namespace

void MeasureTextureLoads(const std::string& assets) {
    // The same pictures without their baked textures: the PNG path.
    const fs::path pngOnly = fs::temp_directory_path() / ("velkoda-png-only-" + std::to_string(getpid()));
    const char* pictures[] = {"dice/die_atlas.png", "logo/logo.png", "themes/theme0_floor.png",
                              "avatars/female2.png", "ui/circle.png"};
    std::printf("loading one picture (median of 7), baked texture vs PNG decoded at run time:\n");
    for (const char* picture : pictures) {
        std::error_code ec;
        fs::create_directories((pngOnly / picture).parent_path(), ec);
        fs::copy_file(fs::path(assets) / picture, pngOnly / picture, fs::copy_options::overwrite_existing,
                      ec);
        const double baked = LoadMs(assets, picture, 7), png = LoadMs(pngOnly.string(), picture, 7);
        std::printf("  %-26s baked %6.1f ms   PNG %6.1f ms\n", picture, baked, png);
    }
    fs::remove_all(pngOnly);
}

} // namespace velkoda::bench
