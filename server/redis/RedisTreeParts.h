#pragma once
// Private to RedisTreeStore (its three source files): what it keeps per
// room of the view, per write in progress and per queued command batch, and
// the conversions between the tree's values and Redis's leaves.
#include "server/redis/RedisTreeStore.h"

#include <chrono>
#include <functional>

namespace velkoda::server::redis {

using Clock = std::chrono::steady_clock;

// A change to a room as the scripts publish it.
struct RedisTreeStore::Change {
    rtdb::Path path;
    bool merge = false;
    std::vector<rtdb::Change> changes;
    std::vector<std::string> seats; // after the change
};

struct RedisTreeStore::View {
    int watchers = 0; // listens here that need the room
    bool subscribed = false;
    bool loaded = false; // the view holds the room as of version
    bool reloading = false;
    std::uint64_t version = 0;
    // Changes past version + 1, waiting for a read to close the gap.
    std::map<std::uint64_t, Change> ahead;
    Clock::time_point gapSince{};
    // Watch calls waiting for the room to be read, since when.
    std::vector<Done> waiting;
    Clock::time_point waitingSince{};
    // Acknowledgements of this process's writes, waiting for the view to show them.
    struct Ack {
        std::uint64_t version;
        std::function<void()> send;
        Clock::time_point since;
    };
    std::vector<Ack> acks;
    Clock::time_point idleSince = Clock::now();
};

struct RedisTreeStore::Job {
    std::vector<Command> commands;
    std::function<void(Replies)> done;
    bool locked = true; // done runs with the database's lock held
};

struct RedisTreeStore::WriteTask {
    rtdb::WriteRequest request;
    Done applied;
    std::function<void(bool)> durable;
    std::string area;
    std::string requestId;
    std::string onceId; // on-disconnect writes: their names, one a line
    std::string record; // what is published, when not the request's own (a batch's)
    // Set once the value was worked out against the stored one (increments,
    // transactions): the write goes only if the room is still at it.
    std::optional<std::uint64_t> basedOn;
    std::vector<rtdb::Change> changes;
    bool reserved = false;   // a seat of the user's quota is set aside for this room
    bool reconciled = false; // the user's room list was checked against the rooms
    int tries = 0;
};

// A path as the leaves' field names have it: "RoomCode/1/EncString".
std::string FieldOf(const rtdb::Path& path);
// Appends (field, JSON text) for every leaf of a stored-form value at field.
void AppendLeaves(const std::string& field, const nlohmann::json& value, std::vector<std::string>& out);
// The value at field from a script's (field, text) pairs, from index from on.
nlohmann::json Rebuild(const std::string& field, const std::vector<Reply>& pairs, std::size_t from);
// Sixteen random hex digits (process and request names).
std::string RandomId();
// A published write: "VERSION\nSEATS\nRECORD". False when it is not one.
bool ParseChange(const std::string& payload, std::uint64_t& version, RedisTreeStore::Change& change);
// The change a record ({"o","p","u","d"}) describes.
bool ChangeOfRecord(const nlohmann::json& record, RedisTreeStore::Change& change);

} // namespace velkoda::server::redis
