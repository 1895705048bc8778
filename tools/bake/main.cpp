// velkoda-bake: build-time generator of the game's assets.
//
//   velkoda-bake assets --out DIR
//
// Each subcommand is one entry of the table below; later ones (recorded throws,
// the tutorial clip) plug in the same way.

#include "Assets.h"
#include "Recordings.h"

#include "online/RecordedThrows.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Args = std::vector<std::string_view>;

// Value of "--name VALUE" in args, or empty.
std::string_view option(const Args& args, std::string_view name) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name) return args[i + 1];
    return {};
}

int runAssets(const Args& args) {
    const std::string_view out = option(args, "--out");
    if (out.empty()) {
        std::fprintf(stderr, "usage: velkoda-bake assets --out DIR\n");
        return 2;
    }
    velkoda::bake::AssetWriter writer{std::filesystem::path(std::string(out))};
    velkoda::bake::bakeAllAssets(writer);
    std::printf("velkoda-bake: wrote %zu files to %.*s\n", writer.written().size() + 1,
                static_cast<int>(out.size()), out.data());
    return 0;
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Bakes the recorded online throws into FILE and FILE's checksum beside it
// (same name, ".sha256"); with --check, compares a fresh bake with FILE.
int runRecordings(const Args& args) {
    const std::string_view out = option(args, "--out");
    const std::string_view check = option(args, "--check");
    const std::string_view count = option(args, "--count");
    if (out.empty() == check.empty()) {
        std::fprintf(stderr, "usage: velkoda-bake recordings (--out FILE | --check FILE) [--count N]\n");
        return 2;
    }
    velkoda::bake::RecordingOptions options;
    if (!count.empty()) options.count = std::stoi(std::string(count));
    const std::string bytes = velkoda::bake::bakeRecordings(options);
    const std::string sum = velkoda::online::RecordedThrows::Checksum(bytes);
    if (!check.empty()) {
        std::ifstream in{std::string(check), std::ios::binary};
        const std::string have{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (have != bytes) {
            std::fprintf(stderr, "velkoda-bake: %.*s differs from a fresh bake (fresh sha256 %s)\n",
                         static_cast<int>(check.size()), check.data(), sum.c_str());
            return 1;
        }
        std::printf("velkoda-bake: %.*s reproduced (%zu bytes, sha256 %s)\n", static_cast<int>(check.size()),
                    check.data(), bytes.size(), sum.c_str());
        return 0;
    }
    std::filesystem::path file{std::string(out)};
    std::filesystem::path sumFile = file;
    sumFile.replace_extension(".sha256");
    if (!writeFile(file, bytes) || !writeFile(sumFile, sum + "\n")) {
        std::fprintf(stderr, "velkoda-bake: cannot write %s\n", file.string().c_str());
        return 1;
    }
    std::printf("velkoda-bake: wrote %d recordings, %zu bytes, sha256 %s\n", options.count, bytes.size(),
                sum.c_str());
    return 0;
}

struct Command {
    std::string_view name;
    int (*run)(const Args&);
    std::string_view help;
};

constexpr Command kCommands[] = {
    {"assets", runAssets, "assets --out DIR    pictures, sounds and the manifest"},
    {"recordings", runRecordings, "recordings (--out FILE | --check FILE) [--count N]    the recorded online throws"},
};

void usage() {
    std::fprintf(stderr, "usage: velkoda-bake COMMAND [options]\n");
    for (const Command& c : kCommands)
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(c.help.size()), c.help.data());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return 2;
    }
    const std::string_view name = argv[1];
    const Args args(argv + 2, argv + argc);
    for (const Command& c : kCommands) {
        if (c.name != name) continue;
        try {
            return c.run(args);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velkoda-bake %s: %s\n", argv[1], e.what());
            return 1;
        }
    }
    usage();
    return 2;
}
