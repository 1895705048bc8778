#pragma once
// What the database's clients make the server hold, for the whole process:
// frames being assembled into messages and output queued for slow readers.
// Every connection charges what it holds here; the sum never passes the
// budget (by more than what is already being freed).
//
//   - A connection that has not signed in may hold a small allowance (a
//     database message before sign-in is a few hundred bytes).
//   - A signed-in connection's holding up to kSmallHolding may use the
//     whole budget; beyond that it may not take the last eighth, which is
//     kept for small holdings: an honest client's writes and acknowledgements
//     go on while others fill the rest with large messages.
//   - When a take does not fit, the connections not signed in that hold
//     something are closed first, oldest first; when what they hold is not
//     enough, the take is refused and the connection that asked is closed.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace velkoda::rtdb {

class ClientMemory {
  public:
    static constexpr std::size_t kSmallHolding = 64 * 1024;

    ClientMemory(std::size_t budget, std::size_t unsignedAllowance);

    std::size_t Budget() const { return budget_; }
    std::size_t UnsignedAllowance() const { return unsignedAllowance_; }
    std::size_t Used() const { return used_.load(); }

    // One connection's account. The connection keeps its own holding (what
    // it took and has not given back) and hands it in; the budget keeps the
    // holdings of the connections not signed in, oldest first, to close them
    // when the budget is short. close must only post the closing to the
    // connection, never wait for it.
    using HolderId = std::uint64_t;
    HolderId Open(std::function<void()> close);
    // Signed in: its holding is no longer taken back for others.
    void SignedIn(HolderId id);
    // The connection is gone: its holding is given back whole.
    void Close(HolderId id, std::size_t holding);

    // The holding grows from `holding` by `bytes`; false when it does not fit
    // (nothing is charged then).
    bool Take(HolderId id, std::size_t holding, std::size_t bytes, bool signedIn);
    void Give(HolderId id, std::size_t bytes, bool signedIn);
    // Whether a Take of bytes would fit now (without closing anyone for it).
    bool WouldFit(std::size_t holding, std::size_t bytes, bool signedIn) const;

  private:
    std::size_t CapFor(std::size_t holding, std::size_t bytes, bool signedIn) const;
    bool TryCharge(std::size_t bytes, std::size_t cap);
    // Closes unsigned holders, oldest first, until they held `bytes`; false when they hold less.
    bool ShedUnsigned(std::size_t bytes);

    struct Unsigned {
        std::function<void()> close;
        std::size_t held = 0;
        bool closing = false;
    };
    const std::size_t budget_;
    const std::size_t unsignedAllowance_;
    std::atomic<std::size_t> used_{0};
    std::mutex mutex_;
    std::map<HolderId, Unsigned> unsigned_; // by age
    HolderId next_ = 1;
};

} // namespace velkoda::rtdb
