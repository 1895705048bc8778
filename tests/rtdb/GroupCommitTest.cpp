// The acknowledgement of a write waits for the store's flush; listeners see
// the write at once. A store whose flush we hold shows it.
#include "RtdbTestClient.h"
#include "auth/AuthService.h"
#include "store/Store.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace velkoda::rtdb {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Write returns at once and Sync blocks until Open is called, so the test can look at the database
// between a write and its flush.
class GatedStore final : public store::Store {
  public:
    void Load(const store::LoadSink&, const store::LoadSink&) override {}
    bool Write(const json&) override {
        ++written;
        return true;
    }
    bool Sync() override {
        std::unique_lock lock(mutex);
        // Waiting on the flag as well as the signal means an Open that comes before Sync is not
        // missed. Nothing sets the flag back, so later flushes pass straight through.
        gate.wait(lock, [this] { return open; });
        ++syncs;
        return syncOk;
    }
    bool NeedsSync() const override { return true; }
    std::optional<std::uint64_t> BeginCompaction() override { return std::nullopt; }
    bool FinishCompaction(std::uint64_t, std::string_view) override { return true; }
    bool WantsCompaction() const override { return false; }
    std::string Describe() const override { return "gated"; }

    void Open() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        gate.notify_all();
    }

    std::mutex mutex;
    std::condition_variable gate;
    bool open = false;
    // Atomic because the test sets it without the mutex while Sync may be running on the
    // database's flusher thread.
    std::atomic<bool> syncOk{true};
    std::atomic<int> written{0}, syncs{0};
};

// Looks once and does not wait, unlike Status, so it can also show that an answer has not come.
bool Answered(const test::TestClient& c, int r) {
    for (const auto& m : c.Messages())
        if (m["t"] == "d" && m["d"].contains("r") && m["d"]["r"] == r) return true;
    return false;
}

TEST(GroupCommitTest, AckWaitsForTheFlushAndOneFlushCoversABatch) {
    GatedStore store;
    auth::AuthService auth(std::string(32, 's'), "demo");
    std::int64_t now = 1'800'000'000;
    Database db(store, auth);
    db.Open();
    test::TestClient a(db), b(db);
    ASSERT_EQ(a.Status("auth", {{"cred", auth.IssueIdToken("userA", now, now)}}), "ok"); // not journalled
    ASSERT_EQ(b.Status("auth", {{"cred", auth.IssueIdToken("userB", now, now)}}), "ok");
    ASSERT_EQ(b.Status("q", {{"p", "/RoomCode/1"}}), "ok");
    // Moves the read mark past anything the listen itself pushed, so the count below covers the
    // five writes alone.
    b.TakePushes();

    // Send is used because Status would wait five seconds for an acknowledgement the gate is
    // holding.
    for (int r = 10; r < 15; ++r)
        a.Send({{"t", "d"}, {"d", {{"r", r}, {"a", "p"}, {"b", {{"p", "/RoomCode/1"}, {"d", r}}}}}});
    EXPECT_EQ(b.TakePushes().size(), 5u); // seen at once
    std::this_thread::sleep_for(100ms);
    for (int r = 10; r < 15; ++r)
        EXPECT_FALSE(Answered(a, r)) << r; // not yet durable

    store.Open();
    // Polls for at most 200 × 10 ms, two seconds, so a lost acknowledgement fails the test and
    // does not hang it.
    for (int i = 0; i < 200 && !Answered(a, 14); ++i)
        std::this_thread::sleep_for(10ms);
    for (int r = 10; r < 15; ++r)
        EXPECT_TRUE(Answered(a, r)) << r;
    EXPECT_EQ(store.written, 5);
    EXPECT_LE(store.syncs, 2); // the first flush may start before the batch is complete

    // The gate is still open, so Sync returns false without waiting. Write has returned true by
    // then, yet the client must hear of the failure.
    store.syncOk = false;
    EXPECT_EQ(a.Status("p", {{"p", "/RoomCode/1"}, {"d", "lost"}}), "unavailable");
}

} // namespace
} // namespace velkoda::rtdb
