#pragma once
// The database's rooms in Redis, shared by every database process that
// points there ([database] store = "redis://HOST:PORT/DB"). Keys and
// scripts: RedisKeys.h, RedisTreeScripts.h.
//
// - Each write, update and transaction is one script on the room's keys:
//   the access rule, the seat it takes, the change, the room's version and
//   the publication, atomically; it is acknowledged once the script answered
//   (Redis took it; how safe that is, is Redis's appendfsync). Values are
//   checked and server values resolved here first; an increment or a
//   transaction reads the room and writes only if its version is unchanged.
//   The rooms quota counts in Redis (the user's set of rooms, reserved
//   before a seat is taken), so it holds over every process.
// - A room some connection here listens to is in this process's view, kept
//   up to date through the room's channel: every change carries the room's
//   version, so a listener gets each change once, in order; a gap (a lost
//   connection, a change that overtook another) is mended by reading the
//   room again. A room nobody here listens to any more leaves the view
//   after a while.
// - On-disconnect writes are kept in Redis under the user's quota and under
//   this process's lease, renewed every second. A process that stops
//   renewing (killed) loses its lease after five seconds; a survivor then
//   takes it over and runs its connections' on-disconnect writes (each at
//   most once: the room remembers which ran).
// - Never blocks a connection's thread: the commands go out from this
//   store's own threads, in pipelines. While Redis does not answer, requests
//   are refused with "unavailable" (bounded by the client's timeout) and
//   answered again as soon as it does.
#include "rtdb/TreeStore.h"
#include "server/redis/RedisClient.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace velkoda::server::redis {

class RedisSubscriber;

struct RedisTreeOptions {
    // Leaves one room may hold: a write past this is refused as too big (a
    // room of the game holds two or three).
    std::size_t maxLeavesPerRoom = 10000;
    std::chrono::milliseconds lease{5000};
    std::chrono::milliseconds renewEvery{1000};
    // A room nobody here listens to leaves the view after this long.
    std::chrono::seconds viewKept{10};
    // Command threads. With one, the commands go out in the order they were
    // made (a cancelled on-disconnect write is gone before the next is held).
    unsigned threads = 1;
    // Per command. Longer than the game's: a write waits for Redis's disk
    // (appendfsync always), which a busy machine can hold up for a while,
    // and nothing here holds an I/O thread meanwhile.
    std::chrono::milliseconds timeout{2000};
};

class RedisTreeStore final : public rtdb::TreeStore {
  public:
    RedisTreeStore(RedisAddress address, RedisTreeOptions options = {});
    ~RedisTreeStore() override;

    void Open(rtdb::TreeView& view, rtdb::TreeEvents& events) override;
    void Close() override;
    void Write(rtdb::WriteRequest request, Done applied, std::function<void(bool ok)> durable) override;
    // Runs of writes into one room by one user go as one script each.
    void WriteBatch(std::vector<rtdb::WriteRequest> requests, Done done) override;
    void Read(const rtdb::Path& path, ReadDone done) override;
    void Watch(const rtdb::Path& path, Done done) override;
    void Unwatch(const rtdb::Path& path) override;
    void HoldOnDisconnect(rtdb::ClientId client, const rtdb::OnDisconnectWrite& write, Done done) override;
    void ReleaseOnDisconnect(rtdb::ClientId client, const rtdb::OnDisconnectWrite& write) override;
    void ForgetOnDisconnect() override;
    std::string Describe() const override;

    // Redis answers and the change feed is up (for /readyz).
    bool Ready() const;
    // This process's name in Redis (its lease); changes when it lost the lease.
    std::string ProcessId() const;
    const std::shared_ptr<RedisClient>& Client() const { return client_; }

    // Where the room of a path lives: its code, "/" for the admin's area
    // outside the rooms, nothing for the root and the two lists of rooms
    // (they span every room, which this store does not serve).
    static std::optional<std::string> AreaOf(const rtdb::Path& path);

    // The store's own records (RedisTreeParts.h).
    struct Job;
    struct WriteTask;
    struct View;
    struct Change;

  private:
    // The command threads.
    using Replies = std::optional<std::vector<Reply>>;
    void Send(std::vector<Command> commands, std::function<void(Replies)> locked);
    void SendUnlocked(std::vector<Command> commands, std::function<void(Replies)> done);
    void Queue(std::vector<Command> commands, std::function<void(Replies)> done, bool locked);
    Replies SendAndWait(std::vector<Command> commands);
    void CommandLoop();
    Command ScriptCall(const std::string& body, const std::vector<std::string>& keys,
                       std::vector<std::string> args) const;
    // An area's leaves under field ("": all of it), its version and seats, in one script.
    Command ReadCall(const std::string& area, std::string field) const;
    // Its answer: the array of those, or nothing when Redis gave none.
    static const Reply* ReadAnswer(const Replies& replies);

    // The write path (RedisTreeStore.cpp).
    void Step(std::shared_ptr<WriteTask> task);
    // Writes requests[from...] of a batch: a run of one room together, then the rest.
    void WriteRuns(std::shared_ptr<std::vector<rtdb::WriteRequest>> requests, std::size_t from, Done done);
    std::string OnceName(const std::string& id) const;
    void Finish(const std::shared_ptr<WriteTask>& task, rtdb::WriteStatus status);
    void Answered(const std::shared_ptr<WriteTask>& task, const Reply& reply);

    // The view (RedisTreeView.cpp).
    void Subscribed(const std::vector<std::string>& channels);
    void Arrived(std::vector<std::pair<std::string, std::string>>& messages);
    void FeedLost();
    void Accept(const std::string& area, std::uint64_t version, Change change, std::function<void()> ack);
    void Apply(const std::string& area, Change& change);
    void CatchUp(const std::string& area, View& view);
    void Reload(const std::string& area);
    void Loaded(const std::string& area, const Reply& reply);
    void SweepViews();

    // On-disconnect writes and the lease (RedisLease.cpp).
    void LeaseLoop();
    bool RenewLease();
    void TakeOver(const std::string& dead);

    RedisAddress address_;
    RedisTreeOptions options_;
    std::shared_ptr<RedisClient> client_;
    std::unique_ptr<RedisSubscriber> feed_;
    rtdb::TreeView* view_ = nullptr;
    rtdb::TreeEvents* events_ = nullptr;
    std::string publish_ = "SPUBLISH";           // PUBLISH before Redis 7
    std::map<std::string, std::string> scripts_; // digest -> body

    // The command threads' queue.
    std::mutex queueMutex_;
    std::condition_variable queueWake_;
    std::deque<std::unique_ptr<Job>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;

    // Under the database's lock.
    std::map<std::string, View> views_; // by area
    // The on-disconnect writes held in Redis for this process's connections:
    // write id -> (its field there, its user).
    std::map<std::string, std::pair<std::string, std::string>> held_;
    std::uint64_t requests_ = 0;
    std::string requestPrefix_;

    mutable std::mutex idMutex_;
    std::string processId_;
    std::mutex leaseMutex_;
    std::condition_variable leaseWake_;
    bool leaseStopping_ = false;
    std::thread leaseThread_;
};

} // namespace velkoda::server::redis
