// velkoda-game-load: game requests per second and their latency through the
// game endpoint's real HTTP path, with signed requests (ID tokens checked)
// and seats looked up, in three set-ups:
//   memory   one server, turns in its own memory, seats in a map
//   redis    one server, turns and seats in Redis
//   redis2   two servers on one Redis, requests alternating between them
// The servers run in this process (each with its own I/O threads and Redis
// connections); the clients are threads sending one request per connection,
// as the game does. Each client plays its own rooms: the holder throws, the
// other player has the turn changed, over and over.
//
//   velkoda-game-load --mode memory|redis|redis2 [--redis redis://127.0.0.1:6379/0]
//                     [--clients 16] [--rooms-per-client 4] [--seconds 10] [--threads 2]
#include "../../tests/server/GameAsk.h"

#include "auth/AuthService.h"
#include "rtdb/RtdbService.h"
#include "server/Server.h"
#include "server/core/Log.h"
#include "server/game/InMemoryTurnStore.h"
#include "server/redis/RedisKeys.h"
#include "server/redis/RedisSeatDirectory.h"
#include "server/redis/RedisTurnStore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

using namespace velkoda;
using Clock = std::chrono::steady_clock;

namespace {

// Seats kept in a map for memory mode. Server threads may ask at the same time, hence the lock; a
// room not in the map gives an empty list rather than nullopt.
class MapSeats : public server::game::SeatDirectory {
  public:
    std::optional<std::vector<std::string>> Seats(const std::string& room) override {
        std::lock_guard lock(mutex);
        const auto it = rooms.find(room);
        return it == rooms.end() ? std::vector<std::string>{} : it->second;
    }
    std::mutex mutex;
    std::map<std::string, std::vector<std::string>> rooms;
};

// Wall-clock seconds since the epoch, for the tokens; latencies use the steady Clock, which clock
// changes do not move.
std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int Usage() {
    std::fprintf(stderr, "usage: velkoda-game-load --mode memory|redis|redis2 [--redis URL] [--clients N] "
                         "[--rooms-per-client N] [--seconds S] [--threads N]\n");
    return 2;
}

} // namespace

// Sets up rooms, servers and client threads in that order, lets the clients run for the given
// time, then joins them and stops the servers before printing. Returns 2 for wrong arguments, and
// 1 when Redis does not answer or a request got a status other than 200.
int main(int argc, char** argv) {
    std::string mode = "memory", redisUrl = "redis://127.0.0.1:6379/0";
    int clients = 16, roomsPerClient = 4, seconds = 10;
    unsigned threads = 2;
    // Takes options in pairs; a last word without a value is not read. Text that is no number
    // becomes 0 in atoi, and std::max lifts it to 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--mode")
            mode = v;
        else if (a == "--redis")
            redisUrl = v;
        else if (a == "--clients")
            clients = std::max(1, std::atoi(v.c_str()));
        else if (a == "--rooms-per-client")
            roomsPerClient = std::max(1, std::atoi(v.c_str()));
        else if (a == "--seconds")
            seconds = std::max(1, std::atoi(v.c_str()));
        else if (a == "--threads")
            threads = static_cast<unsigned>(std::max(1, std::atoi(v.c_str())));
        else
            return Usage();
    }
    if (mode != "memory" && mode != "redis" && mode != "redis2") return Usage();
    server::SetLogLevel(server::LogLevel::Error);

    const auth::AuthService auth(std::string(32, 's'), "velkoda");
    const int servers = mode == "redis2" ? 2 : 1;
    auto mapSeats = std::make_shared<MapSeats>();
    auto memoryTurns = std::make_shared<server::game::InMemoryTurnStore>();
    const auto redisAt = server::ParseRedisUrl(redisUrl);
    if (mode != "memory" && !redisAt) return Usage();

    // The rooms and their seats: client c plays rooms c*R .. c*R+R-1, as users a<room> and b<room>.
    std::vector<std::string> rooms;
    // With 16 clients and 4 rooms each this makes 64 rooms; client 2 gets indices 8 to 11, the
    // rooms 90000008 to 90000011. No two clients share a room, so each can track the turn by
    // itself.
    for (int r = 0; r < clients * roomsPerClient; ++r)
        rooms.push_back(std::to_string(90000000 + r));
    if (mode == "memory") {
        for (const auto& room : rooms)
            mapSeats->rooms[room] = {"a" + room, "b" + room};
    } else {
        server::redis::RedisClient setup(*redisAt, 1);
        for (const auto& room : rooms) {
            // A turn left by an earlier run is deleted, because the workers start with player 1 as
            // the holder and would otherwise ask out of turn.
            const auto ok = setup.Pipeline({{"SET", server::redis::SeatsKey(room), "a" + room + " b" + room},
                                            {"DEL", server::redis::TurnKey(room)}});
            if (!ok) {
                std::fprintf(stderr, "velkoda-game-load: redis %s does not answer\n", redisUrl.c_str());
                return 1;
            }
        }
    }

    std::vector<std::unique_ptr<server::Server>> running;
    std::vector<std::uint16_t> ports;
    for (int s = 0; s < servers; ++s) {
        auto srv = std::make_unique<server::Server>();
        server::game::PlayerCheck check;
        check.uidOf = rtdb::RtdbService::TokenCheck(auth, false);
        if (mode == "memory") {
            check.seats = mapSeats;
            srv->SetTurnStore(memoryTurns);
        } else {
            // As a game-only process runs it: the seat check inside the turn step.
            auto client = std::make_shared<server::redis::RedisClient>(*redisAt, threads + 1);
            // In redis2 each server gets its own client and store, so the two share turns and
            // seats through Redis alone. The same store object serves as the turn store and as
            // seatedTurns.
            auto store = std::make_shared<server::redis::RedisTurnStore>(client, std::chrono::hours(1));
            check.seats = std::make_shared<server::redis::RedisSeatDirectory>(client);
            check.seatedTurns = store;
            srv->SetTurnStore(store);
        }
        srv->SetPlayerCheck(check);
        server::ServerConfig config;
        // Port 0 lets the system pick a free port; Start returns the one the clients then use.
        config.port = 0;
        config.http.threads = threads;
        config.http.maxConnections = 4096;
        ports.push_back(srv->Start(config));
        running.push_back(std::move(srv));
    }

    const online::Envelope envelope(server::GameSettings{}.password);
    std::atomic<bool> stop{false};
    std::atomic<long> failed{0};
    std::mutex latencyMutex;
    std::vector<double> latencies; // microseconds
    std::vector<std::thread> workers;
    const auto started = Clock::now();
    for (int c = 0; c < clients; ++c)
        workers.emplace_back([&, c] {
            std::vector<double> mine;
            // Who holds the turn in each room, 1 for user a and 2 for user b; 3 - h is the other
            // one.
            std::vector<int> holder(static_cast<std::size_t>(roomsPerClient), 1);
            std::vector<std::string> tokenA, tokenB;
            for (int r = 0; r < roomsPerClient; ++r) {
                const auto& room = rooms[static_cast<std::size_t>(c * roomsPerClient + r)];
                // Signed once up front, so issuing tokens stays out of the latencies.
                tokenA.push_back("Bearer " + auth.IssueIdToken("a" + room, Now(), Now()));
                tokenB.push_back("Bearer " + auth.IssueIdToken("b" + room, Now(), Now()));
            }
            for (long n = 0; !stop.load(std::memory_order_relaxed); ++n) {
                // Two requests in a row go to one room, a throw and then the turn change. With 4
                // rooms, n = 0 and 1 use room 0, n = 2 and 3 room 1, and n = 8 starts over.
                const auto r = static_cast<std::size_t>(n / 2 % roomsPerClient);
                const auto& room = rooms[static_cast<std::size_t>(c) * roomsPerClient + r];
                const bool throwing = n % 2 == 0;
                const int h = holder[r];
                const int asker = throwing ? h : 3 - h;
                const std::string text = throwing ? online::ThrowRequestText(room, asker)
                                                  : online::TurnChangeRequestText(room, asker);
                const auto t0 = Clock::now();
                // With two servers the even n, the throws, go to the first and the turn changes to
                // the second, so a change depends on what the other server left in Redis.
                const auto reply =
                    velkoda::testing::AskGame(ports[static_cast<std::size_t>(n) % ports.size()], envelope,
                                              text, asker == 1 ? tokenA[r] : tokenB[r]);
                const auto t1 = Clock::now();
                // Such a request is not timed and leaves the holder as it was; the loop goes on
                // with the next n.
                if (reply.status != 200) {
                    ++failed;
                    continue;
                }
                // The holder moves on only after an answered change, which keeps this copy in step
                // with the server's turn.
                if (!throwing) holder[r] = 3 - h;
                mine.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            }
            std::lock_guard lock(latencyMutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    // A worker ends its current request first, so elapsed can run past the asked seconds. After
    // the joins no thread adds to latencies, and the sort needs no lock.
    stop = true;
    for (auto& w : workers)
        w.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    for (auto& s : running)
        s->Stop();

    std::sort(latencies.begin(), latencies.end());
    // Needs the sorted list. The index is rounded down: with 1000 samples, p99 reads entry 989, as
    // 0.99 * 999 = 989.01. Microseconds become milliseconds, and an empty list gives 0.
    auto at = [&](double q) {
        return latencies.empty() ? 0.0
                                 : latencies[static_cast<std::size_t>(q * (latencies.size() - 1))] / 1000.0;
    };
    std::printf("mode %s: %d server(s), %u I/O thread(s) each, %d clients, %zu rooms, %.1f s\n", mode.c_str(),
                servers, threads, clients, rooms.size(), elapsed);
    std::printf("  answered %zu (%.0f requests/s), refused or failed %ld\n", latencies.size(),
                static_cast<double>(latencies.size()) / elapsed, failed.load());
    std::printf("  latency p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", at(0.5), at(0.99), at(1.0));
    return failed.load() == 0 ? 0 : 1;
}
