// The data folder when the disk fails or a file was changed by hand, and the
// frozen view of the tree that compaction writes while writes go on.
#include "RtdbTestClient.h"
#include "TempDir.h"
#include "auth/AuthService.h"
#include "auth/SecretFile.h"
#include "rtdb/DataTree.h"
#include "store/JournalStore.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace velkoda {
namespace {

using testing::ReadAll;
using testing::TempDir;

using nlohmann::json;
using rtdb::Path;
namespace fs = std::filesystem;

bool SnapshotCovers(const fs::path& dir, std::uint64_t seq) {
    return ReadAll(dir / store::JournalStore::kSnapshot).rfind(R"({"seq":)" + std::to_string(seq) + ",", 0) ==
           0;
}

bool Logged(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// The file size limit stands in for a full disk: writes past it fail (EFBIG)
// as they would with ENOSPC.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit r = saved_;
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

  private:
    rlimit saved_{};
};

TEST(StoreFailureTest, AFullDiskRefusesWritesAndLeavesNoHalfSnapshot) {
    TempDir dir;
    std::vector<std::string> warnings;
    std::mutex warnMutex;
    store::JournalOptions options;
    options.compactAfterBytes = 4096;
    options.warn = [&](std::string_view m) {
        std::lock_guard lock(warnMutex);
        warnings.emplace_back(m);
    };
    std::vector<std::string> acknowledged;
    std::string refused;
    {
        store::JournalStore store(dir.path, options);
        auth::AuthService auth(std::string(32, 'k'), "demo");
        rtdb::Database db(store, auth);
        db.Open();
        db.WaitForCompaction(); // the start's own
        rtdb::test::TestClient a(db);
        auto now = static_cast<std::int64_t>(::time(nullptr));
        ASSERT_EQ(a.Status("auth", {{"cred", auth.IssueIdToken("userA", now, now)}}), "ok");
        // A room big enough that its snapshot cannot be written under the limit.
        ASSERT_EQ(a.Status("p", {{"p", "/RoomCode/1/big"}, {"d", std::string(60000, 'b')}}), "ok");
        db.WaitForCompaction();
        ASSERT_TRUE(SnapshotCovers(dir.path, 1));
        const std::string snapshotBefore = ReadAll(dir.path / store::JournalStore::kSnapshot);

        FileSizeLimit limit(20000);
        // Small writes go on; the compactions they start cannot write the snapshot.
        for (int i = 0; i < 60; ++i) {
            std::string key = "/RoomCode/1/k" + std::to_string(i);
            ASSERT_EQ(a.Status("p", {{"p", key}, {"d", std::string(100, 'v')}}), "ok");
            acknowledged.push_back(key);
        }
        // One write the journal cannot take whole.
        refused = "/RoomCode/1/huge";
        EXPECT_EQ(a.Status("p", {{"p", refused}, {"d", std::string(25000, 'h')}}), "unavailable");
        EXPECT_EQ(db.Refusals().Get("unavailable"), 1u);
        ASSERT_EQ(a.Status("p", {{"p", "/RoomCode/1/after"}, {"d", 1}}), "ok");
        acknowledged.push_back("/RoomCode/1/after");
        db.WaitForCompaction();
        std::lock_guard lock(warnMutex);
        EXPECT_TRUE(Logged(warnings, "snapshot not written")) << "no compaction was tried under the limit";
        EXPECT_TRUE(Logged(warnings, "journal write failed"));
        EXPECT_TRUE(Logged(warnings, "journal writes work again"));
        EXPECT_FALSE(fs::exists(dir.path / (std::string(store::JournalStore::kSnapshot) + ".tmp")));
        EXPECT_EQ(ReadAll(dir.path / store::JournalStore::kSnapshot), snapshotBefore);
    }
    // Everything acknowledged is there; the refused write is not.
    warnings.clear();
    store::JournalStore store(dir.path, options);
    auth::AuthService auth(std::string(32, 'k'), "demo");
    rtdb::Database db(store, auth);
    db.Open();
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(db.Read(*Path::Parse("/RoomCode/1/big")).get<std::string>().size(), 60000u);
    for (const auto& key : acknowledged)
        EXPECT_FALSE(db.Read(*Path::Parse(key)).is_null()) << key;
    EXPECT_TRUE(db.Read(*Path::Parse(refused)).is_null());
}

// Killed at each step of a compaction: after the journal was set aside, with
// a half-written snapshot file, and after the snapshot but before the old
// journal was deleted. Every record comes back once, in order.
TEST(StoreFailureTest, AKillDuringACompactionLosesAndRepeatsNothing) {
    auto record = [](int i) {
        return json{{"o", "s"}, {"p", "/RoomCode/" + std::to_string(i)}, {"u", "u"}, {"d", i}};
    };
    auto loadAll = [](const fs::path& dir, std::vector<std::string>& warnings) {
        store::JournalOptions o;
        o.warn = [&](std::string_view m) { warnings.emplace_back(m); };
        auto s = std::make_unique<store::JournalStore>(dir, o);
        std::vector<json> seen;
        json snapshot;
        s->Load([&](json& v) { return snapshot = v, std::string(); },
                [&](json& r) { return seen.push_back(r), std::string(); });
        return std::make_tuple(std::move(s), snapshot, seen);
    };
    TempDir dir;
    std::vector<std::string> warnings;
    {
        auto [s, snap, seen] = loadAll(dir.path, warnings);
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(s->Write(record(i)));
        ASSERT_EQ(s->BeginCompaction(), 3u);
        for (int i = 4; i <= 5; ++i)
            ASSERT_TRUE(s->Write(record(i)));
        ASSERT_TRUE(s->Sync());
    } // killed before the snapshot was written
    std::ofstream(dir.path / (std::string(store::JournalStore::kSnapshot) + ".tmp")) << R"({"seq":3,"sta)";
    {
        auto [s, snap, seen] = loadAll(dir.path, warnings);
        ASSERT_EQ(seen.size(), 5u);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(seen[i]["d"], i + 1);
        // The snapshot up to 3 is written, then the kill comes before the
        // set-aside journal is deleted: simulate by putting it back.
        auto segment = dir.path / "rtdb.journal.00000000000000000003";
        ASSERT_TRUE(fs::exists(segment));
        fs::copy_file(segment, dir.path / "kept");
        ASSERT_TRUE(s->FinishCompaction(3, R"({"data":{"RoomCode":{"1":1,"2":2,"3":3}}})"));
        EXPECT_FALSE(fs::exists(segment));
        fs::rename(dir.path / "kept", segment);
    }
    auto [s, snap, seen] = loadAll(dir.path, warnings);
    EXPECT_EQ(snap["data"]["RoomCode"].size(), 3u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["d"], 4);
    EXPECT_EQ(seen[1]["d"], 5);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(s->Write(record(6)));
}

TEST(StoreFailureTest, ASecretFileOfAnotherSizeRefusesToStart) {
    for (std::string content : {std::string(32, 's') + "\n", std::string(31, 's'), std::string()}) {
        SCOPED_TRACE(content.size());
        TempDir dir;
        auto file = dir.path / auth::SecretFile::kFileName;
        std::ofstream(file, std::ios::binary) << content;
        ::chmod(file.c_str(), 0600);
        try {
            auth::SecretFile::LoadOrCreate(dir.path);
            ADD_FAILURE() << "a changed secret was used";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("32-byte secret"), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadAll(file), content);
    }
}

TEST(DataTreeTest, AFrozenViewStaysAsItWasWhileTheTreeChanges) {
    rtdb::DataTree tree;
    tree.Set(*Path::Parse("/a/x"), 1);
    tree.Set(*Path::Parse("/a/y"), {{"k", "v"}});
    tree.Set(*Path::Parse("/b"), "s");
    auto frozen = tree.Freeze();
    tree.Set(*Path::Parse("/a/x"), 2);
    tree.Set(*Path::Parse("/a/y/k"), nullptr);
    tree.Set(*Path::Parse("/b/deeper"), 3);
    tree.Set(*Path::Parse("/c"), json::object()); // no data: nothing is stored
    std::string text;
    frozen.AppendText(text);
    EXPECT_EQ(text, R"({"a":{"x":1,"y":{"k":"v"}},"b":"s"})");
    EXPECT_EQ(tree.Root(), (json{{"a", {{"x", 2}}}, {"b", {{"deeper", 3}}}}));
    EXPECT_EQ(tree.Text(*Path::Parse("/a")), R"({"x":2})");
    tree.Set(Path(), nullptr);
    EXPECT_EQ(tree.Text(Path()), "null");
    text.clear();
    frozen.AppendText(text);
    EXPECT_EQ(text, R"({"a":{"x":1,"y":{"k":"v"}},"b":"s"})");
}

} // namespace
} // namespace velkoda

namespace velkoda {
namespace {

// A snapshot of several megabytes is written in steps and the journals it
// covers removed in steps: what comes back is every byte, and nothing of
// the renamed journal is left.
TEST(StoreCompaction, ALargeSnapshotWrittenInStepsReadsBackWhole) {
    TempDir dir;
    std::string big;
    for (int i = 0; big.size() < (7u << 19); ++i) // 3.5 MiB, not a whole number of steps
        big += std::to_string(i % 10);
    {
        store::JournalStore store(dir.path);
        store.Load([](json&) { return std::string(); }, [](json&) { return std::string(); });
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(store.Write({{"o", "s"}, {"p", "/RoomCode/1/k" + std::to_string(i)}, {"d", big}}));
        ASSERT_TRUE(store.Sync());
        const auto seq = store.BeginCompaction();
        ASSERT_TRUE(seq);
        const std::string state = json{{"data", {{"RoomCode", {{"1", {{"k", big}}}}}}}}.dump();
        ASSERT_TRUE(store.FinishCompaction(*seq, state));
    }
    for (const auto& e : fs::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().rfind("rtdb.journal.", 0), std::string::npos)
            << e.path() << " is left";
    store::JournalStore again(dir.path);
    json loaded;
    again.Load(
        [&](json& state) {
            loaded = std::move(state);
            return std::string();
        },
        [](json&) { return std::string(); });
    ASSERT_TRUE(loaded.is_object());
    EXPECT_EQ(loaded["data"]["RoomCode"]["1"]["k"], big);
}

} // namespace
} // namespace velkoda
