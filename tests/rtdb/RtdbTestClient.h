#pragma once
// A connection to a Database without a socket: sends protocol messages and
// keeps what comes back, parsed.
#include "rtdb/Database.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velkoda::rtdb::test {

// Acknowledgements of a store on disk come from the database's flusher
// thread, so the sink is locked and Request waits for its answer.
class RecordingSink : public ClientSink {
  public:
    void Deliver(std::string message) override {
        std::lock_guard lock(mutex);
        messages.push_back(nlohmann::json::parse(message));
        arrived.notify_all();
    }
    // The database ended the connection (as a transport would, it detaches).
    void Disconnect() override { disconnected = true; }
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<nlohmann::json> messages;
    std::atomic<bool> disconnected{false};
};

class TestClient {
  public:
    explicit TestClient(Database& db) : db_(db), sink_(std::make_shared<RecordingSink>()) {
        id_ = db_.Attach(sink_, "127.0.0.1:1");
    }
    ~TestClient() { Close(); }

    void Close() {
        if (open_) db_.Detach(id_);
        open_ = false;
    }
    // As when the process under it dies: never detached.
    void Abandon() { open_ = false; }
    // Sends a request and returns the response to it (null if none came).
    nlohmann::json Request(const std::string& action, nlohmann::json body) {
        return AnswerTo(Start(action, std::move(body)));
    }
    // Sends a request without waiting; returns its number.
    std::int64_t Start(const std::string& action, nlohmann::json body) {
        std::int64_t r = next_++;
        Send({{"t", "d"}, {"d", {{"r", r}, {"a", action}, {"b", std::move(body)}}}});
        return r;
    }
    // The response to request r (null if none came within 5 s).
    nlohmann::json AnswerTo(std::int64_t r) {
        std::unique_lock lock(sink_->mutex);
        nlohmann::json answer = nullptr;
        sink_->arrived.wait_for(lock, std::chrono::seconds(5), [&] {
            for (const auto& m : sink_->messages)
                if (m["t"] == "d" && m["d"].contains("r") && m["d"]["r"] == r) {
                    answer = m["d"]["b"];
                    return true;
                }
            return false;
        });
        return answer;
    }
    std::string Status(const std::string& action, nlohmann::json body) {
        auto b = Request(action, std::move(body));
        return b.is_null() ? "none" : b["s"].get<std::string>();
    }
    bool Send(const nlohmann::json& msg) { return db_.Receive(id_, msg.dump()); }
    bool SendText(const std::string& text) { return db_.Receive(id_, text); }

    std::vector<nlohmann::json> Messages() const {
        std::lock_guard lock(sink_->mutex);
        return sink_->messages;
    }
    // Data pushes ("a":"d" or "m") received since the last call.
    std::vector<nlohmann::json> TakePushes() {
        std::vector<nlohmann::json> out;
        std::lock_guard lock(sink_->mutex);
        for (; seen_ < sink_->messages.size(); ++seen_) {
            const auto& m = sink_->messages[seen_];
            if (m["t"] == "d" && m["d"].contains("a")) out.push_back(m["d"]);
        }
        return out;
    }
    // Waits (bounded) until at least n data pushes came since the last take,
    // then takes them: a shared store pushes from its own threads.
    std::vector<nlohmann::json> WaitForPushes(std::size_t n,
                                              std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        {
            std::unique_lock lock(sink_->mutex);
            sink_->arrived.wait_for(lock, limit, [&] {
                std::size_t pushes = 0;
                for (std::size_t i = seen_; i < sink_->messages.size(); ++i) {
                    const auto& m = sink_->messages[i];
                    if (m["t"] == "d" && m["d"].contains("a")) ++pushes;
                }
                return pushes >= n;
            });
        }
        return TakePushes();
    }
    bool Disconnected() const { return sink_->disconnected; }
    ClientId Id() const { return id_; }

  private:
    Database& db_;
    std::shared_ptr<RecordingSink> sink_;
    ClientId id_ = 0;
    std::int64_t next_ = 1;
    std::size_t seen_ = 0;
    bool open_ = true;
};

} // namespace velkoda::rtdb::test
