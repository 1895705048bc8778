// velkoda-bake: build-time generator of the game's assets.
//
//   velkoda-bake assets --out DIR
//
// Each subcommand is one entry of the table below; later ones (recorded throws,
// the tutorial clip) plug in the same way.

#include "Assets.h"
#include "Clip.h"
#include "Recordings.h"

#include "platform/engine/Files.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Args = std::vector<std::string_view>;

// Value of "--name VALUE" in args, or empty.
std::string_view option(const Args& args, std::string_view name) {
    // Stopping one short of the end keeps args[i + 1] valid, so a name given last without a value
    // counts as absent. The first match wins.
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
    // A string_view need not end in a zero byte, so its length is passed along with the pointer.
    std::printf("velkoda-bake: wrote %zu files to %.*s\n", writer.written().size() + 1,
                static_cast<int>(out.size()), out.data());
    return 0;
}

// The recorded online throws: simulated on the real local table and written
// with their SHA-256 beside them (data/recordings.bin and .sha256).
int runRecordings(const Args& args) {
    const std::string_view out = option(args, "--out");
    if (out.empty()) {
        std::fprintf(stderr, "usage: velkoda-bake recordings --out FILE\n");
        return 2;
    }
    const velkoda::RecordedThrows throws = velkoda::bake::BakeThrows(velkoda::RecordedThrows::kCount);
    const std::string bytes = throws.Serialize();
    const std::string file(out);
    // The checksum is written only if the data file succeeded. Its path swaps the extension, so
    // data/recordings.bin gets data/recordings.sha256, and the hash is taken from the bytes in
    // memory.
    if (!velkoda::WriteTextFile(file, bytes) ||
        !velkoda::WriteTextFile(std::filesystem::path(file).replace_extension(".sha256").string(),
                                velkoda::Sha256Hex(bytes) + "\n")) {
        std::fprintf(stderr, "velkoda-bake recordings: cannot write %s\n", file.c_str());
        return 1;
    }
    // Reading front and back requires at least one throw in the list.
    std::printf("velkoda-bake: %zu throws (seeds %u..%u), %zu bytes, sha256 %s\n", throws.throws.size(),
                throws.throws.front().seed, throws.throws.back().seed, bytes.size(),
                velkoda::Sha256Hex(bytes).c_str());
    return 0;
}

// The name is matched exactly, run receives the arguments after it and returns the process exit
// code, and help is the line that usage prints.
struct Command {
    std::string_view name;
    int (*run)(const Args&);
    std::string_view help;
};

// Both the dispatch in main and the usage text walk this table, so a new row is enough to add a
// command.
constexpr Command kCommands[] = {
    {"assets", runAssets, "assets --out DIR    pictures, sounds and the manifest"},
    {"recordings", runRecordings, "recordings --out FILE    the recorded online throws (+ FILE.sha256)"},
    {"clip", velkoda::bake::runClip, "clip --assets DIR --font FILE --out FILE    the tutorial clip"},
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
    // The check on argc keeps this range valid. The views point into argv, which outlives every
    // command.
    const Args args(argv + 2, argv + argc);
    for (const Command& c : kCommands) {
        if (c.name != name) continue;
        // An exception from a command ends as a message and exit code 1, while code 2 is what main
        // returns for a missing or unknown command.
        try {
            return c.run(args);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velkoda-bake %s: %s\n", argv[1], e.what());
            return 1;
        }
    }
    // Only a name that matched no row gets here, since a matching command returns from inside the
    // loop.
    usage();
    return 2;
}
