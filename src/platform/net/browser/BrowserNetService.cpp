// The browser's NetService: no thread of its own (the page has one, and the
// browser does the I/O), only the queue of completions that Poll runs in the
// frame loop. A browser backend of a client queues its results here.
#include "platform/net/NetService.h"

#include <deque>
#include <utility>

namespace velkoda::net {

struct NetService::Impl {
    std::deque<std::function<void()>> completions;
};

NetService::NetService() : impl_(std::make_unique<Impl>()) {}

NetService::~NetService() = default;

std::size_t NetService::Poll() {
    // Completions queued while these run wait for the next frame, as on the desktop.
    std::deque<std::function<void()>> due;
    due.swap(impl_->completions);
    for (auto& f : due)
        f();
    return due.size();
}

void NetService::Complete(std::function<void()> onMainThread) {
    impl_->completions.push_back(std::move(onMainThread));
}

} // namespace velkoda::net
