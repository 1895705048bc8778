// velkoda-store-bench: the database's store figures, without sockets.
//   restart     a data folder whose journal holds 64 MiB of game-sized writes
//               (what kill -9 leaves): time to load it and be ready
//   room-size   a small write into an empty room vs into one holding 10 MiB
//   compaction  write latency (sent -> acknowledged, journal flush included)
//               while a 64 MiB tree is written as the snapshot
//
//   velkoda-store-bench [--dir DIR [--reuse]] [--journal-mib 64] [restart|room-size|compaction ...]
#include "auth/AuthService.h"
#include "rtdb/Database.h"
#include "store/JournalStore.h"
#include "store/MemoryStore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace velkoda;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of the whole process: on a busy machine the wall time waits for cores.
double CpuMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// A connection that counts acknowledgements, and refusals: a figure made of
// refused writes measures nothing, so any refusal ends the run with an error.
std::atomic<long> refusals{0};

class Sink : public rtdb::ClientSink {
  public:
    void Deliver(std::string message) override {
        if (message.find(R"("r":)") == std::string::npos) return;
        if (message.find(R"("s":"ok")") == std::string::npos && refusals++ < 5)
            std::fprintf(stderr, "refused: %s\n", message.substr(0, 200).c_str());
        std::lock_guard lock(mutex);
        ++answers;
        cv.notify_all();
    }
    void WaitFor(long n) {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return answers >= n; });
    }
    std::mutex mutex;
    std::condition_variable cv;
    long answers = 0;
};

struct Client {
    Client(rtdb::Database& db, const auth::AuthService& auth, const std::string& uid)
        : db(db), sink(std::make_shared<Sink>()), id(db.Attach(sink, "bench")) {
        auto now = static_cast<std::int64_t>(::time(nullptr));
        Send("auth", {{"cred", auth.IssueIdToken(uid, now, now)}});
        Wait();
    }
    long Send(const std::string& action, const nlohmann::json& body) {
        nlohmann::json msg = {{"t", "d"}, {"d", {{"r", ++sent}, {"a", action}, {"b", body}}}};
        db.Receive(id, msg.dump());
        return sent;
    }
    void Wait() { sink->WaitFor(sent); }
    rtdb::Database& db;
    std::shared_ptr<Sink> sink;
    rtdb::ClientId id;
    long sent = 0;
};

std::string Envelope(int i) {
    // About the size of the game's room records (an envelope in base64).
    std::string s(180, 'A');
    for (std::size_t k = 0; k < s.size(); ++k)
        s[k] = static_cast<char>('A' + (i * 7 + static_cast<int>(k)) % 26);
    return s;
}

std::string RoomOf(int i) {
    return std::to_string(10000000 + i);
}

void Restart(const fs::path& dir, std::uintmax_t journalBytes, bool reuse) {
    std::uintmax_t written = 0;
    long records = 0;
    if (!reuse || !fs::exists(dir / store::JournalStore::kJournal)) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        store::JournalOptions o;
        o.compactAfterBytes = ~std::uintmax_t{0};
        store::JournalStore store(dir, o);
        store.Load([](nlohmann::json&) { return std::string(); },
                   [](nlohmann::json&) { return std::string(); });
        // 5,000 rooms, each record replacing its room's last, like the game;
        // every tenth record adds 1 KiB to one of eight rooms that grow to
        // a few MiB each.
        for (int i = 0; written < journalBytes; ++i, ++records) {
            nlohmann::json r = {{"o", "s"},
                                {"p", "/RoomCode/" + RoomOf(i % 5000)},
                                {"u", "user" + std::to_string(i % 10000)},
                                {"d", {{"EncString", Envelope(i)}}}};
            if (i % 10 == 9) {
                r["p"] = "/RoomCode/" + RoomOf(90000 + i % 8) + "/log/" + std::to_string(i);
                r["d"] = std::string(1024, 'l');
            }
            written += store.Write(r) ? r.dump().size() + 20 : 0;
        }
        store.Sync();
        written = fs::file_size(dir / store::JournalStore::kJournal);
    } else {
        written = fs::file_size(dir / store::JournalStore::kJournal);
    }
    // The start below compacts: it runs on a copy, so that --reuse finds the journal again.
    fs::path run = dir;
    run += "-start";
    fs::remove_all(run);
    fs::copy(dir, run);
    struct Cleanup {
        fs::path path;
        ~Cleanup() { fs::remove_all(path); }
    } cleanup{run}; // after the database (and its compaction) is gone
    // Reading and checking alone, then the whole start.
    auto r0 = Clock::now();
    {
        store::JournalStore bare(run, {});
        bare.Load([](nlohmann::json&) { return std::string(); },
                  [](nlohmann::json&) { return std::string(); });
    }
    double readMs = Ms(Clock::now() - r0);
    auth::AuthService auth(std::string(32, 'k'), "bench");
    store::JournalStore store(run, {});
    rtdb::Database db(store, auth);
    auto t0 = Clock::now();
    double cpu0 = CpuMs();
    db.Open();
    auto ready = Clock::now();
    double cpu = CpuMs() - cpu0;
    std::printf(
        "restart: journal %.1f MiB, %ld records: ready in %.0f ms, %.0f ms of CPU (reading and checking "
        "alone %.0f ms)\n",
        written / 1048576.0, records, Ms(ready - t0), cpu, readMs);
}

void RoomSize() {
    auth::AuthService auth(std::string(32, 'k'), "bench");
    store::MemoryStore store;
    rtdb::Database db(store, auth);
    db.Open();
    Client a(db, auth, "userA");
    Client b(db, auth, "userB");
    // Both members listen on their room, as the game does.
    auto run = [&](const std::string& room, std::size_t fill) {
        std::string path = "/RoomCode/" + room;
        a.Send("q", {{"p", path}, {"h", ""}});
        b.Send("q", {{"p", path}, {"h", ""}});
        for (std::size_t i = 0; i < fill / 10240; ++i)
            a.Send("p", {{"p", path + "/bulk/" + std::to_string(i)}, {"d", std::string(10240, 'x')}});
        a.Wait();
        const int n = 20000;
        auto t0 = Clock::now();
        for (int i = 0; i < n; ++i)
            a.Send("p", {{"p", path + "/EncString"}, {"d", Envelope(i)}});
        a.Wait();
        return Ms(Clock::now() - t0) * 1000.0 / n;
    };
    double empty = run("1", 0);
    double full = run("2", 10u << 20);
    std::printf("room-size: small write %.1f us in an empty room, %.1f us in a room of 10 MiB (x%.2f)\n",
                empty, full, full / empty);
}

bool Compaction(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::atomic<bool> started{false}, finished{false};
    store::JournalOptions o;
    o.info = [&](std::string_view m) {
        if (m.starts_with("compacting")) started = true;
        if (m.starts_with("compacted")) finished = true;
        std::printf("  (%.*s)\n", static_cast<int>(m.size()), m.data());
    };
    store::JournalStore store(dir, o);
    auth::AuthService auth(std::string(32, 'k'), "bench");
    // Two users hold the seats of all 5,000 rooms: the room quota is lifted,
    // or nearly every write would be refused.
    rtdb::DatabaseOptions options;
    options.quotas.roomsPerUser = 1000000;
    rtdb::Database db(store, auth, options);
    db.Open();
    while (!finished) // the start's own compaction
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    started = finished = false;
    // Just under 64 MiB of tree and journal, in 5,000 rooms.
    Client a(db, auth, "userA");
    const std::string bulk(13000, 'x');
    auto journal = dir / store::JournalStore::kJournal;
    for (int i = 0; fs::file_size(journal) < (63u << 20); ++i) {
        a.Send("p", {{"p", "/RoomCode/" + RoomOf(i % 5000) + "/bulk"}, {"d", bulk}});
        if (i % 100 == 99) a.Wait();
    }
    a.Wait();
    // Small writes, each waiting for its acknowledgement, until a compaction
    // has run from start to end.
    Client w(db, auth, "userW");
    std::vector<double> during, before;
    // The slowest writes while the snapshot is written, and when (ms after its start).
    std::vector<std::pair<double, double>> slowest;
    Clock::time_point compactionStart{};
    for (int i = 0; i < 200000 && !(finished && during.size() > 0 && i % 500 == 0); ++i) {
        const bool over = finished;
        auto t0 = Clock::now();
        w.Send("p", {{"p", "/Status/" + RoomOf(i % 5000)}, {"d", Envelope(i)}});
        w.Wait();
        const double ms = Ms(Clock::now() - t0);
        // During: the compaction began before the write was acknowledged (the
        // write that starts it included) and had not ended when it was sent.
        const bool inside = started && !over;
        if (inside && compactionStart == Clock::time_point{}) compactionStart = t0;
        (inside ? during : before).push_back(ms);
        if (inside) slowest.emplace_back(ms, Ms(t0 - compactionStart));
    }
    auto report = [](const char* what, std::vector<double> v) {
        if (v.empty()) return std::printf("compaction: %s: no writes\n", what), void();
        std::sort(v.begin(), v.end());
        std::printf("compaction: %s: %zu writes, p50 %.2f / p99 %.2f / max %.2f ms\n", what, v.size(),
                    v[v.size() / 2], v[v.size() * 99 / 100], v.back());
    };
    report("while the snapshot is written", during);
    report("otherwise", before);
    std::sort(slowest.rbegin(), slowest.rend());
    for (std::size_t k = 0; k < std::min<std::size_t>(3, slowest.size()); ++k)
        std::printf("compaction: slowest %zu: %.2f ms, %.0f ms after the compaction began\n", k + 1,
                    slowest[k].first, slowest[k].second);
    const auto tree = fs::file_size(dir / store::JournalStore::kSnapshot);
    std::printf("compaction: snapshot of %.1f MiB\n", tree / 1048576.0);
    if (during.empty() || tree < (32u << 20)) {
        std::fprintf(
            stderr,
            "compaction: no writes while a large snapshot was written: the figure measures nothing\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    fs::path dir = fs::temp_directory_path() / ("velkoda-store-bench-" + std::to_string(::getpid()));
    std::uintmax_t journalMiB = 64;
    bool reuse = false;
    std::vector<std::string> what;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else if (a == "--reuse") // restart: load the journal a run with --dir left
            reuse = true;
        else if (a == "--journal-mib" && i + 1 < argc)
            journalMiB = std::stoull(argv[++i]);
        else
            what.push_back(a);
    }
    if (what.empty()) what = {"restart", "room-size", "compaction"};
    for (const auto& w : what) {
        if (w == "restart")
            Restart(dir, journalMiB << 20, reuse);
        else if (w == "room-size")
            RoomSize();
        else if (w == "compaction") {
            if (!Compaction(dir)) return 1;
        } else
            return std::fprintf(stderr, "unknown figure %s\n", w.c_str()), 2;
        if (refusals > 0)
            return std::fprintf(stderr, "%s: %ld writes were refused: the figures above measure nothing\n",
                                w.c_str(), refusals.load()),
                   1;
    }
    if (!reuse) fs::remove_all(dir);
    return 0;
}
