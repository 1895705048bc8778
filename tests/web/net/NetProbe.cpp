// A page that puts the browser's network backends through the game's uses of
// them, against velkoda-server on the page's own site: anonymous sign-in, a
// room record written, heard by a listener and read back, the game endpoint
// posted to, the connection dropped and the database back by itself, and an
// on-disconnect write carried out by the server. It prints "PROBE PASS" or
// "PROBE FAIL <step>: <why>" on the console, which the runner reads.
#include "platform/net/OnlineStack.h"
#include "platform/net/PageSite.h"

#include <emscripten/emscripten.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace velkoda::net;
using Clock = std::chrono::steady_clock;

namespace {

struct Step {
    const char* name;
    std::function<void()> start;
    std::function<bool()> done; // polled once per frame
};

struct Probe {
    std::unique_ptr<OnlineStack> stack;
    std::vector<Step> steps;
    std::size_t at = 0;
    bool started = false;
    Clock::time_point stepStart;
    std::string room =
        "RoomCode/" + std::to_string(10000000 + (Clock::now().time_since_epoch().count() % 80000000));
    std::vector<std::string> heard;
    std::shared_ptr<SignInTask> signIn;
    std::shared_ptr<DbSubscription> listen;
    std::shared_ptr<DbRead> read;
    std::shared_ptr<HttpRequest> post;
    std::string gameServer;
    int connections = 0;
    bool finished = false;

    void Fail(const std::string& why) {
        std::printf("PROBE FAIL %s: %s\n", steps[at].name, why.c_str());
        std::fflush(stdout);
        finished = true;
    }

    void Frame() {
        if (finished) return;
        stack->Service().Poll();
        if (at == steps.size()) {
            std::printf("PROBE PASS\n");
            std::fflush(stdout);
            finished = true;
            return;
        }
        Step& s = steps[at];
        if (!started) {
            started = true;
            stepStart = Clock::now();
            if (s.start) s.start();
        }
        if (finished) return;
        if (s.done()) {
            if (finished) return;
            std::printf("probe: %s ok\n", s.name);
            ++at;
            started = false;
        } else if (Clock::now() - stepStart > std::chrono::seconds(15)) {
            Fail("timed out");
        }
    }
};

Probe* g_probe = nullptr;

bool Heard(const std::string& json) {
    for (const auto& v : g_probe->heard)
        if (v == json) return true;
    return false;
}

} // namespace

int main() {
    static Probe p;
    g_probe = &p;
    const std::string site = PageSite();
    OnlineSettings settings;
    settings.databaseUrl = OnPageSite("ws://127.0.0.1:8765", site);
    settings.signInUrl = OnPageSite("http://127.0.0.1:8765", site);
    settings.signInKey = "velkoda-local";
    p.gameServer = OnPageSite("http://127.0.0.1:8765/Velkoda/default.php", site);
    std::printf("probe: page %s, database %s\n", site.c_str(), settings.databaseUrl.c_str());
    p.stack = CreateOnlineStack(settings, "");
    auto& db = p.stack->Db();

    p.steps = {
        {"reachability", nullptr, [&] { return p.stack->Reach().IsInternetAvailable(); }},
        {"sign-in", [&] { p.signIn = p.stack->SignIn().SignInAnonymously(); },
         [&] {
             if (!p.signIn->IsDone()) return false;
             if (p.signIn->Result() != SignInTask::Outcome::Succeeded) p.Fail(p.signIn->Error());
             return true;
         }},
        {"write and listen",
         [&] {
             p.listen = db.Listen(p.room, [&](const DbSnapshot& s) { p.heard.push_back(s.valueJson); });
             db.SetRawJson(p.room, R"({"EncString":"QUJD"})");
         },
         [&] { return Heard(R"({"EncString":"QUJD"})"); }},
        {"read", [&] { p.read = db.Read(p.room); },
         [&] {
             if (!p.read->IsDone()) return false;
             if (p.read->Result().valueJson != R"({"EncString":"QUJD"})")
                 p.Fail("read " + p.read->Result().valueJson);
             return true;
         }},
        {"game endpoint",
         [&] {
             p.post = p.stack->Http().PostForm(p.gameServer, {{"gsko68gju", "not an envelope"}});
         },
         [&] {
             if (!p.post->IsDone()) return false;
             if (p.post->Status() == 0) p.Fail("no answer: " + p.post->Error());
             return true;
         }},
        {"reconnect",
         [&] {
             p.connections = db.ConnectionCount();
             db.DropConnection();
         },
         [&] { return db.ConnectionCount() > p.connections && db.Connected(); }},
        {"write after reconnect", [&] { db.SetRawJson(p.room, R"({"EncString":"REVG"})"); },
         [&] { return Heard(R"({"EncString":"REVG"})"); }},
        {"on-disconnect",
         [&] {
             db.OnDisconnectSet(p.room, "null");
             // Heard by the server once the next write is answered; then drop.
             db.SetRawJson(p.room + "/x", "1");
         },
         [&] {
             static bool dropped = false;
             if (!dropped && Heard(R"({"EncString":"REVG","x":1})")) {
                 dropped = true;
                 db.DropConnection();
             }
             return dropped && p.heard.back() == "null";
         }},
    };
    // The steps live in the static probe: main returns while the page runs on.
    emscripten_set_main_loop([] { g_probe->Frame(); }, 0, false);
    return 0;
}
