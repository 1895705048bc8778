// NetService in the browser: no thread of its own. The page has one thread,
// so the I/O context runs inside Poll(), once per frame: timers that are due
// and work posted by the clients run first, then the completions they queued.
// The clients (database, sign-in) are the desktop's, unchanged; only their
// transports are the browser's (BrowserWsConnection.cpp, BrowserHttpClient.cpp).
//
// A hidden page gets no frames. So that its connections live on meanwhile
// (messages taken in, the database's pings answered, its silence limits
// measured against what really arrived, as the desktop's I/O thread goes on
// while its window is minimised), a page timer runs the I/O context, not the
// completions, whenever no frame has done so for a while. The completions,
// which reach the game, wait for its next frame.
#include "platform/net/detail/NetServiceImpl.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include <unordered_map>

namespace velkoda::net {

namespace {

constexpr double kIdleMs = 400; // no frame for this long: the timer steps in

struct Idle {
    long timer = 0;
    double lastPoll = 0;
};

std::unordered_map<NetService::Impl*, Idle>& Idles() {
    static std::unordered_map<NetService::Impl*, Idle> idles;
    return idles;
}

void RunWhileNoFrames(void* user) {
    auto* impl = static_cast<NetService::Impl*>(user);
    auto it = Idles().find(impl);
    if (it == Idles().end()) return;
    if (emscripten_get_now() - it->second.lastPoll < kIdleMs) return;
    impl->ioc.poll();
}

} // namespace

NetService::NetService() : impl_(std::make_unique<Impl>()) {
    Idle& idle = Idles()[impl_.get()];
    idle.lastPoll = emscripten_get_now();
    // Browsers run a hidden page's timers at most once a second: enough for
    // the database's 3 s probe and 8 s silence limit.
    idle.timer = emscripten_set_interval(RunWhileNoFrames, 500, impl_.get());
}

NetService::~NetService() {
    if (auto it = Idles().find(impl_.get()); it != Idles().end()) {
        emscripten_clear_interval(it->second.timer);
        Idles().erase(it);
    }
    impl_->work.reset();
    impl_->ioc.stop();
}

void NetService::Complete(std::function<void()> onMainThread) {
    impl_->completions.push_back(std::move(onMainThread));
}

std::size_t NetService::Poll() {
    if (auto it = Idles().find(impl_.get()); it != Idles().end()) it->second.lastPoll = emscripten_get_now();
    impl_->ioc.poll();
    std::deque<std::function<void()>> ready;
    ready.swap(impl_->completions);
    // Completions may start new operations; those finish in a later Poll.
    for (auto& f : ready)
        f();
    return ready.size();
}

} // namespace velkoda::net
