#pragma once
// The protocol state of one RealtimeDatabase, living on the I/O thread:
// connection and reconnect, request numbers, listens with their cached
// values, the operations waiting for an answer. Every member function runs
// on the I/O thread; results reach the main thread through NetService::Complete.
#include <utility>

#include "platform/net/Database.h"
#include "platform/net/RealtimeDatabase.h"
#include "platform/net/detail/DbFrames.h"
#include "platform/net/detail/DbTree.h"
#include "platform/net/detail/NetServiceImpl.h"

#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <random>

namespace velkoda::net {

// A subscriber; `alive` is only read and written on the main thread.
struct DbSubscriberState {
    DbListener listener;
    bool alive = true;
};

struct DbReadState final : DbRead {
    bool done = false;
    DbSnapshot result;
    bool IsDone() const override { return done; }
    const DbSnapshot& Result() const override { return result; }
};

struct RealtimeDatabase::Core : std::enable_shared_from_this<RealtimeDatabase::Core> {
    Core(NetService& service, RealtimeDatabaseOptions options);

    // --- called through asio::post from the main thread ---
    void Write(std::string action, dbtree::Keys keys, nlohmann::json value);
    void AddListener(dbtree::Keys keys, std::shared_ptr<DbSubscriberState> sub);
    void RemoveListener(const dbtree::Keys& keys, const std::shared_ptr<DbSubscriberState>& sub);
    void StartRead(dbtree::Keys keys, std::shared_ptr<DbReadState> read);
    void SetToken(std::optional<std::string> token);
    void ExpectToken();
    void Drop();
    void Shutdown();

    NetService& service;
    RealtimeDatabaseOptions options;
    std::atomic<bool> connected{false};
    std::atomic<int> connections{0};
    std::function<void()> onTokenRejected; // set before use; runs on the main thread
    std::function<void(std::string path, std::string error)> onWriteRefused; // runs on the main thread

  private:
    struct Listen {
        nlohmann::json cache;  // the service's value at the path, as pushed
        bool complete = false; // the service has answered the listen
        bool pushed = false;   // a value came since the listen was (re)sent
        std::optional<std::string> delivered;
        std::vector<std::shared_ptr<DbSubscriberState>> subs;
    };
    enum class Kind { Stats, Auth, Unauth, Listen, Unlisten, Op, Read };
    struct Op { // a write, on-disconnect registration or read kept until answered
        std::string action;
        dbtree::Keys keys;
        nlohmann::json body;
        std::shared_ptr<DbReadState> read;
    };
    struct Sent {
        Kind kind;
        std::uint64_t opId = 0;
        dbtree::Keys keys;
    };

    void EnsureConnected();
    void Connect();
    void OnFrame(std::uint64_t generation, std::string frame);
    void OnClosed(std::uint64_t generation, const std::string& reason);
    void LinkLost();
    void ArmLiveness();
    void ScheduleReconnect();
    void HandleMessage(const nlohmann::json& message);
    void HandleControl(const nlohmann::json& control);
    void HandleHandshake(const nlohmann::json& data);
    void HandleResponse(std::int64_t r, const nlohmann::json& body);
    void HandlePush(const std::string& action, const nlohmann::json& body);
    void ApplyServerValue(const dbtree::Keys& at, const nlohmann::json& value);
    // What a subscriber sees at `keys`: the service's value with this
    // phone's unanswered writes on top; empty while neither tells the value.
    std::optional<nlohmann::json> VisibleValue(const dbtree::Keys& keys, const Listen& listen) const;
    void Deliver(const dbtree::Keys& keys, Listen& listen, bool force);
    void DeliverOverlapping(const dbtree::Keys& written);
    void CancelListen(const dbtree::Keys& keys, const std::string& error);
    void FinishRead(const std::shared_ptr<DbReadState>& read, DbSnapshot snapshot);
    void TokenRejected();
    bool SendIfOpen(Kind kind, const std::string& action, nlohmann::json body, std::uint64_t opId = 0,
                    dbtree::Keys keys = {});
    void SendAuth();
    void SendOp(std::uint64_t id, const Op& op);
    void SendFrames(const std::string& message);
    void ArmKeepalive();
    static DbSnapshot SnapshotOf(const nlohmann::json& value);

    boost::asio::io_context& ioc_;
    WsUrl configured_;        // from the settings
    std::string host_;        // host[:port] the service told us to use, else the configured one
    std::string attemptHost_; // where the current connection went
    std::string namespace_;
    std::string lastSession_;
    std::shared_ptr<WsConnection> socket_;
    std::uint64_t generation_ = 0;
    bool open_ = false; // the handshake arrived on the current socket
    bool connecting_ = false;
    bool reconnectPending_ = false;
    bool shutDown_ = false; // "s" from the service or the owner went away
    bool statsSent_ = false;
    dbframes::Assembler assembler_;
    std::int64_t nextRequest_ = 1;
    std::map<std::int64_t, Sent> sent_;

    std::optional<std::string> token_;
    bool tokenExpected_ = false;
    bool waitingForToken_ = false; // a connect is held back until the token comes
    int authFailures_ = 0;

    std::map<dbtree::Keys, Listen> listens_;
    std::map<std::uint64_t, Op> ops_; // in the order they were made
    std::uint64_t nextOp_ = 1;

    std::chrono::milliseconds backoff_;
    std::chrono::steady_clock::time_point openedAt_{};
    std::chrono::steady_clock::time_point lastTraffic_{};
    std::chrono::steady_clock::time_point lastInbound_{}; // the last frame the service sent
    std::chrono::steady_clock::time_point probeSentAt_{}; // the last ping sent
    boost::asio::steady_timer reconnectTimer_;
    boost::asio::steady_timer keepaliveTimer_;
    boost::asio::steady_timer tokenTimer_;
    boost::asio::steady_timer livenessTimer_;
    std::mt19937 random_{std::random_device{}()};
};

} // namespace velkoda::net
