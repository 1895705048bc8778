// Our C++ client and the official JavaScript client on one velkoda server:
// each reads what the other wrote, and the official client's on-disconnect
// delete reaches our listener. Skipped when Node.js or the conformance
// suite's packages (npm ci in tests/conformance) are missing.
#include "OnlineServerFixture.h"

#include <cstdio>
#include <filesystem>

using namespace velkoda;
using namespace velkoda::testing;

namespace {

std::string ReadLine(FILE* pipe) {
    char buffer[4096];
    if (!std::fgets(buffer, sizeof buffer, pipe)) return "";
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

TEST_F(OnlineServerTest, WritesCrossBetweenOurClientAndTheOfficialOne) {
    const std::filesystem::path suite = VELKODA_CONFORMANCE_DIR;
    if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no node";
    if (!std::filesystem::exists(suite / "node_modules" / "firebase"))
        GTEST_SKIP() << "run npm ci in " << suite;

    auto phone = Phone("cpp");
    ASSERT_TRUE(SignIn(*phone));
    const std::string room = "RoomCode/87654321";
    Values seen;
    auto sub = phone->Db().Listen(room, seen.Listener());
    ASSERT_TRUE(PollUntil({&phone->Service()}, [&] { return !seen.seen.empty(); }));

    const std::string command =
        "cd '" + suite.string() + "' && node cpp-peer.mjs " + std::to_string(port) + " 87654321 2>&1";
    FILE* js = popen(command.c_str(), "r");
    ASSERT_NE(js, nullptr);
    ASSERT_EQ(ReadLine(js), "wrote");

    // The official client's write, heard and read by ours.
    ASSERT_TRUE(PollUntil({&phone->Service()}, [&] { return seen.Has(R"({"EncString":"from-js"})"); }));
    EXPECT_EQ(seen.seen.back().childrenCount, 1u);
    auto read = phone->Db().Read(room);
    ASSERT_TRUE(PollUntil({&phone->Service()}, [&] { return read->IsDone(); }));
    EXPECT_EQ(read->Result().valueJson, R"({"EncString":"from-js"})");

    // Ours, heard and read by the official client.
    phone->Db().SetRawJson(room, R"({"EncString":"from-cpp"})");
    EXPECT_EQ(ReadLine(js), R"(saw {"EncString":"from-cpp"} read {"EncString":"from-cpp"})");
    EXPECT_EQ(ReadLine(js), "left");
    EXPECT_EQ(pclose(js), 0);

    // The official client registered the room's removal and left.
    ASSERT_TRUE(PollUntil({&phone->Service()},
                          [&] { return seen.seen.back().ok && seen.seen.back().childrenCount == 0; }));
}

} // namespace
