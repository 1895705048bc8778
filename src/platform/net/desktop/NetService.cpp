/*
 * Runs one I/O thread for network work and hands its results to whichever thread calls Poll,
 * through a queue of functions guarded by a mutex.
 */
#include "platform/net/detail/NetServiceImpl.h"

namespace velkoda::net {

NetService::NetService() : impl_(std::make_unique<Impl>()) {
    impl_->thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

// Stopping the context abandons pending operations instead of waiting for them, and completions
// still queued are not run.
NetService::~NetService() {
    impl_->work.reset();
    impl_->ioc.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

void NetService::Complete(std::function<void()> onMainThread) {
    std::lock_guard lock(impl_->mutex);
    impl_->completions.push_back(std::move(onMainThread));
}

std::size_t NetService::Poll() {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(impl_->mutex);
        ready.swap(impl_->completions);
    }
    // Completions may start new operations; those finish in a later Poll.
    for (auto& f : ready)
        f();
    return ready.size();
}

} // namespace velkoda::net
