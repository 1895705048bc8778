#pragma once
// An in-memory stand-in for the realtime database, for scene tests that run
// two phones in one process before the real client is wired in. Like the
// real service, it hands every notification and read result to the frame
// loop (Pump, hooked into each world's frame start), never inside the call
// that caused it. Values are kept as the JSON text written at each path; a
// path's children are the object's top-level keys.
#include "platform/engine/World.h"
#include "platform/net/Database.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velkoda::testing {

class MemoryDatabase : public net::Database {
  public:
    struct Write {
        std::string path, json;
    };

    void SetRawJson(const std::string& path, const std::string& json) override {
        writes.push_back({path, json});
        // Like the service, listeners hear of changes only.
        auto it = values.find(path);
        if (json == "null" ? it == values.end() : it != values.end() && it->second == json) return;
        if (json == "null")
            values.erase(path);
        else
            values[path] = json;
        for (auto& l : listeners_)
            if (l->path == path && l->live) Queue(l, path);
    }
    std::shared_ptr<net::DbSubscription> Listen(const std::string& path, net::DbListener listener) override {
        auto l = std::make_shared<Sub>();
        l->path = path;
        l->fn = std::move(listener);
        listeners_.push_back(l);
        Queue(l, path);
        return l;
    }
    std::shared_ptr<net::DbRead> Read(const std::string& path) override {
        ++reads;
        if (onRead) onRead(path);
        auto r = std::make_shared<MemRead>();
        if (silentReads) return r; // a service that never answers
        if (failReads) {
            pending_.push_back([r, error = readError] { r->Set({false, error, "null", 0}); });
        } else {
            pending_.push_back([this, r, path] { r->Set(Snapshot(path)); });
        }
        return r;
    }
    void OnDisconnectSet(const std::string& path, const std::string& json) override {
        onDisconnect.push_back({path, json});
    }
    bool Connected() const override { return connected; }

    // The service notices that a phone's connection ended.
    void Disconnect() {
        auto list = std::move(onDisconnect);
        onDisconnect.clear();
        for (auto& w : list)
            SetRawJson(w.path, w.json);
    }
    void Pump() {
        while (!pending_.empty()) {
            auto f = std::move(pending_.front());
            pending_.pop_front();
            f();
        }
    }
    void Attach(World& world) {
        world.AddFrameStartHook([this] { Pump(); });
    }
    std::size_t LiveListeners(const std::string& path) const {
        std::size_t n = 0;
        for (auto& l : listeners_)
            n += l->path == path && l->live;
        return n;
    }

    net::DbSnapshot Snapshot(const std::string& path) const {
        auto it = values.find(path);
        if (it == values.end()) return {true, "", "null", 0};
        return {true, "", it->second, TopLevelKeys(it->second)};
    }
    static std::size_t TopLevelKeys(const std::string& json) {
        if (json.empty() || json.front() != '{') return 0;
        std::size_t keys = 0;
        int depth = 0;
        bool inString = false, expectKey = true;
        for (std::size_t i = 0; i < json.size(); ++i) {
            char c = json[i];
            if (inString) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
                continue;
            }
            if (c == '"') {
                inString = true;
                if (depth == 1 && expectKey) ++keys, expectKey = false;
            } else if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']')
                --depth;
            else if (c == ',' && depth == 1)
                expectKey = true;
        }
        return keys;
    }

    std::map<std::string, std::string> values;
    std::vector<Write> writes;
    std::vector<Write> onDisconnect;
    std::function<void(const std::string&)> onRead;
    bool failReads = false;
    std::string readError = "network_error"; // what a failed read reports
    bool silentReads = false;                // reads that never complete
    bool connected = true;                   // what Connected() reports
    int reads = 0;

  private:
    struct Sub : net::DbSubscription {
        std::string path;
        net::DbListener fn;
        bool live = true;
        void Cancel() override { live = false; }
    };
    struct MemRead : net::DbRead {
        bool done = false;
        net::DbSnapshot snap;
        void Set(net::DbSnapshot s) {
            snap = std::move(s);
            done = true;
        }
        bool IsDone() const override { return done; }
        const net::DbSnapshot& Result() const override { return snap; }
    };
    void Queue(const std::shared_ptr<Sub>& l, const std::string& path) {
        net::DbSnapshot s = Snapshot(path);
        pending_.push_back([l, s] {
            if (l->live) l->fn(s);
        });
    }

    std::vector<std::shared_ptr<Sub>> listeners_;
    std::deque<std::function<void()>> pending_;
};

struct FixedReachability : net::Reachability {
    bool reachable = true;
    bool IsInternetAvailable() const override { return reachable; }
};

} // namespace velkoda::testing
