/*
 * Makes either one still picture or the whole tutorial clip from the same story object. A PNG path
 * takes precedence and returns before any encoder exists. For the clip, worker threads fill a
 * batch of frame buffers, are joined, and the calling thread feeds the buffers to the encoder in
 * frame order. The target name appears only after the encoder has finished. The result is 0 on
 * success, 2 for bad arguments and 1 for a failed write or encode.
 */
#include "Clip.h"

#include "ClipStory.h"
#include "platform/video/VideoEncoder.h"

#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace velkoda::bake {

namespace {
// The first match wins, and an empty result means the option is absent. The last argument is not
// tested as a name, since no value follows it.
std::string Option(const std::vector<std::string_view>& args, std::string_view name) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name) return std::string(args[i + 1]);
    return {};
}
} // namespace

int runClip(const std::vector<std::string_view>& args) {
    const std::string assets = Option(args, "--assets"), font = Option(args, "--font"),
                      out = Option(args, "--out");
    const std::string png = Option(args, "--png"), frame = Option(args, "--frame");
    if (assets.empty() || font.empty() || (out.empty() && png.empty())) {
        std::fprintf(stderr, "usage: velkoda-bake clip --assets DIR --font FILE --out FILE\n"
                             "       velkoda-bake clip --assets DIR --font FILE --frame N --png FILE\n");
        return 2;
    }
    ClipStory story(assets, font);

    // One still, for looking at a moment of the story.
    if (!png.empty()) {
        auto rgba = story.Render(frame.empty() ? 0 : std::stoi(frame));
        // Rows are tightly packed, four bytes a pixel, hence the stride.
        if (!stbi_write_png(png.c_str(), ClipStory::kWidth, ClipStory::kHeight, 4, rgba.data(),
                            ClipStory::kWidth * 4)) {
            std::fprintf(stderr, "velkoda-bake clip: cannot write %s\n", png.c_str());
            return 1;
        }
        return 0;
    }

    const auto started = std::chrono::steady_clock::now();
    const std::filesystem::path target(out);
    // A bare file name has no parent, and then there is no directory to create.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
    // Written beside the target and renamed: an interrupted bake leaves no
    // half clip for the build to take as done.
    const std::string partial = out + ".partial" + target.extension().string();
    VideoEncoder enc;
    // The partial name ends in the target's own extension: clip.mp4 is written as
    // clip.mp4.partial.mp4.
    if (!enc.Open(partial, ClipStory::kWidth, ClipStory::kHeight, ClipStory::kFps, 900'000, 48)) {
        std::fprintf(stderr, "velkoda-bake clip: %s\n", enc.Error().c_str());
        return 1;
    }
    // Frames are drawn in batches by a few threads, each with its own story
    // (pictures and table cache), and encoded in order. The machine is shared
    // with the rest of the build: at most four threads.
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    // hardware_concurrency may return 0 when the count is unknown; the lower clamp bound still
    // gives one story and one worker.
    std::vector<std::unique_ptr<ClipStory>> stories;
    for (int k = 0; k < threads; ++k)
        stories.push_back(std::make_unique<ClipStory>(assets, font));
    const int total = story.FrameCount(), batch = threads * 12;
    std::vector<std::vector<std::uint8_t>> frames(static_cast<std::size_t>(batch));
    for (int first = 0; first < total; first += batch) {
        // The last batch may be short: 100 frames in batches of 48 give counts of 48, 48 and 4.
        const int count = std::min(batch, total - first);
        std::vector<std::thread> workers;
        for (int k = 0; k < threads; ++k)
            workers.emplace_back([&, k] {
                // Worker k takes every threads-th slot: with four threads, worker 1 draws 1, 5, 9
                // and so on. No two workers share a slot or a story, so no lock is needed.
                for (int j = k; j < count; j += threads)
                    frames[static_cast<std::size_t>(j)] =
                        stories[static_cast<std::size_t>(k)]->Render(first + j);
            });
        // Joining comes first because the encoder reads these buffers and the workers hold
        // references to this iteration's locals.
        for (auto& w : workers)
            w.join();
        for (int j = 0; j < count; ++j)
            if (!enc.AddFrame(frames[static_cast<std::size_t>(j)])) {
                std::fprintf(stderr, "velkoda-bake clip: frame %d: %s\n", first + j, enc.Error().c_str());
                return 1;
            }
    }
    if (!enc.Finish()) {
        std::fprintf(stderr, "velkoda-bake clip: %s\n", enc.Error().c_str());
        return 1;
    }
    std::filesystem::rename(partial, target);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("velkoda-bake: wrote %s (%d frames, %dx%d at %d fps, %ju bytes) in %.1f s\n", out.c_str(),
                story.FrameCount(), ClipStory::kWidth, ClipStory::kHeight, ClipStory::kFps,
                static_cast<std::uintmax_t>(std::filesystem::file_size(target)), secs);
    return 0;
}

} // namespace velkoda::bake
