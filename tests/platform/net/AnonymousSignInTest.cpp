// The sign-in component in a headless world, against the in-process server:
// a first start signs a new user in, the next start reuses it, and without
// the platform's services the component stays silent. Tokens never reach the log.
#include "OnlineServerFixture.h"

#include "online/AnonymousSignIn.h"
#include "platform/engine/Log.h"
#include "platform/engine/World.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

using namespace velkoda;
using namespace velkoda::testing;

namespace {

// Sets up state that outlives a single test: the component's shared pointer and the log's sink are
// static, so both are reset before and after a test. The base class starts first and stops last.
class AnonymousSignInTest : public OnlineServerTest {
  protected:
    void SetUp() override {
        OnlineServerTest::SetUp();
        AnonymousSignIn::sharedAuth = nullptr;
        Log::KeepOn(true);
        // The sink holds this fixture's address. TearDown has to remove it, or later log lines
        // would be written into a destroyed object.
        Log::SetSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    void TearDown() override {
        Log::SetSink(nullptr);
        Log::KeepOn(false);
        AnonymousSignIn::sharedAuth = nullptr;
        OnlineServerTest::TearDown();
    }

    // One app start: a world whose first scene holds the component.
    void RunStart(net::OnlineStack* phone, const std::string& name, bool withServices = true) {
        // Runs until the component logs one of its two outcomes or 400 frames have passed. The
        // world dies on return, so what a test needs from it is copied out; the phone belongs to
        // the caller and must outlive the call.
        ManualClock clock;
        HeadlessDevice device;
        const auto dir = (dataRoot / name).string();
        World world(WorldOptions{.clock = &clock, .device = &device, .dataDir = dir, .seed = 1});
        // Replies from the server are handled when the service is polled, so without this hook no
        // sign-in would finish.
        world.AddFrameStartHook([phone] { phone->Service().Poll(); });
        world.RegisterScene("First", [&](World& w) {
            auto& signin = w.CreateObject("Services").AddComponent<AnonymousSignIn>();
            if (withServices) {
                signin.authService = &phone->SignIn();
                signin.database = &phone->Db();
                signin.databaseUrl = Settings().databaseUrl;
            }
        });
        world.RegisterScene("Next", [](World&) {});
        world.LoadSceneNow("First");
        // The clock is manual but the server answers in real time, hence the short sleep. Without
        // services neither line appears and the loop runs to its end. The odd capitals must match
        // the logged text exactly.
        for (int i = 0; i < 400 && !Logged("ProviderId: ") && !Logged("User ALready Exists"); ++i) {
            world.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The component's object outlives a scene change.
        world.LoadSceneNow("Next");
        world.Frame();
        // Read before the world goes out of scope, after the scene change has run.
        survived = world.Find("Services") != nullptr;
    }
    // True if a line begins with the given text; rfind with position 0 looks at the start of the
    // line and nowhere else.
    bool Logged(const std::string& start) const {
        for (const auto& l : lines)
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }

    std::vector<std::string> lines;
    bool survived = false;
};

TEST_F(AnonymousSignInTest, SignsInOnceAndReusesTheUserAtTheNextStart) {
    std::string uid;
    {
        auto phone = Phone("p");
        RunStart(phone.get(), "p");
        ASSERT_TRUE(phone->SignIn().CurrentUser());
        uid = phone->SignIn().CurrentUser()->uid;
        EXPECT_EQ(AnonymousSignIn::sharedAuth, &phone->SignIn());
        EXPECT_TRUE(survived);
        EXPECT_TRUE(Logged("User signed in successfully"));
        EXPECT_TRUE(Logged("ProviderId: anonymous"));
    }
    // Reads the stored user straight from disk to learn the real tokens, which are then searched
    // for in the log.
    std::ifstream in(dataRoot / "p" / net::OnlineStack::kUserFile);
    std::stringstream text;
    text << in.rdbuf();
    const auto stored = nlohmann::json::parse(text.str());
    // Neither the user id nor a token shows up in anything logged, at the
    // first start or at a later one.
    auto nothingSecretLogged = [&] {
        for (const std::string& secret :
             {uid, stored["idToken"].get<std::string>(), stored["refreshToken"].get<std::string>()})
            for (const auto& l : lines)
                EXPECT_EQ(l.find(secret), std::string::npos) << l;
    };
    // Has to run before the lines are cleared, so that the first start is covered too.
    nothingSecretLogged();

    lines.clear();
    // Still points into the first phone, which is gone by now.
    AnonymousSignIn::sharedAuth = nullptr;
    auto again = Phone("p");
    RunStart(again.get(), "p");
    EXPECT_TRUE(Logged("User ALready Exists"));
    EXPECT_FALSE(Logged("User signed in successfully"));
    nothingSecretLogged();
}

TEST_F(AnonymousSignInTest, WithoutThePlatformServicesNothingHappens) {
    auto phone = Phone("q");
    RunStart(phone.get(), "q", false);
    // Demands an empty log, so even a warning about the absent services would fail the test.
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(AnonymousSignIn::sharedAuth, nullptr);
    EXPECT_FALSE(phone->SignIn().CurrentUser());
}

TEST_F(AnonymousSignInTest, AFailedSignInIsLoggedAsAnError) {
    // A copy, so the broken address stays within this test.
    auto settings = Settings();
    settings.signInUrl += "/nowhere";
    net::OnlineStack phone(settings, (dataRoot / "r").string());
    std::filesystem::create_directories(dataRoot / "r");
    ManualClock clock;
    HeadlessDevice device;
    // Builds its own world because RunStart waits for other lines and would not stop at the
    // failure message.
    World world(
        WorldOptions{.clock = &clock, .device = &device, .dataDir = (dataRoot / "r").string(), .seed = 1});
    world.AddFrameStartHook([&] { phone.Service().Poll(); });
    world.RegisterScene("First", [&](World& w) {
        auto& signin = w.CreateObject("Services").AddComponent<AnonymousSignIn>();
        signin.authService = &phone.SignIn();
        signin.database = &phone.Db();
        signin.databaseUrl = settings.databaseUrl;
    });
    world.LoadSceneNow("First");
    for (int i = 0; i < 400 && !Logged("Anonymous sign-in failed: "); ++i) {
        world.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(Logged("Anonymous sign-in failed: "));
    // A failed attempt must leave no user behind.
    EXPECT_FALSE(phone.SignIn().CurrentUser());
}

} // namespace
