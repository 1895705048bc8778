/*
 * Keeps the tables of HTTP routes, WebSocket paths and metrics sources, and answers requests from
 * them. Dispatch and MayWait both choose a route through Find, so they agree on the handler as
 * long as no route is added in between. One mutex guards the tables; handlers and metrics sources
 * are copied out under it and called after it is released.
 */
#include "server/core/Router.h"

#include "server/core/Log.h"

#include <exception>

namespace velkoda::server {

namespace {
// With prefix "/game", the paths "/game", "/game/x" and "/game?x" match but "/games" does not. A
// path shorter than the prefix fails the first comparison.
bool PrefixMatches(const std::string& prefix, const std::string& path) {
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    if (path.size() == prefix.size() || prefix.empty() || prefix.back() == '/') return true;
    const char next = path[prefix.size()];
    return next == '/' || next == '?';
}
} // namespace

void Router::AddRoute(std::string method, std::string pathPrefix, HttpHandler handler, HandlerWaits waits) {
    std::lock_guard lock(mutex_);
    routes_.push_back({std::move(method), std::move(pathPrefix), std::move(handler), waits});
}

void Router::AddWebSocket(std::string path, WebSocketHandler handler) {
    std::lock_guard lock(mutex_);
    sockets_.push_back({std::move(path), std::move(handler)});
}

void Router::AddMetrics(std::function<std::string()> source) {
    std::lock_guard lock(mutex_);
    metrics_.push_back(std::move(source));
}

std::string Router::MetricsText() const {
    std::vector<std::function<std::string()>> sources;
    {
        std::lock_guard lock(mutex_);
        // The copy lets sources run unlocked, so a slow one does not block request routing.
        sources = metrics_;
    }
    std::string text;
    for (const auto& source : sources)
        text += source();
    return text + refusals_.Text();
}

// The caller must hold mutex_ and use the pointer before releasing it, since a later AddRoute may
// reallocate routes_.
const Router::Route* Router::Find(const HttpRequest& request, bool& known) const {
    // The longest matching prefix owns the path; its method decides between
    // the handler and 405 (a catch-all "/" does not take a GET meant for a
    // POST-only endpoint). Routes are only added before the server starts.
    const Route* chosen = nullptr;
    known = false;
    std::size_t best = 0;
    for (const auto& route : routes_) {
        if (!PrefixMatches(route.prefix, request.path)) continue;
        if (known && route.prefix.size() < best) continue;
        // A longer prefix discards the earlier choice even if its own method does not fit: with
        // "*" on "/" and POST on "/login", GET "/login" ends as null with known true.
        if (!known || route.prefix.size() > best) chosen = nullptr;
        known = true;
        best = route.prefix.size();
        // Among equally long prefixes, the first added route that takes the method wins.
        if (!chosen && (route.method == "*" || route.method == request.method)) chosen = &route;
    }
    return chosen;
}

bool Router::MayWait(const HttpRequest& request) const {
    std::lock_guard lock(mutex_);
    bool known = false;
    const Route* route = Find(request, known);
    return route && route->waits == HandlerWaits::MayWait;
}

HttpResponse Router::Dispatch(const HttpRequest& request) const {
    HttpHandler chosen;
    bool pathKnown = false;
    {
        std::lock_guard lock(mutex_);
        if (const Route* route = Find(request, pathKnown)) chosen = route->handler;
    }
    if (!chosen) {
        if (pathKnown) return HttpResponse::Text(405, "method not allowed\n");
        return HttpResponse::Text(404, "not found\n");
    }
    try {
        return chosen(request);
    } catch (const std::exception& e) {
        Log(LogLevel::Error, "handler for " + request.method + " " + request.path + " failed: " + e.what());
    } catch (...) {
        Log(LogLevel::Error, "handler for " + request.method + " " + request.path + " failed");
    }
    // Reached only after a handler threw.
    return HttpResponse::Text(500, "internal error\n");
}

WebSocketHandler Router::FindWebSocket(const std::string& path) const {
    std::lock_guard lock(mutex_);
    for (const auto& route : sockets_)
        if (route.path == path) return route.handler;
    return {};
}

} // namespace velkoda::server
