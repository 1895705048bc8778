// The journal and snapshot loader on arbitrary files. The input is the
// snapshot, a NUL byte and the journal (no NUL: only a journal); its first
// byte's lowest bit asks to start despite damage. No crash; a load that
// refuses changes no file; a load that succeeds leaves files that load again
// to the same tree.
#include "auth/AuthService.h"
#include "rtdb/Database.h"
#include "store/JournalStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace velkoda;
namespace fs = std::filesystem;

std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        out[e.path().filename().string()] = ss.str();
    }
    return out;
}

// One folder for the whole run, removed at exit.
struct RunDir {
    RunDir() {
        // Memory-backed when there is one: every load syncs its files.
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string t = (base / "velkoda-fuzz-store-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~RunDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

const fs::path& Dir() {
    static const RunDir dir;
    return dir.path;
}

bool Loads(const fs::path& dir, bool recover, nlohmann::json& root) {
    static auth::AuthService authService(std::string(32, 'k'), "fuzz");
    store::JournalOptions options;
    options.recoverDamaged = recover;
    options.warn = [](std::string_view) {};
    store::JournalStore store(dir, options);
    rtdb::Database db(store, authService);
    try {
        db.Open();
    } catch (const std::runtime_error&) {
        return false;
    }
    root = db.Read(rtdb::Path());
    return true; // the compaction has finished once db is gone
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    bool recover = (data[0] & 1) != 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const fs::path& dir = Dir();
    for (const auto& e : fs::directory_iterator(dir))
        fs::remove_all(e.path());
    auto nul = rest.find('\0');
    if (nul != std::string_view::npos) {
        std::ofstream(dir / store::JournalStore::kSnapshot, std::ios::binary) << rest.substr(0, nul);
        rest.remove_prefix(nul + 1);
    }
    std::ofstream(dir / store::JournalStore::kJournal, std::ios::binary) << rest;

    auto before = Files(dir);
    nlohmann::json root;
    if (!Loads(dir, recover, root)) {
        if (!recover && Files(dir) != before) std::abort(); // a refused load changed a file
        return 0;
    }
    nlohmann::json again;
    if (!Loads(dir, false, again) || again != root) std::abort(); // what it wrote does not load the same
    return 0;
}
