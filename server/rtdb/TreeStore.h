#pragma once
// Where the data tree lives, behind the Database. Two stores:
//   LocalTreeStore   the tree in this process's memory, each write journalled
//                    to disk first (or nothing kept, for throwaway runs); the
//                    default, and the one the embedded game runs
//   RedisTreeStore   (server/redis) the rooms in Redis, shared by several
//                    database processes; each keeps in memory only the rooms
//                    its connections listen to
// The store checks and applies writes (access rules, value checks, quotas),
// answers reads, keeps the on-disconnect writes the connections registered,
// and keeps the Database's view of the tree up to date: for the local store
// the view is the tree itself, for a shared store the watched rooms, changed
// by this process's writes and by every other process's.
//
// Threading: every call into a store is made with the database's lock held,
// and every callback it makes (the TreeEvents and the done functions) runs
// with that lock held too; a store that works on its own threads takes the
// lock through TreeEvents::RunLocked. The one exception is the durable
// callback of Write, which may run later on any thread without the lock.
//
// Everything a store changes in the view is one room's (or one top-level
// area's) at a time, so the view can later be locked per room.
#include "rtdb/DataTree.h"
#include "rtdb/Identity.h"
#include "rtdb/ListenRegistry.h"
#include "rtdb/Path.h"
#include "rtdb/RoomMembers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace velkoda::rtdb {

// What one signed-in user may hold at a time. A request past a quota is
// refused with an error status and counted; the admin credential has none.
struct Quotas {
    std::size_t roomsPerUser = 10;        // rooms with a seat of theirs
    std::size_t onDisconnectPerUser = 16; // on-disconnect writes, over all connections
    std::size_t onDisconnectBytesPerUser = 64 * 1024;
    std::size_t listensPerConnection = 64;
    // Connections signed in as one user at once, on one process (a phone
    // needs one, two while it reconnects): filling the port takes as many
    // users as sockets / this.
    std::size_t connectionsPerUser = 4;
};

// What a write comes to: done, or refused with the status the client gets.
enum class WriteStatus { Ok, PermissionDenied, InvalidArgs, TooBig, Stale, Unavailable };

// One location a write replaces, with its new value in the stored form.
struct Change {
    Path path;
    nlohmann::json value;
};

// The tree as this process sees it (see the top of the file).
struct TreeView {
    DataTree tree;
    RoomMembers members;
};

// A write as a connection asked for it.
struct WriteRequest {
    Identity who;
    Path path;
    bool merge = false;
    nlohmann::json value; // as sent: server values still unresolved
    // A transaction's write names the hash of the value it expects to replace.
    std::optional<std::string> expectedHash;
    // An on-disconnect write's own name (OnDisconnectWrite::id): a store shared
    // by processes applies it at most once, whichever process runs it.
    std::string onceId;
};

// An on-disconnect write a connection registered, run when it ends.
struct OnDisconnectWrite {
    std::string id; // unique in this process: "<connection>:<number>"
    bool merge = false;
    Path path;
    nlohmann::json value;  // server values still unresolved: they resolve when run
    Identity who;          // as it was when the write was registered
    std::size_t bytes = 0; // its size as sent, for the user's quota
};

// Refusals a store counts, by the reasons of the database's /metrics family.
using CountRefusal = std::function<void(std::string_view reason)>;

// The Database's side, called by the store with the database's lock held.
class TreeEvents {
  public:
    virtual ~TreeEvents() = default;
    // The view changed at path (a set, or a merge of changes): push it to
    // every overlapping listener.
    virtual void Changed(const Path& path, bool merge, const std::vector<Change>& changes) = 0;
    // The view's part under each root was replaced as a whole (read again):
    // push it whole to every listener there.
    virtual void Reloaded(const std::vector<Path>& roots) = 0;
    // A room's members changed (empty: the room is over).
    virtual void SeatsChanged(const std::string& code, const std::vector<std::string>& uids) = 0;
    // This process may no longer speak for its connections (a shared store
    // found that the others took over its on-disconnect writes): every
    // connection is closed without running them; the clients come back.
    virtual void ConnectionsLost() = 0;
    // Runs job with the database's lock held (for a store's own threads).
    virtual void RunLocked(std::function<void()> job) = 0;
    virtual std::int64_t NowMs() const = 0;
    virtual const Quotas& Limits() const = 0;
    virtual void CountRefused(std::string_view reason) = 0;
};

class TreeStore {
  public:
    virtual ~TreeStore() = default;

    // Loads what was kept and starts the store's threads. Throws
    // store::DamagedStore or std::runtime_error when it cannot start.
    virtual void Open(TreeView& view, TreeEvents& events) = 0;
    // Stops the store's threads; no callback runs after it returns. Called
    // without the database's lock.
    virtual void Close() = 0;

    using Done = std::function<void(WriteStatus)>;
    // Checks and applies a write: applied(status) once the view shows it and
    // it was pushed (or at once, refused). For an accepted write, durable(ok)
    // follows once it is safe (ok false: it could not be made so), possibly
    // later on another thread without the lock; durable may be empty.
    virtual void Write(WriteRequest request, Done applied, std::function<void(bool ok)> durable) = 0;

    // Writes one after the other, each checked as Write does (refused ones
    // are left out); done once all have been applied. A connection's
    // on-disconnect writes: a shared store applies those of one room in one
    // step. This one writes them one by one.
    virtual void WriteBatch(std::vector<WriteRequest> requests, Done done) {
        WriteInTurn(std::make_shared<Batch>(Batch{std::move(requests), 0, std::move(done)}));
    }

    using ReadDone = std::function<void(WriteStatus, nlohmann::json value, std::vector<std::string> seats)>;
    // The value at path as stored now, and the members of its room (for the
    // access check, which the caller makes).
    virtual void Read(const Path& path, ReadDone done) = 0;

    // A listen at path begins: done(Ok) once the view holds path's room and
    // keeps it up to date, until as many Unwatch calls came.
    virtual void Watch(const Path& path, Done done) = 0;
    virtual void Unwatch(const Path& path) = 0;

    // Keeps an on-disconnect write under the user's quota (and, for a shared
    // store, where another process finds it should this one die).
    virtual void HoldOnDisconnect(ClientId client, const OnDisconnectWrite& write, Done done) = 0;
    // The write was cancelled, or has run: it no longer counts.
    virtual void ReleaseOnDisconnect(ClientId client, const OnDisconnectWrite& write) = 0;
    // Server shutdown: every held write is forgotten without running (the
    // clients register them again on their next connection).
    virtual void ForgetOnDisconnect() = 0;

    // Returns once a compaction in progress has finished (local store).
    virtual void WaitForCompaction() {}
    virtual std::string Describe() const = 0;

  protected:
    struct Batch {
        std::vector<WriteRequest> requests;
        std::size_t next = 0;
        Done done;
    };
    // Writes the batch's next request, and the one after once it is applied.
    void WriteInTurn(std::shared_ptr<Batch> batch) {
        if (batch->next == batch->requests.size()) {
            auto done = std::move(batch->done);
            return done(WriteStatus::Ok);
        }
        WriteRequest& request = batch->requests[batch->next++];
        Write(std::move(request), [this, batch](WriteStatus) { WriteInTurn(batch); }, {});
    }
};

} // namespace velkoda::rtdb
