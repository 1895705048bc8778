/*
 * Gives each test a fresh server and a temporary folder, and builds client stacks that connect to
 * it. SetUp stores the chosen port, Settings turns it into URLs, and Phone puts a stack on its own
 * subfolder. Results are awaited through PollUntil, which runs the stacks' completions on the
 * test's thread, so every stack whose callbacks matter has to be in its list.
 */
#pragma once
// The real velkoda server (database, sign-in, game endpoint) in-process on
// a free loopback port with an in-memory store, and the frame loop in small.
#include "platform/net/OnlineStack.h"
#include "rtdb/RtdbService.h"
#include "server/Server.h"
#include "server/core/Log.h"
#include "server/game/InMemoryTurnStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace velkoda::testing {

// Polls the stacks' completions until pred holds; bounded.
inline bool PollUntil(std::initializer_list<net::NetService*> services, const std::function<bool()>& pred,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(8000)) {
    // The predicate is tested after each round of polls and once more after the deadline. Passing
    // one that stays false simply pumps the services for the whole limit.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        for (auto* s : services)
            s->Poll();
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

class OnlineServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server::SetLogLevel(server::LogLevel::Error);
        rtdb::RtdbOptions options;
        options.store = "memory";
        rtdbService = std::make_unique<rtdb::RtdbService>(options, "");
        // The routes and the game hookup are in place before Start, so the first request already
        // finds them.
        rtdbService->Register(server.Routes());
        rtdbService->ConnectGame(server, std::make_shared<server::game::InMemoryTurnStore>());
        server::ServerConfig config;
        config.port = 0;
        port = server.Start(config);
        // mkdtemp replaces the X's in this array, so it must be writable and is read only
        // afterwards.
        char pattern[] = "/tmp/velkoda-dbclient-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataRoot = pattern;
    }
    void TearDown() override {
        // The service goes down while the server it is registered with still runs.
        rtdbService->Shutdown();
        server.Stop();
        std::error_code ec;
        std::filesystem::remove_all(dataRoot, ec);
    }

    net::OnlineSettings Settings() const {
        net::OnlineSettings s;
        s.databaseUrl = "ws://127.0.0.1:" + std::to_string(port);
        s.signInUrl = "http://127.0.0.1:" + std::to_string(port);
        s.signInKey = "velkoda-local";
        return s;
    }
    // A phone: its own data folder, quick reconnects.
    std::unique_ptr<net::OnlineStack> Phone(const std::string& name) const {
        // Calling Phone twice with one name reuses the folder and thus the stored user; different
        // names give separate users.
        const auto dir = dataRoot / name;
        std::filesystem::create_directories(dir);
        net::RealtimeDatabaseOptions db;
        db.firstBackoff = std::chrono::milliseconds(50);
        return std::make_unique<net::OnlineStack>(Settings(), dir.string(), db);
    }
    bool SignIn(net::OnlineStack& phone) {
        auto task = phone.SignIn().SignInAnonymously();
        // Result is read only once the task is done; a timeout returns false without touching it.
        return PollUntil({&phone.Service()}, [&] { return task->IsDone(); }) &&
               task->Result() == net::SignInTask::Outcome::Succeeded;
    }

    std::unique_ptr<rtdb::RtdbService>
        rtdbService; // declared before the server, as the server's routes use it
    server::Server server;
    std::uint16_t port = 0;
    std::filesystem::path dataRoot;
};

// Collects a listener's snapshots.
struct Values {
    std::vector<net::DbSnapshot> seen;
    net::DbListener Listener() {
        return [this](const net::DbSnapshot& s) { seen.push_back(s); };
    }
    // Searches all snapshots seen so far, not just the latest, and compares the JSON text exactly.
    bool Has(const std::string& json) const {
        for (const auto& s : seen)
            if (s.ok && s.valueJson == json) return true;
        return false;
    }
};

} // namespace velkoda::testing
