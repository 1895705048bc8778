#pragma once
// The game's network thread. One NetService owns ONE background I/O thread on
// which every network operation of the game runs (HTTP now, the realtime
// database client later). Finished operations queue their completions; Poll()
// runs them on the calling thread, and the game's frame loop calls it once per
// frame, so results only ever change on the main thread.
#include <cstddef>
#include <functional>
#include <memory>

namespace velkoda::net {

class NetService {
  public:
    NetService();
    // Stops the I/O thread; operations still running are abandoned and their
    // completions never run.
    ~NetService();
    NetService(const NetService&) = delete;
    NetService& operator=(const NetService&) = delete;

    // Runs the completions queued since the last call, in the order they
    // finished. Returns how many ran.
    std::size_t Poll();

    // For the net module's clients: queue a completion for the next Poll().
    // Thread-safe.
    void Complete(std::function<void()> onMainThread);

    // The I/O context behind this service (net/detail/NetServiceImpl.h).
    struct Impl;
    Impl& GetImpl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

} // namespace velkoda::net
