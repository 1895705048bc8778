// The presence check: both phones leave time stamps in the room status
// record; a check compares them and writes its own fresh stamp back. The
// outcome is only logged: leaving when the opponent vanishes is driven by
// the room record instead.
#include "common/CrossSceneRecord.h"
#include "online/OnlineTableController.h"
#include "platform/engine/Log.h"
#include "protocol/FlatJson.h"
#include "protocol/RecordJson.h"
#include "protocol/RecordReaders.h"

#include <chrono>
#include <cstdlib>

namespace velkoda {

namespace {
// An absent stamp counts as the earliest time; seconds since the epoch keep
// the difference free of overflow.
std::optional<long long> Seconds(const std::optional<std::string>& text, bool& unreadable) {
    if (!text) return std::nullopt;
    auto t = TimeText::Parse(*text);
    if (!t) {
        unreadable = true;
        return std::nullopt;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(t->time_since_epoch()).count();
}
constexpr long long kEarliest = -(1LL << 40);
} // namespace

void OnlineTableController::CheckPresence() {
    StartRoutine(PresenceCheck());
}

Routine OnlineTableController::PresenceCheck() {
    co_await WaitSeconds(1);
    if (!database || !envelope_) co_return;
    auto read = database->Read(statusPath);
    co_await read;
    const net::DbSnapshot& s = read->Result();
    if (!s.ok) co_return;
    const std::string now = TimeText::Format(clock());
    if (s.childrenCount == 0) {
        Log::Info("StatusChecker Timer:  2");
        online::RoomStatusRecord fresh{now, now};
        std::string plain = online::ToJson(fresh);
        Log::Info("StatusChecker Timer:  3 " + statusPath + " " + plain);
        WriteRecord(statusPath, plain);
        co_return;
    }
    Log::Info("StatusChecker Timer:  1");
    // Read straight from the stored value: an envelope record has neither key.
    auto stored = online::FlatJson::Parse(s.valueJson);
    std::optional<std::string> p1 = stored ? stored->GetString("p1") : std::nullopt;
    std::optional<std::string> p2 = stored ? stored->GetString("p2") : std::nullopt;
    bool unreadable = false;
    Seconds(p1, unreadable);
    Seconds(p2, unreadable);
    if (unreadable) co_return;
    ComparePresence(p1, p2);

    online::RoomStatusRecord next = HoldsThrow() ? online::RoomStatusRecord{now, p2.value_or("")}
                                                 : online::RoomStatusRecord{p1.value_or(""), now};
    std::string plain = online::ToJson(next);
    Log::Info("StatusChecker Timer:  4 " + plain);
    WriteRecord(statusPath, plain);
    database->SetRawJson(statusPath, plain);
}

void OnlineTableController::ComparePresence(const std::optional<std::string>& player1Seen,
                                            const std::optional<std::string>& player2Seen) {
    bool unreadable = false;
    long long a = Seconds(player1Seen, unreadable).value_or(kEarliest);
    long long b = Seconds(player2Seen, unreadable).value_or(kEarliest);
    if (unreadable) return;
    long long diff = a - b;
    if (std::llabs(diff) <= 10)
        ReportPresence(false, 0);
    else if (diff < 0)
        ReportPresence(false, 1);
    else
        ReportPresence(false, 2);
}

void OnlineTableController::ReportPresence(bool, int outcome) {
    if (outcome == 0) return;
    if (record && record->playerNumber == 0 && outcome == 1)
        Log::Info("I am Offline");
    else
        Log::Info("Opponent is Offline");
}

void OnlineTableController::OnStatusRecord(const net::DbSnapshot& s) {
    if (!s.ok || s.childrenCount == 0 || !envelope_) return;
    std::string opened = online::OpenRecord(*envelope_, s.valueJson);
    if (opened == online::Envelope::kFailure) return;
    Log::Info("Decrypted String:  " + opened);
    if (!online::IsRoomStatusRecord(true, opened)) return;
    // A status record carries no turn holder: the turn comes only from the
    // turn and throw records, whose writers the exchange knows.
    if (!threwHere) Log::Info("CurrentTurn Check Start");
    threwHere = false;
}

} // namespace velkoda
