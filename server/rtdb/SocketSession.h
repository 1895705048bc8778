#pragma once
// The WebSocket side of the database: one session per connection on the
// stream's strand. Beast stays inside SocketSession.cpp.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace velkoda::server {
class Router;
}

namespace velkoda::rtdb {

class Database;

struct SessionLimits {
    std::chrono::seconds handshakeTimeout{10};
    // A connection that sends nothing for this long is gone: a WebSocket ping
    // goes out at half of it, and the on-disconnect writes run when it ends.
    // Short, so a phone whose network vanished is noticed by the other one
    // within seconds; live clients answer the ping.
    std::chrono::seconds idleTimeout{8};
    // A connection that has not signed in by then is closed: it can do
    // nothing without a credential, only hold a place.
    std::chrono::seconds authTimeout{5};
    std::size_t maxMessageBytes = 16u << 20;
    // Bytes waiting to be sent; past this the reader is too slow and dropped.
    std::size_t maxQueuedBytes = 32u << 20;
    // What all database connections together may make the server hold
    // (frames being joined, output queued), and what one that has not signed
    // in may hold (ClientMemory.h). A connection past its allowance is
    // closed (1009), or dropped as a slow reader.
    std::size_t clientMemoryBytes = 256u << 20;
    std::size_t unsignedBytes = 16u << 10;
    // Open database connections (each about 10 kB and one descriptor); an
    // upgrade beyond this is answered 503.
    std::size_t maxConnections = 20000;
};

// Registers the upgrade handler of path; each upgrade starts a session.
void AddSocketRoute(server::Router& router, const std::string& path, Database& db,
                    const SessionLimits& limits);

} // namespace velkoda::rtdb
