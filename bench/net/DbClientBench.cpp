// velkoda-bench-dbclient: what the game's database client costs on loopback
// against the in-process server. Prints, for two phones in one room: the
// sign-in, connect to first listen value, write to the other phone's
// notification (median, p95, max over many writes) and a 40 KB record.
// A timed driver, not a test: figures vary with the machine.
#include "platform/net/OnlineStack.h"
#include "rtdb/RtdbService.h"
#include "server/Server.h"
#include "server/core/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace velkoda;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Busy-polls (as a frame loop at full speed would) until pred holds; false after 10 s.
bool Spin(std::initializer_list<net::OnlineStack*> phones, const std::function<bool()>& pred) {
    // The condition is tested before the first poll, so one that already holds costs nothing. Only
    // the phones in the list are polled; one left out makes no progress through this loop.
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (Clock::now() > end) return false;
        for (auto* p : phones)
            p->Service().Poll();
        std::this_thread::yield();
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // At least 10 writes; text that isn't a number reads as 0 and so becomes 10 too.
    const int writes = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    server::SetLogLevel(server::LogLevel::Error);
    rtdb::RtdbOptions options;
    options.store = "memory";
    rtdb::RtdbService rtdbService(options, "");
    server::Server server;
    rtdbService.Register(server.Routes());
    server::ServerConfig config;
    // Port 0 lets the system pick a free one; Start returns the port in use, which both URLs below
    // are built from.
    config.port = 0;
    const auto port = server.Start(config);

    char pattern[] = "/tmp/velkoda-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern names the real directory from here on and is
    // what gets removed at the end.
    if (!mkdtemp(pattern)) return 1;
    net::OnlineSettings settings;
    settings.databaseUrl = "ws://127.0.0.1:" + std::to_string(port);
    settings.signInUrl = "http://127.0.0.1:" + std::to_string(port);
    settings.signInKey = "velkoda-local";

    net::OnlineStack a(settings, "");
    net::OnlineStack b(settings, "");
    const auto t0 = Clock::now();
    auto signIn = a.SignIn().SignInAnonymously();
    if (!Spin({&a}, [&] { return signIn->IsDone(); })) return 1;
    const auto t1 = Clock::now();
    auto subA = a.Db().Listen("RoomCode/10000001", [&](const net::DbSnapshot&) {});
    auto signInB = b.SignIn().SignInAnonymously();
    // The listener captures first and last by reference, so both are declared before subB and
    // outlive it.
    bool first = false;
    std::string last;
    // Phone b listens before its sign-in is done. t2 is taken once the sign-in completes and t3
    // once a value is in, so the second figure leaves the sign-in out.
    auto subB = b.Db().Listen("RoomCode/10000001", [&](const net::DbSnapshot& s) {
        first = true;
        last = s.valueJson;
    });
    if (!Spin({&a, &b}, [&] { return signInB->IsDone(); })) return 1;
    const auto t2 = Clock::now();
    // A flag rather than a look at last, because any value counts here, whatever its text.
    if (!Spin({&a, &b}, [&] { return first; })) return 1;
    const auto t3 = Clock::now();

    std::vector<double> latency;
    for (int i = 0; i < writes; ++i) {
        // The number makes each value different from the one before, so the wait below can't be
        // satisfied by an earlier notification. It compares text, so the value has to come back
        // exactly as it was written.
        const std::string value = "{\"EncString\":\"record " + std::to_string(i) + "\"}";
        const auto s = Clock::now();
        a.Db().SetRawJson("RoomCode/10000001", value);
        if (!Spin({&a, &b}, [&] { return last == value; })) return 1;
        // Milliseconds to microseconds: 0.25 ms is stored as 250.
        latency.push_back(Ms(Clock::now() - s) * 1000);
    }
    std::sort(latency.begin(), latency.end());
    const std::string big = "{\"EncString\":\"" + std::string(40000, 'x') + "\"}";
    // A single write, so this figure is one sample and not a median.
    const auto s = Clock::now();
    a.Db().SetRawJson("RoomCode/10000001", big);
    if (!Spin({&a, &b}, [&] { return last == big; })) return 1;
    const double bigMs = Ms(Clock::now() - s);

    std::printf("sign-in of a new user:              %.2f ms\n", Ms(t1 - t0));
    std::printf("connect, credential, first value:   %.2f ms (after the sign-in)\n", Ms(t3 - t2));
    // With 500 sorted writes the median is element 250, p95 is element 475 and the maximum is the
    // last one.
    std::printf("write -> other phone notified:      median %.0f us, p95 %.0f us, max %.0f us (%d writes)\n",
                latency[latency.size() / 2], latency[latency.size() * 95 / 100], latency.back(), writes);
    std::printf("40 KB record -> other phone:        %.2f ms\n", bigMs);
    std::filesystem::remove_all(pattern);
    rtdbService.Shutdown();
    server.Stop();
    return 0;
}
