#pragma once
// Routes of the one HTTP port. Every module of the server (the game endpoint,
// later the realtime database and the sign-in endpoints) registers here before
// the server starts; the HTTP sessions ask the router what to do with each request.
//
// - HTTP routes: method + path prefix -> handler. The longest matching prefix wins;
//   a prefix matches the whole path or a path that continues with "/" or "?"
//   ("/" matches every path). Method "*" accepts any method. A path whose longest
//   matching prefix has no route for the method gets 405.
// - WebSocket routes: exact path -> upgrade handler. The handler receives the TCP
//   stream and the upgrade request (server/core/WebSocketUpgrade.h) and owns the
//   connection from then on; it runs its session on the stream's executor.
#include "server/core/Counters.h"
#include "server/core/HttpMessage.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velkoda::server {

struct WebSocketUpgrade; // Beast types inside; see WebSocketUpgrade.h

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// Whether a handler may wait on something outside the process (Redis). Those
// run on the port's worker threads, so a slow answer never holds an I/O
// thread and the other connections on it.
enum class HandlerWaits { No, MayWait };
using WebSocketHandler = std::function<void(std::unique_ptr<WebSocketUpgrade>)>;

class Router {
  public:
    void AddRoute(std::string method, std::string pathPrefix, HttpHandler handler,
                  HandlerWaits waits = HandlerWaits::No);
    void AddWebSocket(std::string path, WebSocketHandler handler);

    // The answer to a plain request: the handler's, or 404/405. A handler that
    // throws gets 500 and a log line; the server keeps running.
    HttpResponse Dispatch(const HttpRequest& request) const;
    // Whether the handler Dispatch would run for request was added as one that may wait.
    bool MayWait(const HttpRequest& request) const;

    // The upgrade handler registered for this path, or an empty function.
    WebSocketHandler FindWebSocket(const std::string& path) const;

    // GET /metrics: the port's own refusals, then every source added here
    // (each returns Prometheus text).
    void AddMetrics(std::function<std::string()> source);
    std::string MetricsText() const;

    // What the port itself turned away (sockets over the caps, request heads
    // not complete in time), for /metrics.
    Counters& Refusals() const { return refusals_; }

  private:
    struct Route;
    // The route that owns the request's path and takes its method; known
    // tells a path without a route for the method (405) from an unknown one.
    const Route* Find(const HttpRequest& request, bool& known) const;

    struct Route {
        std::string method;
        std::string prefix;
        HttpHandler handler;
        HandlerWaits waits;
    };
    struct SocketRoute {
        std::string path;
        WebSocketHandler handler;
    };

    mutable std::mutex mutex_;
    std::vector<Route> routes_;
    std::vector<SocketRoute> sockets_;
    std::vector<std::function<std::string()>> metrics_;
    mutable Counters refusals_{
        "velkoda_http_refused_total",
        "Connections and requests the port turned away.",
        {"connections", "peer_connections", "header_timeout", "tls_handshake", "evicted", "bad_request"}};
};

} // namespace velkoda::server
