#pragma once
// The stores a Database test runs on: the local one (in memory), and the
// rooms in Redis, on a redis-server this test program starts on a loopback
// port (once, emptied before each test; the Redis runs are skipped when
// redis-server is not installed).
#include "Processes.h"

#include "rtdb/Database.h"
#include "rtdb/LocalTreeStore.h"
#include "server/core/Log.h"
#include "server/redis/RedisClient.h"
#include "server/redis/RedisTreeStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace velkoda::rtdb::test {

enum class StoreKind { Local, Redis };

inline std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Local ? "Local" : "Redis";
}

class TestRedis {
  public:
    static TestRedis& Get() {
        static TestRedis redis;
        return redis;
    }
    bool Available() const { return client_ != nullptr; }
    server::RedisAddress Address() const { return {"127.0.0.1", port_, 0}; }
    server::redis::RedisClient& Client() { return *client_; }
    void Empty() { client_->Run({"FLUSHALL"}); }
    // Freezes (SIGSTOP) or thaws Redis, as a hung one.
    void Freeze(bool frozen) { process_.Signal(frozen ? SIGSTOP : SIGCONT); }
    // Stops Redis and starts it again on the same port and files.
    void Restart() {
        process_.Stop(SIGKILL);
        Start();
    }
    const std::filesystem::path& Dir() const { return dir_; }

  private:
    TestRedis() {
        server::SetLogLevel(server::LogLevel::Error);
        bin_ = velkoda::testing::FindProgram("redis-server");
        if (bin_.empty()) return;
        char pattern[] = "/tmp/velkoda-rooms-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        dir_ = pattern;
        port_ = velkoda::testing::FreeLoopbackPort();
        Start();
        client_ = std::make_unique<server::redis::RedisClient>(Address(), 1);
        for (int i = 0; i < 500 && !client_->Run({"PING"}); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~TestRedis() {
        process_.Stop(SIGKILL);
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    void Start() {
        // Every acknowledged write is on disk before Redis answers.
        process_ = velkoda::testing::ChildProcess(
            {bin_, "--port", std::to_string(port_), "--bind", "127.0.0.1", "--dir", dir_.string(), "--save",
             "", "--appendonly", "yes", "--appendfsync", "always", "--daemonize", "no"},
            dir_ / "redis.out");
        if (client_)
            for (int i = 0; i < 500 && !client_->Run({"PING"}); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::string bin_;
    std::filesystem::path dir_;
    std::uint16_t port_ = 0;
    velkoda::testing::ChildProcess process_;
    std::unique_ptr<server::redis::RedisClient> client_;
};

// Quick leases, so a test sees a takeover within seconds.
inline server::redis::RedisTreeOptions QuickLeases() {
    server::redis::RedisTreeOptions o;
    o.lease = std::chrono::milliseconds(1000);
    o.renewEvery = std::chrono::milliseconds(200);
    return o;
}

inline std::unique_ptr<TreeStore> MakeTree(StoreKind kind, store::Store& local) {
    if (kind == StoreKind::Local) return std::make_unique<LocalTreeStore>(local);
    return std::make_unique<server::redis::RedisTreeStore>(TestRedis::Get().Address(), QuickLeases());
}

// Skips a Redis run when there is no redis-server; empties it otherwise.
#define VELKODA_NEEDS_STORE(kind)                                                                            \
    do {                                                                                                     \
        if ((kind) == ::velkoda::rtdb::test::StoreKind::Redis) {                                             \
            if (!::velkoda::rtdb::test::TestRedis::Get().Available())                                        \
                GTEST_SKIP() << "redis-server is not installed (Debian package redis-server)";               \
            ::velkoda::rtdb::test::TestRedis::Get().Empty();                                                 \
        }                                                                                                    \
    } while (false)

// Polls done (bounded): what a shared store does from its own threads.
inline bool Eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

} // namespace velkoda::rtdb::test
