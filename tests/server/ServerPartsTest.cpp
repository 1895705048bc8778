// Config, request texts and the turn store, without the network.
#include "TurnRuleCases.h"
#include "protocol/Envelope.h"
#include "server/ServerConfig.h"
#include "server/core/ConnectionSlots.h"
#include "server/core/Log.h"
#include "server/core/PeerKey.h"
#include "server/game/GameEndpoint.h"
#include "server/game/GameRequest.h"
#include "server/game/InMemoryTurnStore.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <thread>

using namespace velkoda::server;
using namespace velkoda::server::game;

// Most values differ from the defaults, so a key that is read but not stored shows up. The
// [online] table checks that a section this parser does not know is let through, while an unknown
// key inside one of its own sections is an error, as the next test shows.
TEST(ServerConfig, ReadsEveryKey) {
    const auto c = ParseServerConfig(R"(
[server]
listen = "0.0.0.0:9000"
data_dir = "state"
threads = 4
max_body_bytes = 2048
header_timeout_seconds = 3
read_timeout_seconds = 5
max_connections = 10
max_connections_per_peer = 4
[game]
password = "abcDEF123"
latest_version = "2.10"
max_rooms = 50
turn_store = "redis://cache.internal:6380/2"
room_idle_seconds = 600
allow_unsigned = true
take_turn_after_seconds = 30
[web]
root = "site"
[database]
store = "redis://10.0.0.5/3"
[online]
anything = "belongs to another module"
)",
                                     "test.toml");
    EXPECT_EQ(c.host, "0.0.0.0");
    EXPECT_EQ(c.port, 9000);
    EXPECT_EQ(c.dataDir, "state");
    EXPECT_EQ(c.http.threads, 4u);
    EXPECT_EQ(c.http.maxBodyBytes, 2048u);
    EXPECT_EQ(c.http.readTimeout, std::chrono::seconds(5));
    EXPECT_EQ(c.http.maxConnections, 10u);
    EXPECT_EQ(c.http.headerTimeout, std::chrono::seconds(3));
    EXPECT_EQ(c.http.maxPerPeer, 4u);
    EXPECT_EQ(c.game.password, "abcDEF123");
    // The version is kept as text. Read as a number, 2.10 would become 2.1 and lose its last
    // digit.
    EXPECT_EQ(c.game.latestVersion, "2.10");
    EXPECT_EQ(c.game.maxRooms, 50u);
    ASSERT_TRUE(c.game.redis);
    EXPECT_EQ(c.game.redis->ToString(), "cache.internal:6380/2");
    EXPECT_EQ(c.game.roomIdle, std::chrono::seconds(600));
    EXPECT_TRUE(c.game.allowUnsigned);
    EXPECT_EQ(c.game.takeTurnAfter, std::chrono::seconds(30));
    EXPECT_EQ(c.webRoot, "site");
    EXPECT_EQ(c.database.store, "redis");
    ASSERT_TRUE(c.database.redis);
    // The address in the file names no port, so 6379 is filled in; the turn store above gives its
    // own port, 6380, and keeps it.
    EXPECT_EQ(c.database.redis->ToString(), "10.0.0.5:6379/3");

    // An empty file is valid, and each missing key falls back to its default.
    const auto defaults = ParseServerConfig("", "empty.toml");
    EXPECT_EQ(defaults.port, 8765);
    EXPECT_EQ(defaults.http.threads, 0u);        // one per core
    EXPECT_EQ(defaults.http.maxConnections, 0u); // from the file limit
    EXPECT_EQ(defaults.game.password, "Q7iVu4aO1sRq4wQp1aBo1oJ");
    EXPECT_EQ(defaults.game.latestVersion, "1.0");
    EXPECT_FALSE(defaults.game.redis) << "memory by default";
    EXPECT_FALSE(defaults.game.allowUnsigned) << "unsigned requests are off by default";
}

TEST(ServerConfig, BadFilesGiveClearErrors) {
    // Each text holds one mistake, paired with a part of the message it must give. The text with a
    // zero byte passes its length, 6, because a plain literal would end at that byte. The last one
    // is 2 << 20 bytes, 2 MiB, twice the limit.
    const std::pair<std::string, const char*> cases[] = {
        {"[server]\nlisten = \"localhost\"", "listen must be IP:PORT"},
        {"[server]\nlisten = \"localhost:8765\"", "listen must be IP:PORT"},
        {"[server]\nlisten = \"1.2.3.4:70000\"", "listen must be IP:PORT"},
        {"[server]\nthreads = 65", "threads must be a whole number"},
        {"[server]\nport = 1", "unknown key [server] port"},
        {"[web]\nfolder = \"site\"", "unknown key [web] folder"},
        {"[database]\nstore = \"redis://u:secret@h/0\"", "[database] store must be"},
        {"[database]\nstore = \"sqlite\"", "[database] store must be"},
        {"[database]\nshards = 2", "unknown key [database] shards"},
        {"web = 1", "[web] must be a table"},
        {"[game]\nlatest_version = 1.1", "latest_version must be a quoted text"},
        {"[game]\nlatest_version = \"v1\"", "latest_version must be a decimal number"},
        {"[game]\npassword = \"\"", "password must not be empty"},
        {"[game]\nturn_store = \"redis://\"", "turn_store must be"},
        {"[game]\nturn_store = \"redis://u:secret@h:1/0\"", "turn_store must be"},
        {"[game]\nturn_store = \"redis://h:0\"", "turn_store must be"},
        {"[game]\nturn_store = \"redis://h:6379/99\"", "turn_store must be"},
        {"[game]\nturn_store = \"mongodb://h\"", "turn_store must be"},
        {"[game]\nallow_unsigned = 1", "allow_unsigned must be true or false"},
        {"[game]\npassword = \"caf\xC3\xA9\"", "password must be printable ASCII"},
        {"game = 3", "[game] must be a table"},
        {"[server\n", "line 1"},
        {std::string("a = \"\xFF\xFE\""), "not UTF-8 text"},
        {std::string("a = 1\0", 6), "not UTF-8 text"},
        {std::string(2 << 20, '#'), "larger than 1 MiB"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ParseServerConfig(text, "bad.toml");
            ADD_FAILURE() << "accepted: " << text.substr(0, 40);
        } catch (const ConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
            // rfind with position 0 matches only at the start, so this checks that the message
            // opens with the file name passed in.
            EXPECT_EQ(std::string(e.what()).rfind("bad.toml: ", 0), 0u) << e.what();
        }
    }
    // A file that cannot be read raises the same error type as a bad one, so a caller needs one
    // handler for both.
    EXPECT_THROW(LoadServerConfig("/nonexistent/velkoda.toml"), ConfigError);
}

// The command line's --store and the config file's [database] store read one way.
TEST(ServerConfig, StoreChoices) {
    // A Redis address may leave out the port and the database number, which become 6379 and 0.
    // Database 16 is refused, user and password are not taken, and the words are case-sensitive,
    // so "Memory" fails.
    const struct {
        const char* given;
        const char* kind; // nullptr: refused
        const char* redis;
    } cases[] = {
        {"journal", "journal", nullptr},
        {"memory", "memory", nullptr},
        {"redis://10.0.0.5/3", "redis", "10.0.0.5:6379/3"},
        {"redis://cache:6380", "redis", "cache:6380/0"},
        {"redis://u:secret@h/0", nullptr, nullptr},
        {"redis://h:6379/16", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"Memory", nullptr, nullptr},
        {"sqlite", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto choice = ParseStoreChoice(c.given);
        // This stops the test on a mismatch, so the lines below read a choice only when one was
        // expected and given.
        ASSERT_EQ(choice.has_value(), c.kind != nullptr) << c.given;
        if (!choice) continue;
        EXPECT_EQ(choice->kind, c.kind) << c.given;
        // A choice without a Redis address compares as empty text, so journal and memory are also
        // checked to carry none.
        EXPECT_EQ(choice->redis ? choice->redis->ToString() : "", c.redis ? c.redis : "") << c.given;
    }
}

TEST(ServerConfig, ListenAddresses) {
    EXPECT_EQ(ParseListenAddress("127.0.0.1:0"), std::make_pair(std::string("127.0.0.1"), std::uint16_t{0}));
    EXPECT_EQ(ParseListenAddress("[::1]:8765"), std::make_pair(std::string("::1"), std::uint16_t{8765}));
    EXPECT_TRUE(ParseListenAddress("0.0.0.0:8765"));
    // Host names are refused, since only literal addresses count. An IPv6 address needs its
    // brackets, because in "::1:80" nothing separates the address from the port. 65536 is one more
    // than a 16-bit port can hold.
    for (const char* bad : {"", ":80", "host:", "host:x", "::1:80", "[::1]80", "1.2.3.4:65536",
                            "example.org:80", "[example]:80", "1.2.3:80"})
        EXPECT_FALSE(ParseListenAddress(bad)) << bad;
}

TEST(GameRequest, Texts) {
    struct Case {
        const char* text;
        GameRequestKind kind;
    };
    // The order of the fields is fixed: 1 is the subject, 2 the player, then at most one flag, 3:1
    // for a change or 4:1 for a forced one. Player 0 belongs to the queries, whose subject starts
    // with v or r or is an empty list, so a plain room code with player 0 is malformed. The last
    // code has 33 digits, which is too long.
    const Case cases[] = {
        {"1:12345678,2:1", GameRequestKind::Throw},
        {"1:12345678,2:2,3:1", GameRequestKind::TurnChange},
        {"1:12345678,2:1,4:1", GameRequestKind::ForcedTurnChange},
        {"1:v100,2:0", GameRequestKind::VersionQuery},
        {"1:r12345678,2:0", GameRequestKind::RoomList},
        {"1:r1,r2,,2:0", GameRequestKind::RoomList},
        {"1:,2:0", GameRequestKind::RoomList},
        {"1:,,2:0", GameRequestKind::RoomList},
        {"", GameRequestKind::Malformed},
        {"100", GameRequestKind::Malformed},
        {"1:,2:1", GameRequestKind::Malformed},
        {"1:12345678", GameRequestKind::Malformed},
        {"1:12345678,2:0", GameRequestKind::Malformed},
        {"1:12345678,2:1,3:0", GameRequestKind::Malformed},
        {"1:12345678,2:1,3:1,4:1", GameRequestKind::Malformed},
        {"2:1,1:12345678", GameRequestKind::Malformed},
        {"1:vx,2:0", GameRequestKind::Malformed},
        {"1:rx,2:0", GameRequestKind::Malformed},
        {"1:123456789012345678901234567890123,2:1", GameRequestKind::Malformed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseGameRequest(c.text).kind, c.kind) << c.text;
    // The r prefixes are stripped and the empty entry after the last comma is dropped, which
    // leaves 11 and 22.
    const auto list = ParseGameRequest("1:r11,r22,,2:0");
    EXPECT_EQ(list.rooms, (std::vector<std::string>{"11", "22"}));
    const auto t = ParseGameRequest("1:987,2:2,3:1");
    EXPECT_EQ(t.room, "987");
    EXPECT_EQ(t.player, 2);
}

TEST(TurnRule, OneGameThroughTheRuleAndTheMemoryStore) {
    RoomTurnState state;
    // The cases are one continuous game: each starts from the state the one before it left, so
    // their order matters and a case cannot be moved or removed alone.
    for (const auto& c : velkoda::testing::kTurnRuleCases) {
        const auto step =
            ApplyTurnRule(state, c.action, c.player, c.drawn, {c.atMs, velkoda::testing::kTakeAfterMs});
        EXPECT_EQ(step.result, c.result) << c.what;
        state = step.state;
    }
    InMemoryTurnStore store;
    velkoda::testing::ExpectTurnRule(store, "12345678");
    // This uses a room of its own, so it starts fresh and does not depend on where the game above
    // ended.
    velkoda::testing::ExpectNoSecondNumber(store, "9000");
    EXPECT_TRUE(store.Forget("12345678"));
    EXPECT_EQ(store.Apply("12345678", TurnAction::Throw, 1, 3)->result, TurnStep::Result::Threw)
        << "a forgotten room starts again with player 1";
}

// With space for two rooms the order of use is a, b, a, c. When c arrives, b is the one untouched
// longest, although a was created first.
TEST(InMemoryTurnStore, ForgetsTheRoomTouchedLongestAgo) {
    InMemoryTurnStore store(2);
    store.Apply("a", TurnAction::Throw, 1, 1);
    store.Apply("b", TurnAction::Throw, 1, 2);
    store.Apply("a", TurnAction::Throw, 1, 3); // a is now the newest
    store.Apply("c", TurnAction::Throw, 1, 4); // evicts b
    EXPECT_EQ(store.Size(), 2u);
    // Room a was offered 3 and now 5 but still answers 1, the number of its first throw. This has
    // to come before the check of b, because bringing b back into a full store evicts another
    // room.
    EXPECT_EQ(store.Apply("a", TurnAction::Throw, 1, 5)->state.lastNumber, 1) << "a kept its throw";
    EXPECT_EQ(store.Apply("b", TurnAction::Throw, 1, 6)->result, TurnStep::Result::Threw)
        << "b starts afresh";
}

TEST(GameEndpoint, ConcurrentTurnChangesOfOneRoomAreNotLost) {
    SetLogLevel(LogLevel::Error);
    auto store = std::make_shared<InMemoryTurnStore>();
    // The endpoint is called directly, without HTTP or sign-in, so the threads meet only in the
    // endpoint and its store. Default settings use the default password, which the envelope below
    // must share.
    GameEndpoint endpoint(GameSettings{}, store);
    const velkoda::online::Envelope envelope{std::string(kDefaultEnvelopePassword)};
    // Both seats force changes at once: each one the holder sends passes the turn.
    std::atomic<int> toOne{0}, toTwo{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            GameRequest forced;
            forced.kind = GameRequestKind::ForcedTurnChange;
            forced.room = "42";
            // Threads 0 and 2 play seat 1 and threads 1 and 3 play seat 2, which gives 4 * 200 =
            // 800 requests for one room.
            forced.player = t % 2 + 1;
            for (int i = 0; i < 200; ++i) {
                const auto body = endpoint.Answer(forced, "test").body;
                // The sealed text sits between one framing character at each end, so both are cut
                // off before opening.
                const auto opened = envelope.Open(body.substr(1, body.size() - 2));
                if (opened.find("\"ChangedTurn\":1") != std::string::npos) ++toOne;
                if (opened.find("\"ChangedTurn\":2") != std::string::npos) ++toTwo;
            }
        });
    for (auto& t : threads)
        t.join();
    // The passes alternate 2, 1, 2, ...: a lost update would answer two of
    // them with the same new holder.
    EXPECT_GT(toTwo.load(), 0);
    // Starting from player 1, five passes go 2, 1, 2, 1, 2: three to player 2, two to player 1, a
    // difference of 1 with player 2 holding. An even number of passes gives 0. The plain Change
    // only reads the holder here: nobody has thrown, so it moves nothing.
    EXPECT_EQ(toTwo.load() - toOne.load(),
              store->Apply("42", TurnAction::Change, 1, 0)->state.holder == 2 ? 1 : 0);
}

TEST(GameEndpoint, FormDecoding) {
    const auto f = GameEndpoint::ParseForm("a=1&gsko68gju=ab%2B%2fc%3D+d&&flag&%zz=%4");
    // The empty piece between the two ampersands is skipped, while a name without an equals sign
    // still counts, which makes four fields.
    ASSERT_EQ(f.size(), 4u);
    // %2B, %2f and %3D become +, / and =, in either letter case, and a bare + becomes a blank. The
    // broken escapes %zz and %4 further down stay as they are.
    EXPECT_EQ(f[1].second, "ab+/c= d");
    EXPECT_EQ(f[2].first, "flag");
    EXPECT_EQ(f[3].first, "%zz");
    EXPECT_EQ(f[3].second, "%4");
}

// One client holds one IPv4 address or one IPv6 /64; the limits per client
// count it once however it spells its address.
TEST(PeerKey, AnIpv6ClientCountsByItsNetwork) {
    // An IPv6 key keeps the first four groups, so ::1 and the long form in network 2001:db8:1:2
    // share one key while 2001:db8:1:3 gets another. An IPv4 address written inside IPv6 counts as
    // the IPv4 one, and text that is no address is its own key.
    const struct {
        const char* address;
        const char* key;
    } cases[] = {
        {"203.0.113.7", "203.0.113.7"},           {"::ffff:203.0.113.7", "203.0.113.7"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"}, {"2001:db8:1:2:a:b:c:d", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"}, {"::1", "::/64"},
        {"not an address", "not an address"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeerKey(c.address), c.key) << c.address;
}

TEST(ConnectionSlots, CapsInAllAndPerPeerAndGivesPlacesBack) {
    // Three places in all and two for each peer. The first refusal below comes with one place
    // still free, so only the peer's cap can cause it.
    auto slots = std::make_shared<ConnectionSlots>(3, 2);
    ConnectionSlots::Refusal why{};
    auto a1 = slots->Take("10.0.0.1", why);
    auto a2 = slots->Take("10.0.0.1", why);
    ASSERT_TRUE(a1 && a2);
    EXPECT_FALSE(slots->Take("10.0.0.1", why)); // its own cap, while others still get in
    EXPECT_EQ(why, ConnectionSlots::Refusal::PeerFull);
    auto b1 = slots->Take("10.0.0.2", why);
    ASSERT_TRUE(b1);
    EXPECT_FALSE(slots->Take("10.0.0.3", why)); // the port is full
    EXPECT_EQ(why, ConnectionSlots::Refusal::Full);

    // A copy held elsewhere (a session) keeps the place until the last one goes.
    auto copy = a1;
    a1.reset();
    EXPECT_EQ(slots->OpenFrom("10.0.0.1"), 2u);
    copy.reset();
    EXPECT_EQ(slots->OpenFrom("10.0.0.1"), 1u);
    // The returned place is not stored, so it is given back at the end of this statement.
    EXPECT_TRUE(slots->Take("10.0.0.3", why));
    EXPECT_EQ(slots->Refused(ConnectionSlots::Refusal::Full), 1u);
    EXPECT_EQ(slots->Refused(ConnectionSlots::Refusal::PeerFull), 1u);
}

TEST(ConnectionSlots, TheFileLimitLeavesAReserve) {
    // The cases fit a reserve of a tenth of the limit, at least 32 and at most 1024, but no more
    // than half. 1024 files reserve 102; 20000 would give 2000 and is capped at 1024; 200 would
    // give 20 and is raised to 32; 50 gives up half, 25.
    const std::pair<std::size_t, std::size_t> cases[] = {{1024, 1024 - 102},
                                                         {20000, 20000 - 1024},
                                                         {1 << 20, (1 << 20) - 1024},
                                                         {100, 68},
                                                         {200, 168},
                                                         {50, 25}};
    for (const auto& [files, connections] : cases)
        EXPECT_EQ(ConnectionsForFileLimit(files), connections) << files;
    // This changes the limit of the whole test process, and it stays raised for the tests that run
    // afterwards.
    const std::size_t raised = RaiseFileLimit();
    rlimit now{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(now.rlim_cur, now.rlim_max); // the soft limit is the hard one
    EXPECT_GT(raised, 0u);
}

TEST(ConnectionSlots, AFullPortTakesBackTheOldestPlaceThatMayBeTaken) {
    // The cap per peer is far above what is used here, so only the total of three decides.
    auto slots = std::make_shared<ConnectionSlots>(3, 10);
    ConnectionSlots::Refusal why{};
    std::vector<std::string> evicted;
    auto signedIn = slots->Take("10.0.0.1", why);
    auto idle1 = slots->Take("10.0.0.2", why);
    auto idle2 = slots->Take("10.0.0.3", why);
    ConnectionSlots::MayEvict(signedIn, [&] { evicted.push_back("signedIn"); });
    ConnectionSlots::Keep(signedIn); // it signed in: never taken back
    ConnectionSlots::MayEvict(idle1, [&] { evicted.push_back("idle1"); });
    ConnectionSlots::MayEvict(idle2, [&] { evicted.push_back("idle2"); });

    // The newcomer gets in at once, before the evicted session has let go of its place. The
    // callback only asks that session to close; here it just records the name, and the reset below
    // plays the closing.
    auto newcomer = slots->Take("10.0.0.4", why);
    ASSERT_TRUE(newcomer);
    EXPECT_EQ(evicted, std::vector<std::string>{"idle1"});
    idle1.reset(); // its session closes
    // The port is full again with signedIn, idle2 and newcomer, so the next oldest evictable place
    // goes.
    auto another = slots->Take("10.0.0.5", why);
    ASSERT_TRUE(another);
    EXPECT_EQ(evicted, (std::vector<std::string>{"idle1", "idle2"}));
    idle2.reset();
    // Nothing left to take back: the next one is refused.
    EXPECT_FALSE(slots->Take("10.0.0.6", why));
    EXPECT_EQ(why, ConnectionSlots::Refusal::Full);
    EXPECT_EQ(slots->Evicted(), 2u);
    // A place given back with an eviction still registered forgets it.
    ConnectionSlots::MayEvict(another, [&] { evicted.push_back("another"); });
    // This frees a place, so the next Take needs no eviction. Were the callback still registered,
    // it could later run for a session that is gone; the count staying at 2 shows that it did not
    // run.
    another.reset();
    EXPECT_TRUE(slots->Take("10.0.0.7", why));
    EXPECT_EQ(evicted.size(), 2u);
}
