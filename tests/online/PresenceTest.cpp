// The presence check on the room status record.
#include "OnlineTableFixture.h"

#include "platform/engine/Log.h"
#include "protocol/FlatJson.h"
#include "protocol/RecordJson.h"
#include "protocol/RecordReaders.h"

#include <algorithm>

namespace velkoda::testing {
namespace {

const online::Envelope kEnvelope{GameSettings{}.envelopePassword};
const std::string kStatus = "Status/12345678";

class Presence : public ::testing::Test {
  protected:
    // The sink stores log lines in this fixture, so it is set before the phone exists and catches
    // what Start and the first frame log.
    void SetUp() override {
        Log::SetEnabled(true);
        Log::SetSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
        // The room is open: the table stays.
        db.values["RoomCode/12345678"] = online::WrapRecord(kEnvelope, "{\"n2\":\"F,3,Rure\"}");
        phone = std::make_unique<TablePhone>(db, http, 1, 1, "12345678", "M,2,Zovu", "F,3,Rure", 5);
        phone->Start();
        phone->Frame();
    }
    void TearDown() override {
        phone.reset();
        // The sink holds a pointer to this fixture while Log outlives it. Left in place, a later
        // log line would be written into a destroyed `lines`.
        Log::SetSink(nullptr);
    }
    // Runs one check, then 70 frames, so that callers look at the writes and the log only after
    // the work left to later frames has had time to happen.
    void Check() {
        phone->Manager().CheckPresence();
        for (int i = 0; i < 70; ++i)
            phone->Frame();
    }
    bool Logged(const std::string& text) const {
        for (auto& l : lines)
            if (l == text) return true;
        return false;
    }
    // Copies the writes to the status path in the order they were made. The list grows over the
    // whole test, so counts are running totals.
    std::vector<MemoryDatabase::Write> StatusWrites() const {
        std::vector<MemoryDatabase::Write> out;
        for (auto& w : db.writes)
            if (w.path == kStatus) out.push_back(w);
        return out;
    }

    // The order matters: `http` is built on `net`, and `phone`, which is given `db` and `http`,
    // comes after them and so is destroyed before them.
    net::NetService net;
    net::HttpClient http{net};
    MemoryDatabase db;
    std::unique_ptr<TablePhone> phone;
    std::vector<std::string> lines;
};

TEST_F(Presence, TheFirstCheckWritesOneEnvelopeWithTwoEqualTimes) {
    Check();
    auto writes = StatusWrites();
    ASSERT_EQ(writes.size(), 1u);
    auto opened = online::OpenRecord(kEnvelope, writes[0].json);
    auto status = online::FlatJson::Parse(opened);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->GetString("p1"), status->GetString("p2"));
    EXPECT_TRUE(TimeText::Parse(*status->GetString("p1")));
}

TEST_F(Presence, ACheckOverTheEnvelopeRecordWritesTheAbsentTimeEmptyThenPlain) {
    Check();
    Check();
    auto writes = StatusWrites();
    // One write from the first check and two from the second: the envelope at index 1, then the
    // same text plain at index 2.
    ASSERT_EQ(writes.size(), 3u);
    // Player 1 holds the throw: it refreshes "p1"; "p2" was absent (an
    // envelope record has neither key) and is carried over as "".
    std::string plain = writes[2].json;
    EXPECT_EQ(online::OpenRecord(kEnvelope, writes[1].json), plain);
    auto status = online::FlatJson::Parse(plain);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->GetString("p2"), "");
    EXPECT_TRUE(TimeText::Parse(*status->GetString("p1")));
    // The listener opens the envelope record; the plain one that follows
    // opens to "100" and is ignored, so the text is logged once only.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Decrypted String:  " + plain), 1);
}

TEST_F(Presence, StampsMoreThanTenSecondsApartSayTheOpponentIsOffline) {
    // Taken once, so both stamps of a case come from the same instant and differ by exactly
    // `apart` seconds.
    auto now = TimeText::SystemNow();
    struct Case {
        int apart;
        bool logged;
    };
    // The limit is strict: 11 seconds apart is logged, 10 is not. Both cases share one phone, so
    // the old lines are cleared first.
    for (auto c : {Case{11, true}, Case{10, false}}) {
        lines.clear();
        online::RoomStatusRecord s{TimeText::Format(now - std::chrono::seconds(c.apart)),
                                   TimeText::Format(now)};
        db.values[kStatus] = online::ToJson(s);
        Check();
        EXPECT_EQ(Logged("Opponent is Offline"), c.logged) << c.apart;
    }
}

TEST_F(Presence, AnUnreadableStampEndsTheCheckWithoutAWrite) {
    db.values[kStatus] = "{\"p1\":\"\",\"p2\":\"yesterday\"}";
    Check();
    EXPECT_TRUE(StatusWrites().empty());
}

} // namespace
} // namespace velkoda::testing
