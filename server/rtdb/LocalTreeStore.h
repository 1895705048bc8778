#pragma once
// The tree in this process's memory (the view is the tree itself), each write
// handed to a store::Store first: the journal on disk, or nothing for
// throwaway runs. Everything here is called under the database's lock, and
// every callback runs at once, on the caller's thread; only the
// acknowledgements of a store on disk wait for the flusher thread's next
// sync, which covers all writes made meanwhile (one disk flush per batch,
// never inside the lock).
#include "rtdb/TreeStore.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace velkoda::store {
class Store;
}

namespace velkoda::rtdb {

class LocalTreeStore final : public TreeStore {
  public:
    explicit LocalTreeStore(store::Store& store) : store_(store) {}
    ~LocalTreeStore() override;

    void Open(TreeView& view, TreeEvents& events) override;
    void Close() override;
    void Write(WriteRequest request, Done applied, std::function<void(bool ok)> durable) override;
    void Read(const Path& path, ReadDone done) override;
    void Watch(const Path&, Done done) override { done(WriteStatus::Ok); }
    void Unwatch(const Path&) override {}
    void HoldOnDisconnect(ClientId client, const OnDisconnectWrite& write, Done done) override;
    void ReleaseOnDisconnect(ClientId client, const OnDisconnectWrite& write) override;
    void ForgetOnDisconnect() override { onDisconnectUse_.clear(); }
    void WaitForCompaction() override;
    std::string Describe() const override;

  private:
    // Checks access, resolves and validates a set (merge=false) or merge; on
    // success fills changes. A set that names the hash of the value it
    // expects to replace (a transaction) is stale when the stored one differs.
    WriteStatus Prepare(const Identity& who, const Path& path, bool merge, const nlohmann::json& value,
                        std::vector<Change>& changes, const std::string* expectedHash = nullptr);
    // Journals and applies; the view's listeners are told.
    // ticket: the write's number in the journal (0 when nothing needs a sync).
    WriteStatus Commit(const Identity& who, const Path& path, bool merge, std::vector<Change> changes,
                       std::uint64_t& ticket);
    // A stored record or snapshot state, checked before anything of it is
    // applied; returns "" or what is wrong with it.
    std::string ApplyRecord(nlohmann::json& record);
    // Applies checked changes that uid made, keeping the rooms' members; the
    // values are moved into the tree (the paths stay).
    void ApplyChanges(const std::string& uid, std::vector<Change>& changes);
    std::string LoadSnapshot(nlohmann::json& state);
    // Hands the tree as it is now to a thread that writes it as the snapshot.
    void StartCompaction();
    void FlushLoop();
    WriteStatus Denied();

    store::Store& store_;
    TreeView* view_ = nullptr;
    TreeEvents* events_ = nullptr;
    struct Usage {
        std::size_t writes = 0;
        std::size_t bytes = 0;
    };
    std::map<std::string, Usage> onDisconnectUse_; // by uid

    // Group commit: writes journalled (written_) vs. known durable (synced_).
    // Guarded by flushMutex_, which is taken inside the database's lock or
    // alone by the flusher.
    std::mutex flushMutex_;
    std::uint64_t written_ = 0;
    std::uint64_t synced_ = 0;
    struct PendingAck {
        std::uint64_t ticket; // the write count when it was journalled
        std::function<void(bool)> durable;
    };
    std::vector<PendingAck> pendingAcks_;
    std::deque<std::pair<std::uint64_t, bool>> recentSyncs_; // (written up to, flushed ok)
    std::condition_variable flushWake_;
    bool stopping_ = false;
    std::atomic<bool> compacting_{false};
    std::thread compactor_;
    std::thread flusher_; // last: started when the store needs syncing, joined first
};

} // namespace velkoda::rtdb
