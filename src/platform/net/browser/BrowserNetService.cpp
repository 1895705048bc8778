// NetService in the browser: no thread of its own. The page has one thread,
// so the I/O context runs inside Poll(), once per frame: timers that are due
// and work posted by the clients run first, then the completions they queued.
// The clients (database, sign-in) are the desktop's, unchanged; only their
// transports are the browser's (BrowserWsConnection.cpp, BrowserHttpClient.cpp).
#include "platform/net/detail/NetServiceImpl.h"

namespace velkoda::net {

NetService::NetService() : impl_(std::make_unique<Impl>()) {}

NetService::~NetService() {
    impl_->work.reset();
    impl_->ioc.stop();
}

void NetService::Complete(std::function<void()> onMainThread) {
    impl_->completions.push_back(std::move(onMainThread));
}

std::size_t NetService::Poll() {
    impl_->ioc.poll();
    std::deque<std::function<void()>> ready;
    ready.swap(impl_->completions);
    // Completions may start new operations; those finish in a later Poll.
    for (auto& f : ready)
        f();
    return ready.size();
}

} // namespace velkoda::net
