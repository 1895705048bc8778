#pragma once
// Settings of velkoda-server, read from a TOML file:
//
//   [server]
//   listen = "127.0.0.1:8765"      # HOST:PORT; port 0 picks a free port
//   data_dir = "data"              # where stored state lives ("" = none)
//   threads = 0                    # I/O threads; 0 = one per core, at most 8
//   max_body_bytes = 65536
//   header_timeout_seconds = 5     # a request head must be complete this soon
//   read_timeout_seconds = 30      # then the body has this long
//   max_connections = 0            # open sockets; 0 = from the open-file limit
//   max_connections_per_peer = 256 # open sockets from one address
//   client_memory_mib = 256        # what database clients may make the server hold, in all
//   tls_cert = "cert.pem"          # with tls_key: the port speaks TLS only
//   tls_key = "key.pem"            #   (https://, wss://)
//
//   [game]
//   password = "..."               # envelope password, equal on every phone
//   latest_version = "1.0"         # the app version the version query reports
//   max_rooms = 100000             # rooms whose turn state is kept in memory
//   turn_store = "memory"          # or "redis://HOST:PORT/DB": shared by several servers
//   room_idle_seconds = 86400      # a shared store forgets a room idle this long
//   allow_unsigned = false         # serve throws and turn changes without an ID token
//   take_turn_after_seconds = 10   # the other seat may take a turn left sitting this long
//
//   [database]
//   store = "journal"              # "memory", or "redis://HOST:PORT/DB": the rooms
//                                  # shared by several database processes
//
//   [web]
//   root = "/srv/velkoda/web"      # the browser build served at "/" (default:
//                                  # the one installed beside the program)
//
// Every key is optional. Other tables belong to other modules and are left alone.
#include "server/core/HttpService.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velkoda::server {

// The envelope password every phone ships with; a deployment may change it
// here and in the game's settings together.
inline constexpr std::string_view kDefaultEnvelopePassword = "Q7kLm2pX9vRt4wZb8nHc3dJ";

// Where a shared turn store lives: "redis://HOST:PORT/DB" (HOST a name or an
// address, PORT default 6379, DB default 0).
struct RedisAddress {
    std::string host;
    std::uint16_t port = 6379;
    int db = 0;
    std::string ToString() const { return host + ":" + std::to_string(port) + "/" + std::to_string(db); }
};
std::optional<RedisAddress> ParseRedisUrl(std::string_view url);

// Where the database keeps its data, as the command line (--store) and the
// config file ([database] store) name it: "journal", "memory" or
// "redis://HOST:PORT/DB" (kind "redis"). Nothing for anything else.
struct StoreChoice {
    std::string kind;
    std::optional<RedisAddress> redis; // kind "redis": where
};
std::optional<StoreChoice> ParseStoreChoice(std::string_view value);
inline constexpr std::string_view kStoreChoices =
    "\"journal\", \"memory\" or \"redis://HOST:PORT/DB\" (DB 0 to 15, no user or password in it)";

struct GameSettings {
    std::string password{kDefaultEnvelopePassword};
    std::string latestVersion = "1.0";
    std::size_t maxRooms = 100000;
    std::optional<RedisAddress> redis; // turn_store; empty: "memory"
    std::chrono::seconds roomIdle{86400};
    bool allowUnsigned = false;
    // A turn left sitting this long (no throw, no pass) may be taken by a
    // forced change of the other seat: the game's presence threshold.
    std::chrono::seconds takeTurnAfter{10};
};

struct DatabaseSettings {
    std::string store;                 // "" (the default for the data dir), "journal", "memory", "redis"
    std::optional<RedisAddress> redis; // store = "redis://..."
};

struct ServerConfig {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8765;
    std::string dataDir;
    HttpLimits http;
    TlsFiles tls;
    GameSettings game;
    DatabaseSettings database;
    bool serveGame = true; // the game endpoint's route (off for a database-only role)
    std::string webRoot;   // empty: the installed web build, when there is one
    // What the database's clients together may make the process hold (frames
    // being joined, output queued), in MiB.
    std::size_t clientMemoryMiB = 256;
};

class ConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads and checks a config file. Throws ConfigError with a message that names
// the file and the offending key; never lets the TOML parser see bytes that are
// not plain UTF-8 text of a sane size.
ServerConfig LoadServerConfig(const std::filesystem::path& file);
ServerConfig ParseServerConfig(std::string_view text, const std::string& sourceName);

// "IP:PORT" or "[v6]:PORT" with a literal address. Empty on anything else.
std::optional<std::pair<std::string, std::uint16_t>> ParseListenAddress(std::string_view text);

// A version the game can compare: digits, optionally "." and digits.
bool IsDecimalVersion(std::string_view text);

} // namespace velkoda::server
