#pragma once
// The realtime database behind the WebSocket: the tree, who listens where,
// room membership, each connection's auth and on-disconnect writes, and the
// store that makes acknowledged writes durable. Transport-free: a session
// hands in whole messages and gets whole messages back through its sink.
//
// Every call takes one lock, so a connection's messages are handled strictly
// in order and a write is journalled, applied and pushed to every overlapping
// listener (the writer's own included) as one step. With a store on disk the
// acknowledgement waits for the flusher thread's next sync, which covers all
// writes made meanwhile: one disk flush per batch, never inside the lock.
#include "rtdb/DataTree.h"
#include "rtdb/Identity.h"
#include "rtdb/ListenRegistry.h"
#include "rtdb/Metrics.h"
#include "rtdb/RoomMembers.h"

#include "server/core/Counters.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velkoda::auth {
class AuthService;
}
namespace velkoda::store {
class Store;
}

namespace velkoda::rtdb {

class ClientSink {
  public:
    virtual ~ClientSink() = default;
    // Called from any thread, mostly with the database lock held: queue the
    // text, never block or call back into the database. Waking the thread
    // that sends it goes through DeferredWakes::Run.
    virtual void Deliver(std::string message) = 0;
    // The connection is being closed (dropped, or over): what it still asks
    // is not answered, so a client that is dropped costs no more work.
    virtual bool Closing() const { return false; }
    // Whether a message of about this many bytes could be queued now; when
    // not, the connection is dropped as a slow reader and false comes back,
    // so the message need not be made at all.
    virtual bool Accepts(std::size_t bytes) {
        (void)bytes;
        return true;
    }
};

// Waking another thread costs a system call (and, on a virtual machine, often
// much more); done for every push with the database lock held, those wakes
// made the lock the server's bottleneck. While a DeferredWakes is open on a
// thread, the wakes its sinks ask for wait until it closes, which the
// database arranges to be just after the lock is released. The messages
// themselves are queued in order under the lock as before.
class DeferredWakes {
  public:
    DeferredWakes();
    ~DeferredWakes(); // runs the wakes put off (only the outermost one on a thread)
    DeferredWakes(const DeferredWakes&) = delete;
    DeferredWakes& operator=(const DeferredWakes&) = delete;
    // Runs wake now, or when the open DeferredWakes of this thread closes.
    static void Run(std::function<void()> wake);

  private:
    bool outermost_;
};

// What one signed-in user may hold at a time. A request past a quota is
// refused with an error status and counted; the admin credential has none.
struct Quotas {
    std::size_t roomsPerUser = 10;        // rooms with a seat of theirs
    std::size_t onDisconnectPerUser = 16; // on-disconnect writes, over all connections
    std::size_t onDisconnectBytesPerUser = 64 * 1024;
    std::size_t listensPerConnection = 64;
    // Connections signed in as one user at once (a phone needs one, two while
    // it reconnects): filling the port takes as many users as sockets / this.
    std::size_t connectionsPerUser = 4;
};

struct DatabaseOptions {
    // Accept unsigned ("alg":"none") tokens and the "owner" credential.
    bool testMode = false;
    // Milliseconds since the epoch; the system clock when empty.
    std::function<std::int64_t()> clock;
    Quotas quotas;
};

// What a write comes to: done, or refused with the status the client gets.
enum class WriteStatus { Ok, PermissionDenied, InvalidArgs, TooBig, Stale, Unavailable };

class Database {
  public:
    Database(store::Store& store, const auth::AuthService& auth, DatabaseOptions options = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Loads the snapshot and journal and compacts them. Throws if they are
    // unreadable or damaged (store::DamagedStore says where).
    void Open();

    // Registers a connection and sends its handshake.
    ClientId Attach(std::shared_ptr<ClientSink> sink, std::string_view host);
    // One complete inbound message. False when it is not a protocol message
    // at all: the caller should close the connection.
    bool Receive(ClientId id, std::string_view message);
    // The connection has ended: its on-disconnect writes run, then it is gone.
    void Detach(ClientId id);
    // Server shutdown: forget every connection without running their
    // on-disconnect writes (the clients reconnect and register them again).
    void DetachAll();

    // Whether the connection holds a valid credential now.
    bool SignedIn(ClientId id) const;
    // Signs every connection of uid out (the user was revoked): each gets
    // the protocol's auth-revoked notice. Returns how many there were.
    std::size_t SignOutUser(const std::string& uid);
    // Returns once a compaction in progress has written its snapshot.
    void WaitForCompaction();

    Stats GetStats() const;
    void CountDroppedClient();
    // Refusals by reason (quotas, connections), for /metrics.
    server::Counters& Refusals() { return refusals_; }
    nlohmann::json Read(const Path& path) const;

    // The room's members in seat order (the game endpoint's players 1 and 2).
    std::vector<std::string> SeatsOf(const std::string& code) const;
    // Every room's members, {code: [uids]}.
    nlohmann::json AllSeats() const;
    // Called, with the database lock held, whenever a room's members change
    // (empty: the room is over). It must only hand the change on, never block.
    using SeatListener = std::function<void(const std::string& code, const std::vector<std::string>& uids)>;
    void SetSeatListener(SeatListener listener);

  private:
    struct PendingWrite;
    struct Client;
    struct Change {
        Path path;
        nlohmann::json value;
    };

    std::int64_t Now() const;
    void Handle(Client& c, const nlohmann::json& req);
    void Reply(Client& c, std::int64_t r, std::string_view status,
               const nlohmann::json& d = nlohmann::json::object());
    void HandleAuth(Client& c, std::int64_t r, const nlohmann::json& body);
    void HandleListen(Client& c, std::int64_t r, const nlohmann::json& body, bool add);
    void HandleWrite(Client& c, std::int64_t r, const std::string& action, const nlohmann::json& body);
    void HandleGet(Client& c, std::int64_t r, const nlohmann::json& body);
    void HandleOnDisconnect(Client& c, std::int64_t r, const std::string& action, const nlohmann::json& body);
    void CheckExpiry(Client& c);
    // The connection signs in as uid ("": signs out); keeps signedInByUser_.
    void SetUser(Client& c, std::string uid);
    // The per-user on-disconnect totals; sign -1 gives back.
    void CountOnDisconnect(const std::string& uid, std::size_t bytes, int sign);

    // Counts a request the access rules turn away.
    WriteStatus Denied();
    // Replies with the status of a refused write.
    void Refuse(Client& c, std::int64_t r, WriteStatus s);

    // Checks access, resolves and validates a set (merge=false) or merge; on
    // success fills changes. A set that names the hash of the value it
    // expects to replace (a transaction) is stale when the stored one differs.
    WriteStatus Prepare(const Identity& who, const Path& path, bool merge, const nlohmann::json& value,
                        std::vector<Change>& changes, const std::string* expectedHash = nullptr);
    // Journals, applies and notifies.
    WriteStatus Commit(const Identity& who, const Path& path, bool merge, std::vector<Change> changes);
    // A stored record or snapshot state, checked before anything of it is
    // applied; returns "" or what is wrong with it.
    std::string ApplyRecord(nlohmann::json& record);
    std::string LoadSnapshot(nlohmann::json& state);
    // Hands the tree as it is now to a thread that writes it as the snapshot.
    void StartCompaction();
    void Notify(const Path& path, bool merge, const std::vector<Change>& changes);
    void Deliver(ClientId id, std::string message);
    void Acknowledge(Client& c, std::int64_t r);
    void FlushLoop();

    struct PendingAck {
        ClientId client;
        std::int64_t r;
        std::uint64_t ticket; // the write count when it was journalled
    };

    store::Store& store_;
    const auth::AuthService& auth_;
    DatabaseOptions options_;
    mutable std::mutex mutex_;
    DataTree tree_;
    RoomMembers members_;
    SeatListener seatListener_;
    ListenRegistry listens_;
    Metrics metrics_;
    std::map<ClientId, std::unique_ptr<Client>> clients_;
    ClientId nextId_ = 1;
    std::uint64_t dropped_ = 0;
    struct Usage {
        std::size_t writes = 0;
        std::size_t bytes = 0;
    };
    std::map<std::string, Usage> onDisconnectUse_;      // by uid
    std::map<std::string, std::size_t> signedInByUser_; // connections signed in, by uid
    server::Counters refusals_{"velkoda_rtdb_refused_total",
                               "Database requests and connections refused, by reason.",
                               {"rooms", "on_disconnect", "on_disconnect_bytes", "listens", "connections",
                                "unauthenticated", "revoked", "access", "invalid", "too_big", "unavailable",
                                "user_connections", "memory"}};

    // Group commit: writes journalled (written_) vs. known durable (synced_).
    std::uint64_t written_ = 0;
    std::uint64_t synced_ = 0;
    std::vector<PendingAck> pendingAcks_;
    std::condition_variable flushWake_;
    bool stopping_ = false;
    std::atomic<bool> compacting_{false};
    std::thread compactor_;
    std::thread flusher_; // last: started when the store needs syncing, joined first
};

} // namespace velkoda::rtdb
