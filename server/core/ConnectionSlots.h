#pragma once
// Places for open sockets: one count for the whole port and one per peer
// address, so one client (or one address) cannot take every place. A place
// is held by a Slot and given back when the last copy of it goes, however
// the connection ended (an HTTP exchange, a WebSocket session, a refusal).
//
// A connection that has not shown it is someone (an HTTP exchange, a
// database connection not yet signed in) may be taken back: when the port is
// full, a newcomer gets the place of the oldest such connection, which is
// closed, so a flood of idle connections from many addresses cannot keep new
// clients out.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace velkoda::server {

class ConnectionSlots : public std::enable_shared_from_this<ConnectionSlots> {
  public:
    enum class Refusal { None, Full, PeerFull };
    using Slot = std::shared_ptr<void>;
    // Closes the connection; called once, from the accepting thread, so it
    // must only post the close to the connection's own strand.
    using Evict = std::function<void()>;

    ConnectionSlots(std::size_t total, std::size_t perPeer) : total_(total), perPeer_(perPeer) {}

    // A place for a connection from peer (an address without port), or an
    // empty Slot and why not.
    Slot Take(const std::string& peer, Refusal& why);

    // The connection may be taken back (replacing an earlier evict of it).
    static void MayEvict(const Slot& slot, Evict evict);
    // The connection has shown it is someone: it keeps its place.
    static void Keep(const Slot& slot);

    std::size_t Open() const;
    std::uint64_t Evicted() const { return evicted_.load(); }
    std::size_t OpenFrom(const std::string& peer) const;
    std::size_t Total() const { return total_; }
    std::size_t PerPeer() const { return perPeer_; }
    std::uint64_t Refused(Refusal why) const;

  private:
    struct Place;
    void Give(const std::string& peer, std::uint64_t id);
    // Evictions may run a little over the cap until the evicted sockets close.
    static constexpr std::size_t kEvictionSlack = 16;

    const std::size_t total_;
    const std::size_t perPeer_;
    mutable std::mutex mutex_;
    std::size_t open_ = 0;
    std::map<std::string, std::size_t> byPeer_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, Evict> evictable_; // oldest first
    std::atomic<std::uint64_t> evicted_{0};
    std::atomic<std::uint64_t> refusedFull_{0};
    std::atomic<std::uint64_t> refusedPeer_{0};
};

// Raises the soft limit on open files to the hard one and returns the
// resulting soft limit (0 when it cannot be read).
std::size_t RaiseFileLimit();

// The sockets the process can hold: the file limit less a reserve for the
// listening socket, the store's files, logs and the accept that is refused.
std::size_t ConnectionsForFileLimit(std::size_t fileLimit);

} // namespace velkoda::server
