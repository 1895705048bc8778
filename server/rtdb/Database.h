#pragma once
// The realtime database behind the WebSocket: who listens where, each
// connection's auth and on-disconnect writes, and the pushes; the tree itself
// is the TreeStore's (TreeStore.h): in this process's memory with a journal,
// or in Redis, shared with other database processes. Transport-free: a
// session hands in whole messages and gets whole messages back through its
// sink.
//
// Everything runs under one lock. What the connections send (attach, each
// message, detach) goes into one queue, and whichever thread finds the queue
// free works it off in batches while the others go back to their sockets: no
// I/O thread sleeps on the lock, and a batch left behind is the helper
// thread's. A connection's messages are handled strictly in the order they
// came: a request the store answers later (a shared store waits for Redis)
// holds the ones behind it until it is done, and the lock is never held
// while anyone waits. A write is checked, applied and pushed to every
// overlapping listener (the writer's own included) before it is
// acknowledged, and acknowledged only once the store has made it durable.
#include "rtdb/Identity.h"
#include "rtdb/ListenRegistry.h"
#include "rtdb/Metrics.h"
#include "rtdb/TreeStore.h"

#include "server/core/Counters.h"

#include <atomic>
#include <condition_variable>
#include <deque>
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
    // Ends the connection (the database no longer speaks for it); the
    // transport then detaches it as after any close.
    virtual void Disconnect() {}
    // The connection is being closed (dropped, or over): what it still asks
    // is not answered, so a client that is dropped costs no more work.
    virtual bool Closing() const { return false; }
    // The connection has signed in (with the database's lock held): the
    // transport may stop treating it as a stranger. Must not block.
    virtual void SignedIn() {}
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

struct DatabaseOptions {
    // Accept unsigned ("alg":"none") tokens and the "owner" credential.
    bool testMode = false;
    // Milliseconds since the epoch; the system clock when empty.
    std::function<std::int64_t()> clock;
    Quotas quotas;
    // Told of a request that failed inside the database (a bug: its
    // connection is ended, the server goes on); stderr when empty.
    std::function<void(const std::string&)> logError;
    // What the connections' messages waiting for the database may hold, in
    // bytes as they came: an I/O thread whose message would take the queue
    // past it waits until the queue has been taken (one message larger than
    // this waits for an empty queue). Without it a flood would outrun the
    // thread that works the queue off and grow it without end.
    std::size_t queueBudgetBytes = std::size_t{4} << 20;
};

class Database : private TreeEvents {
  public:
    // The tree in memory, journalled to store (LocalTreeStore).
    Database(store::Store& store, const auth::AuthService& auth, DatabaseOptions options = {});
    // The tree in a store of its own (a shared one).
    Database(std::unique_ptr<TreeStore> tree, const auth::AuthService& auth, DatabaseOptions options = {});
    ~Database() override;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Loads what the store kept (for a journal: the snapshot and journal,
    // then compacts them). Throws if it is unreadable or damaged
    // (store::DamagedStore says where).
    void Open();

    // Registers a connection and sends its handshake.
    ClientId Attach(std::shared_ptr<ClientSink> sink, std::string_view host);
    // One complete inbound message. False when it is not a protocol message
    // at all: the caller should close the connection. It may be handled
    // after this returns (on another thread): a connection whose request
    // cannot be handled (too many waiting, or a fault) is ended through its
    // sink's Disconnect.
    bool Receive(ClientId id, std::string_view message);
    // The connection has ended: its on-disconnect writes run (after any
    // request of it still in progress), then it is gone.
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
    // The value stored at path now (null when the store cannot say). Waits
    // for a shared store: for tests and tools, not for a connection's thread.
    nlohmann::json Read(const Path& path);
    std::string DescribeStore() const;

    // The room's members in seat order (the game endpoint's players 1 and 2),
    // as this process's view has them.
    std::vector<std::string> SeatsOf(const std::string& code) const;
    // Every room's members in the view, {code: [uids]}.
    nlohmann::json AllSeats() const;
    // Called, with the database lock held, whenever a room's members change
    // (empty: the room is over). It must only hand the change on, never block.
    using SeatListener = std::function<void(const std::string& code, const std::vector<std::string>& uids)>;
    void SetSeatListener(SeatListener listener);

  private:
    struct Client;
    // What a connection sent, in the queue.
    struct Job {
        enum class Kind { Attach, Message, Detach } kind;
        ClientId id = 0;
        std::shared_ptr<ClientSink> sink; // Attach
        std::string host;                 // Attach
        nlohmann::json message;           // Message
        std::size_t bytes = 0;            // Message: its size as it came
    };
    void Submit(Job job);
    // Works one batch of the queue off, unless another thread does.
    void Drain();
    // Works the queue as it is now off under the lock, then lets another
    // thread drain.
    void RunBatchAndLetGo();
    bool QueueEmpty();
    void Run(Job& job);
    // The helper thread: works the queue off whenever a batch left some.
    void HelpDrain();
    void AttachNow(ClientId id, std::shared_ptr<ClientSink> sink, const std::string& host);
    void ReceiveNow(ClientId id, nlohmann::json& message);
    void DetachNow(ClientId id);

    // TreeEvents
    void Changed(const Path& path, bool merge, const std::vector<Change>& changes) override;
    void Reloaded(const std::vector<Path>& roots) override;
    void SeatsChanged(const std::string& code, const std::vector<std::string>& uids) override;
    void ConnectionsLost() override;
    void RunLocked(std::function<void()> job) override;
    std::int64_t NowMs() const override { return Now(); }
    const Quotas& Limits() const override { return options_.quotas; }
    void CountRefused(std::string_view reason) override { refusals_.Add(reason); }

    std::int64_t Now() const;
    Client* Find(ClientId id);
    // Handles the connection's queued requests while none is in progress;
    // an ended connection whose queue is empty runs its on-disconnect writes.
    void Process(ClientId id);
    // A request the store answers later is done: the next may go.
    void Resume(ClientId id);
    void Handle(Client& c, const nlohmann::json& req);
    void Reply(Client& c, std::int64_t r, std::string_view status,
               const nlohmann::json& d = nlohmann::json::object());
    void HandleAuth(Client& c, std::int64_t r, const nlohmann::json& body);
    void HandleListen(Client& c, std::int64_t r, const nlohmann::json& body, bool add);
    void HandleWrite(Client& c, std::int64_t r, const std::string& action, const nlohmann::json& body);
    void HandleGet(Client& c, std::int64_t r, const nlohmann::json& body);
    void HandleOnDisconnect(Client& c, std::int64_t r, const std::string& action, const nlohmann::json& body);
    void CheckExpiry(Client& c);
    void CancelListen(Client& c, const Path& at, const ListenKey& key);
    // Runs the ended connection's next on-disconnect write; the last one
    // lets the connection go.
    void RunNextOnDisconnect(ClientId id);
    // The connection signs in as uid ("": signs out); keeps signedInByUser_.
    void SetUser(Client& c, std::string uid);
    // Counts a request the access rules turn away.
    WriteStatus Denied();
    // Replies with the status of a refused write.
    void Refuse(Client& c, std::int64_t r, WriteStatus s);

    std::unique_ptr<TreeStore> ownStore_;
    TreeStore& store_;
    const auth::AuthService& auth_;
    DatabaseOptions options_;
    mutable std::mutex mutex_;
    TreeView view_;
    SeatListener seatListener_;
    ListenRegistry listens_;
    Metrics metrics_;
    std::map<ClientId, std::unique_ptr<Client>> clients_;
    // Connections that ended with a request still in progress, or with
    // on-disconnect writes still running: gone for everyone else.
    std::map<ClientId, std::unique_ptr<Client>> ending_;
    std::atomic<ClientId> nextId_{1};
    mutable std::mutex queueMutex_; // guards queue_ alone, never held with mutex_ waited for
    std::vector<Job> queue_;
    std::size_t queuedBytes_ = 0;        // of the messages in queue_; with queueMutex_
    std::size_t queuePeakBytes_ = 0;     // the most queuedBytes_ has been; with queueMutex_
    std::condition_variable queueTaken_; // queue_ was taken into a batch
    std::atomic<bool> draining_{false};  // a thread works the queue off
    std::mutex helperMutex_;
    std::condition_variable helperWake_;
    bool helperWanted_ = false; // set until the helper found the queue empty
    bool helperStopping_ = false;
    std::thread helper_; // started when first wanted
    std::uint64_t dropped_ = 0;
    bool closed_ = false;
    std::map<std::string, std::size_t> signedInByUser_; // connections signed in here, by uid
    server::Counters refusals_{"velkoda_rtdb_refused_total",
                               "Database requests and connections refused, by reason.",
                               {"rooms", "on_disconnect", "on_disconnect_bytes", "listens", "connections",
                                "unauthenticated", "revoked", "access", "invalid", "too_big", "unavailable",
                                "user_connections", "memory"}};
};

} // namespace velkoda::rtdb
