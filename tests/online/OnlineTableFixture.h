#pragma once
// Two phones on the online table: scene worlds on manual clocks sharing the
// in-memory database, talking to the real game endpoint on loopback.
#include "../support/MemoryDatabase.h"
#include "../support/SceneHarness.h"
#include "common/CrossSceneRecord.h"
#include "online/OnlineTableController.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetService.h"
#include "server/Server.h"
#include "table/RecordedThrows.h"
#include "table/ThrowController.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace velkoda::testing {

struct SignedIn : net::Auth {
    bool signedIn = true;
    std::optional<net::AuthUser> CurrentUser() const override {
        if (!signedIn) return std::nullopt;
        return net::AuthUser{"uid-1", "", "anonymous", ""};
    }
    std::shared_ptr<net::SignInTask> SignInAnonymously() override { return nullptr; }
};

// A small recording set: in throw k every die slides k cm along x over ten poses.
inline std::shared_ptr<const RecordedThrows> TestRecordings() {
    auto r = std::make_shared<RecordedThrows>();
    for (int k = 0; k < 100; ++k) {
        RecordedThrow t;
        for (int f = 0; f <= 10; ++f) {
            std::array<DiePose, 6> pose{};
            for (int i = 0; i < 6; ++i)
                pose[static_cast<std::size_t>(i)].position = {0.01f * static_cast<float>(k * f) / 10, 0.4f,
                                                              static_cast<float>(i)};
            t.poses.push_back(pose);
        }
        r->throws.push_back(t);
    }
    return r;
}

class TablePhone {
  public:
    TablePhone(MemoryDatabase& db, net::HttpClient& http, std::uint16_t port, int type, std::string room,
               std::string mine, std::string theirs, std::uint32_t seed)
        : TablePhone(static_cast<net::Database&>(db), &auth, http, port, type, std::move(room),
                     std::move(mine), std::move(theirs), seed) {
        db.Attach(*h.world);
    }
    // With any database and sign-in (the real client and the real server).
    TablePhone(net::Database& db, net::Auth* signIn, net::HttpClient& http, std::uint16_t port, int type,
               std::string room, std::string mine, std::string theirs, std::uint32_t seed)
        : h(seed) {
        h.context.online.database = &db;
        h.context.online.auth = signIn ? signIn : &auth;
        h.context.online.http = &http;
        h.context.settings.gameServerUrl = "http://127.0.0.1:" + std::to_string(port);
        h.context.recordings = TestRecordings();
        RegisterScenes(*h.world, h.context);
        GameObject& o = h.world->CreateObject(CrossSceneRecord::kName);
        o.SetTag(CrossSceneRecord::kName);
        auto& c = o.AddComponent<CrossSceneRecord>();
        c.mode = "Anline";
        c.playerNumber = type;
        c.roomCode = std::move(room);
        c.ownProfile = std::move(mine);
        c.opponentProfile = std::move(theirs);
        h.world->DontDestroyOnLoad(o);
        container = &c;
    }
    void Start() { h.Load("Anline"); }
    // The table's components; a phone that has left the table fails the test
    // with the scene it is in instead of dereferencing nothing.
    OnlineTableController& Manager() { return Require(h.world->FindObjectOfType<OnlineTableController>()); }
    ThrowController& Table() { return Require(h.world->FindObjectOfType<ThrowController>()); }
    void Frame() { h.world->Advance(1.0 / 60.0); }
    bool Shown(const std::string& name) const { return h.Active(name); }

    template <class T> T& Require(T* component) const {
        if (!component)
            throw std::runtime_error("this phone is no longer on the online table (scene \"" +
                                     h.world->ActiveSceneName() + "\")");
        return *component;
    }

    SignedIn auth;
    SceneHarness h;
    CrossSceneRecord* container = nullptr;
};

// Runs frames on both phones (a little real time each, for the loopback
// server) until `done` holds; false after `seconds` of real time.
template <class F>
bool RunUntil(net::NetService& net, TablePhone& a, TablePhone& b, F done, double seconds = 5) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        net.Poll();
        a.Frame();
        b.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace velkoda::testing
