// Damaged data folders: every kind of damage stops the start with a message
// that names the file, the byte offset and the record, and leaves every file
// as it was; a torn last record is dropped with a log line; asked to, the
// server starts anyway and keeps a copy of the damaged file.
#include "RtdbTestClient.h"
#include "TempDir.h"
#include "auth/AuthService.h"
#include "rtdb/RtdbService.h"
#include "store/JournalFormat.h"
#include "store/JournalStore.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <unistd.h>

namespace velkoda {
namespace {

using testing::ReadAll;
using testing::TempDir;

using nlohmann::json;
using rtdb::Path;
namespace fs = std::filesystem;

// Replaces the whole file byte for byte. The stream is a temporary, so it is flushed and closed at
// the end of the statement, before a store opens the file.
void WriteAll(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Maps each file name to its full contents. Comparing two such maps therefore notices a changed
// byte as well as a file that was added or removed.
std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out[e.path().filename().string()] = ReadAll(e.path());
    return out;
}

// The byte offset where the n-th (1-based) line of text starts.
std::size_t LineStart(const std::string& text, int n) {
    // Steps from one newline to the next: in "ab\ncd\nef" the third line is found by way of 3 and
    // then 6. The text must hold at least n - 1 newlines, since a failed find gives npos, and npos
    // + 1 wraps round to 0.
    std::size_t at = 0;
    for (int i = 1; i < n; ++i)
        at = text.find('\n', at) + 1;
    return at;
}

// A server's storage, sign-in and database over one folder. Constructing it does not yet run
// db.Open(), so a test can set it up first and then catch what the start throws.
struct Open {
    explicit Open(const fs::path& dir, bool recover = false)
        : store(dir, Options(recover)), auth(std::string(32, 'k'), "demo"), db(store, auth) {}
    store::JournalOptions Options(bool recover) {
        store::JournalOptions o;
        o.recoverDamaged = recover;
        // The callback holds this, so an Open has to stay where it was built. The message arrives
        // as a view and is stored as a string of its own.
        o.warn = [this](std::string_view m) { warnings.emplace_back(m); };
        return o;
    }
    // The order of these members matters. The store's options carry a callback that appends to
    // warnings, so warnings is built before the store and outlives it; db refers to store and auth
    // and so comes last.
    std::vector<std::string> warnings;
    store::JournalStore store;
    auth::AuthService auth;
    rtdb::Database db;
};

// Five rooms, one record each, in the journal (the snapshot is empty).
void MakeFolder(const fs::path& dir) {
    // When this local goes out of scope the store is closed, and the caller can damage the files
    // without a live store beside them.
    Open o(dir);
    o.db.Open();
    rtdb::test::TestClient a(o.db);
    // The test hands db no clock here, so the token is issued at the real time.
    auto now = static_cast<std::int64_t>(::time(nullptr));
    ASSERT_EQ(a.Status("auth", {{"cred", o.auth.IssueIdToken("userA", now, now)}}), "ok");
    // Record n holds room n with the value "rn". The tests below rely on this to tell which room a
    // damaged record takes with it.
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(a.Status("p", {{"p", "/RoomCode/" + std::to_string(i)},
                                 {"d", {{"EncString", "r" + std::to_string(i)}}}}),
                  "ok");
}

// Changes one bit of a copy; the caller's text stays as it was. 0x04 turns 'R' into 'V' and 'E'
// into 'A', so the JSON around the letter still parses and only the check value can reveal the
// change. The position must lie inside the text, so what the caller searches for has to be there.
std::string FlipBit(std::string text, std::size_t at) {
    text[at] = static_cast<char>(text[at] ^ 0x04);
    return text;
}

TEST(DamagedStoreTest, DamageStopsTheStartNamesWhereAndChangesNoFile) {
    struct Case {
        const char* name;
        const char* file; // which file the damage goes into
        std::function<std::string(const std::string&)> damage;
        std::vector<std::string> message; // each must be in the error
    };
    const std::string journal = store::JournalStore::kJournal;
    const std::string snapshot = store::JournalStore::kSnapshot;
    auto record = [](const std::string& j, int n) { return LineStart(j, n); };
    std::vector<Case> cases = {
        {"garbage in the middle",
         "rtdb.journal",
         [&](const std::string& j) {
             return j.substr(0, record(j, 3)) + "#%&garbage\n" + j.substr(record(j, 3));
         },
         {"rtdb.journal", "record 3 at byte", "no check value"}},
        {"a flipped bit in a key",
         "rtdb.journal",
         [&](const std::string& j) { return FlipBit(j, j.find("EncString", record(j, 2))); },
         {"record 2 at byte", "check value does not match"}},
        {"a flipped bit in a path",
         "rtdb.journal",
         [&](const std::string& j) { return FlipBit(j, j.find("RoomCode", record(j, 4))); },
         {"record 4 at byte", "check value does not match"}},
        {"a record taken out",
         "rtdb.journal",
         [&](const std::string& j) { return j.substr(0, record(j, 2)) + j.substr(record(j, 3)); },
         {"record 2 at byte", "records 2 to 2 are missing"}},
        {"a record without check among checked ones",
         "rtdb.journal",
         [&](const std::string& j) {
             return j.substr(0, record(j, 2)) + R"({"o":"s","p":"/RoomCode/9","u":"x","d":1,"seq":2})" +
                    "\n" + j.substr(record(j, 2));
         },
         {"record 2 at byte", "no check value"}},
        {"a flipped bit in the last, complete record (it was acknowledged)",
         "rtdb.journal",
         [&](const std::string& j) { return FlipBit(j, j.find("RoomCode", record(j, 5))); },
         {"record 5 at byte", "check value does not match"}},
        {"a snapshot ahead of its journal",
         "rtdb.snapshot.json",
         [](const std::string& s) {
             const auto decoded = store::DecodeSnapshot(s);
             const std::string state = decoded.state.dump();
             const auto frame = store::EncodeSnapshot(decoded.seq + 99, state);
             return frame.head + state + frame.tail;
         },
         {"rtdb.journal: record 1 at byte 0", "the snapshot is ahead of its journal"}},
        {"a snapshot that is a list",
         "rtdb.snapshot.json",
         [](const std::string&) { return "[1,2]"; },
         {"rtdb.snapshot.json", "a JSON array where an object belongs"}},
        {"a snapshot that is a string",
         "rtdb.snapshot.json",
         [](const std::string&) { return "\"data\""; },
         {"a JSON string where an object belongs"}},
        {"members of the wrong type",
         "rtdb.snapshot.json",
         [](const std::string&) { return R"({"data":null,"members":{"12345678":"userA"},"seq":0})"; },
         {"members: room 12345678: not a list"}},
        {"a member that is not a name",
         "rtdb.snapshot.json",
         [](const std::string&) { return R"({"data":null,"members":{"12345678":[7]},"seq":0})"; },
         {"members: room 12345678: a user that is not a name"}},
        {"a list inside the data",
         "rtdb.snapshot.json",
         [](const std::string&) { return R"({"data":{"RoomCode":[1]},"seq":0})"; },
         {"data: a JSON array"}},
        {"a flipped bit in the snapshot's data",
         "rtdb.snapshot.json",
         [](const std::string& s) { return FlipBit(s, s.find("\"data\"") + 2); },
         {"check value does not match"}},
        {"an unreadable snapshot",
         "rtdb.snapshot.json",
         [](const std::string& s) { return s.substr(0, s.size() / 2); },
         {"rtdb.snapshot.json is damaged"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        MakeFolder(dir.path);
        WriteAll(dir.path / c.file, c.damage(ReadAll(dir.path / c.file)));
        auto before = Files(dir.path);
        Open o(dir.path);
        try {
            o.db.Open();
            ADD_FAILURE() << "started despite the damage";
        } catch (const store::DamagedStore& e) {
            for (const auto& part : c.message)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
                    << e.what() << "\nlacks: " << part;
        }
        EXPECT_EQ(Files(dir.path), before) << "a file changed";
    }
}

// Bare records (from before records carried a check) are still read, and
// checked by type: a damaged path field is never taken for the root.
TEST(DamagedStoreTest, OldJournalsLoadAndAreCheckedByType) {
    // The snapshot ends at seq 2, so the journals below continue with 3.
    const std::string snap =
        R"({"data":{"RoomCode":{"1":{"EncString":"a"}}},"members":{"1":["u1"]},"seq":2})";
    struct Case {
        const char* name;
        std::string journal;
        std::string error; // "" when it loads
    };
    // Each journal opens with an empty line, which is why record 1 sits at byte 1. The damaged
    // record is always followed by another, because a torn record at the very end may be dropped
    // instead of stopping the start.
    std::vector<Case> cases = {
        {"well formed",
         "\n{\"o\":\"s\",\"p\":\"/RoomCode/2\",\"u\":\"u2\",\"d\":{\"EncString\":\"b\"},\"seq\":3}\n"
         "\n{\"o\":\"m\",\"p\":\"/Status/2\",\"u\":\"u2\",\"d\":{\"p1\":\"t\"},\"seq\":4}\n",
         ""},
        {"the path key damaged",
         "\n{\"o\":\"s\",\"q\":\"/RoomCode/2\",\"u\":\"u2\",\"d\":null,\"seq\":3}\n"
         "\n{\"o\":\"s\",\"p\":\"/RoomCode/3\",\"u\":\"u2\",\"d\":1,\"seq\":4}\n",
         "record 1 at byte 1 is damaged (unknown field \"q\")"},
        {"a path that is no text",
         "\n{\"o\":\"s\",\"p\":5,\"u\":\"u2\",\"d\":null,\"seq\":3}\n\n{\"seq\":4}\n",
         "record 1 at byte 1 is damaged (no path)"},
        {"a bad key in the path", "\n{\"o\":\"s\",\"p\":\"/Room$/2\",\"d\":null,\"seq\":3}\n\n{\"seq\":4}\n",
         "(bad path)"},
        {"merge data that is no object",
         "\n{\"o\":\"m\",\"p\":\"/Status/2\",\"d\":[1],\"seq\":3}\n\n{\"seq\":4}\n",
         "merge data: a JSON array where an object belongs"},
        {"an unknown operation", "\n{\"o\":\"x\",\"p\":\"/Status/2\",\"d\":1,\"seq\":3}\n\n{\"seq\":4}\n",
         "(no operation)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteAll(dir.path / "rtdb.snapshot.json", snap);
        WriteAll(dir.path / "rtdb.journal", c.journal);
        auto before = Files(dir.path);
        {
            // The inner scope closes this store before the folder is opened again below.
            Open o(dir.path);
            if (!c.error.empty()) {
                try {
                    o.db.Open();
                    ADD_FAILURE() << "started despite the damage";
                } catch (const store::DamagedStore& e) {
                    EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
                }
                EXPECT_EQ(Files(dir.path), before);
                // A refused start has nothing to read back, so the reload is skipped.
                continue;
            }
            o.db.Open();
            // Room 1 comes from the snapshot and room 2 from the journal, so both were applied.
            EXPECT_EQ(o.db.Read(*Path::Parse("/RoomCode")),
                      (json{{"1", {{"EncString", "a"}}}, {"2", {{"EncString", "b"}}}}));
            EXPECT_EQ(o.db.Read(*Path::Parse("/Status/2/p1")), "t");
        }
        // The start rewrote them in the checked form, and they read back the same.
        EXPECT_EQ(ReadAll(dir.path / "rtdb.snapshot.json").rfind(R"({"seq":4,"state":)", 0), 0u);
        // The journal is empty because its records, up to seq 4, now live in the snapshot.
        EXPECT_EQ(fs::file_size(dir.path / "rtdb.journal"), 0u);
        Open again(dir.path);
        again.db.Open();
        EXPECT_EQ(again.db.Read(*Path::Parse("/RoomCode/2/EncString")), "b");
        EXPECT_TRUE(again.warnings.empty());
    }
}

TEST(DamagedStoreTest, ATornLastRecordIsDroppedWithALogLine) {
    TempDir dir;
    MakeFolder(dir.path);
    auto j = ReadAll(dir.path / "rtdb.journal");
    // The cut falls 20 bytes into the fifth record, so its start is also the offset the log line
    // must name.
    std::size_t fifth = LineStart(j, 5);
    WriteAll(dir.path / "rtdb.journal", j.substr(0, fifth + 20)); // died in the middle of the fifth append
    {
        Open o(dir.path);
        o.db.Open();
        ASSERT_EQ(o.warnings.size(), 1u);
        EXPECT_NE(o.warnings[0].find("record 5 at byte " + std::to_string(fifth) + " is torn"),
                  std::string::npos)
            << o.warnings[0];
        EXPECT_EQ(o.db.Read(*Path::Parse("/RoomCode/4/EncString")), "r4");
        EXPECT_TRUE(o.db.Read(*Path::Parse("/RoomCode/5")).is_null());
    }
    // A second start without warnings shows that the torn piece is gone from the disk and not
    // merely skipped in memory.
    Open again(dir.path);
    again.db.Open();
    EXPECT_TRUE(again.warnings.empty());
    EXPECT_EQ(again.db.Read(*Path::Parse("/RoomCode/4/EncString")), "r4");
}

TEST(DamagedStoreTest, AskedToStartAnywayItKeepsTheDamagedFileAndEveryReadableRecord) {
    TempDir dir;
    MakeFolder(dir.path);
    auto j = ReadAll(dir.path / "rtdb.journal");
    // 'R' becomes 'V' in the path of record 2. The path would still read as a path, so the record
    // is given up because of its check value.
    std::string damaged = FlipBit(j, j.find("RoomCode", LineStart(j, 2)));
    WriteAll(dir.path / "rtdb.journal", damaged);
    {
        // true sets recoverDamaged, the one difference from the starts that throw.
        Open o(dir.path, true);
        o.db.Open();
        // Only the damaged record is lost; those after it are still applied.
        EXPECT_TRUE(o.db.Read(*Path::Parse("/RoomCode/2")).is_null());
        for (int i : {1, 3, 4, 5})
            EXPECT_EQ(o.db.Read(*Path::Parse("/RoomCode/" + std::to_string(i) + "/EncString")),
                      "r" + std::to_string(i));
        EXPECT_GE(o.warnings.size(), 2u); // the record, and where the copy is
    }
    // The copy's name has a varying ending, so it is found by its prefix. It must hold the damaged
    // bytes as they were found, not a repaired version.
    int copies = 0;
    for (const auto& [name, bytes] : Files(dir.path))
        if (name.rfind("rtdb.journal.damaged-", 0) == 0) {
            ++copies;
            EXPECT_EQ(bytes, damaged);
        }
    EXPECT_EQ(copies, 1);
    // Opened without recovery, so damage left in the folder would throw here.
    Open again(dir.path); // the new files are sound
    again.db.Open();
    EXPECT_EQ(again.db.Read(*Path::Parse("/RoomCode/5/EncString")), "r5");
}

TEST(DamagedStoreTest, ARefusedStartLeavesTheSignInFileAloneAndItsDamageIsKept) {
    TempDir dir;
    MakeFolder(dir.path);
    const auto sessions = dir.path / auth::RefreshRegistry::kFileName;
    const std::string lines = "{\"u\":\"zed\",\"g\":\"g1\"}\n{\"u\":\"amy\",\"g\":\"g2\"}\n#not a record\n"
                              "{\"u\":\"bob\",\"revoked\":true}\n";
    WriteAll(sessions, lines);
    const auto journal = ReadAll(dir.path / "rtdb.journal");
    WriteAll(dir.path / "rtdb.journal", FlipBit(journal, journal.find("RoomCode", LineStart(journal, 2))));
    rtdb::RtdbOptions options;
    options.store = "journal";
    EXPECT_THROW(rtdb::RtdbService(options, dir.path), std::runtime_error);
    EXPECT_EQ(ReadAll(sessions), lines) << "nothing was changed, as the message says";

    WriteAll(dir.path / "rtdb.journal", journal);
    {
        rtdb::RtdbService started(options, dir.path);
        EXPECT_FALSE(started.Db().Read(*Path::Parse("/RoomCode/5")).is_null());
    }
    const auto rewritten = ReadAll(sessions);
    for (const char* kept : {"\"zed\"", "\"amy\"", "\"bob\""})
        EXPECT_NE(rewritten.find(kept), std::string::npos) << kept;
    EXPECT_EQ(rewritten.find("#not a record"), std::string::npos);
    int copies = 0;
    for (const auto& [name, bytes] : Files(dir.path))
        if (name.rfind(std::string(auth::RefreshRegistry::kFileName) + ".damaged-", 0) == 0) {
            ++copies;
            EXPECT_EQ(bytes, lines) << "the damaged line is kept in a copy";
        }
    EXPECT_EQ(copies, 1);
}

} // namespace
} // namespace velkoda
