// Room creation and joining of the main menu. The creator draws a code that
// no live room has, writes the opening record and waits for the joining
// record; the joiner reads the room once, answers with its joining record
// and listens. Both go to "Anline" when they see the joining record.
#include "common/NumberText.h"
#include "common/ObjectContainer.h"
#include "common/RoomCode.h"
#include "menu/LoadNextLevel.h"
#include "platform/engine/Files.h"
#include "protocol/FlatJson.h"
#include "protocol/RecordJson.h"
#include "protocol/RecordReaders.h"
#include "settings/ShareToParticularApp.h"

namespace velkoda {

namespace {
void SetActive(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

// True once the read is done or `seconds` of real time have passed: a
// database that does not answer must not leave a panel waiting for ever.
std::function<bool()> AnsweredOrLate(const World& w, std::shared_ptr<net::DbRead> read, double seconds) {
    const double end = w.Time().UnscaledSeconds() + seconds;
    return [&w, read = std::move(read), end] { return read->IsDone() || w.Time().UnscaledSeconds() >= end; };
}
} // namespace

void LoadNextLevel::ShowCreateRoomPanel() {
    if (!IsInternetAvailable()) {
        SetPanel("OnlinePanelAnimation", 0);
        return;
    }
    PlayBubbleSound();
    SetPanel("OnlinePanelAnimation", 10);
    // A second press while a code is being drawn starts over with a new one.
    if (createRoutine_) StopRoutine(createRoutine_);
    SetActive(CreateFailed, false);
    createRoutine_ = StartRoutine(CreatwaRoomwa());
    Time = 2;
}

Routine LoadNextLevel::CreatwaRoomwa() {
    ShareToParticularApp* share = GetComponent<ShareToParticularApp>();
    if (share && share->Whatsappbutton) share->Whatsappbutton->interactable = false;
    if (!database || !envelope_) co_return;
    CloseCreatedRoom();
    if (MyCode) MyCode->text.clear();

    // Draw until the code names no room: a code over a live room would
    // overwrite that room's record and let a joiner walk into its game.
    std::string code;
    for (int attempt = 0; attempt < kRoomCodeAttempts && code.empty(); ++attempt) {
        std::string drawn = DrawRoomCode(GetWorld().Rng());
        auto read = database->Read(RoomPath(drawn));
        co_await WaitUntil(AnsweredOrLate(GetWorld(), read, kAnswerSeconds));
        if (!read->IsDone() || !read->Result().ok) {
            // No answer, or one that cannot tell whether the code is free: no
            // room, and the player is told and may try again.
            SetActive(CreateFailed, true);
            co_return;
        }
        if (!read->Result().Exists()) code = drawn;
    }
    if (code.empty()) {
        SetActive(CreateFailed, true);
        co_return;
    }

    if (MyCode) MyCode->text = code;
    n1user = online::N1Class{MyInfo};
    database->SetRawJson(RoomPath(code), online::WrapRecord(*envelope_, online::ToJson(n1user)));

    if (share) {
        share->RoomCode = code;
        if (share->Whatsappbutton) share->Whatsappbutton->interactable = true;
    }

    const std::string listPath = GetWorld().DataPath(kRoomCodeListFile);
    WriteTextFile(listPath, AddCreatedRoom(ReadTextFile(listPath).value_or(""), code));

    if (objectContainer) objectContainer->RoomCode = code;
    if (shareToParticularApp) shareToParticularApp->RoomCode = code;
    createdCode_ = code;
    createdListen_ = database->Listen(
        RoomPath(code), [this, code](const net::DbSnapshot& s) { HandleValueChanged(s, code); });
}

void LoadNextLevel::CloseCreatedRoom() {
    if (createdListen_) createdListen_->Cancel();
    createdListen_.reset();
    if (!createdCode_.empty() && database) database->SetRawJson(RoomPath(createdCode_), "null");
    createdCode_.clear();
}

void LoadNextLevel::HandleValueChanged(const net::DbSnapshot& s, const std::string& code) {
    if (!s.ok || !envelope_) return;
    if (objectContainer) objectContainer->Type = 1;
    std::string opened = online::OpenRecord(*envelope_, s.valueJson);
    if (opened == online::Envelope::kFailure || !online::IsJoiningRecord(opened)) return;
    auto json = online::FlatJson::Parse(opened);
    if (!json) return;
    createdCode_.clear(); // the room is the table's now: it goes when the table ends
    if (objectContainer) {
        // The room the friend joined, whatever the panel shows by now.
        objectContainer->RoomCode = code;
        objectContainer->MyProfile = MyInfo;
        objectContainer->OpponentProfile = json->GetString("n2").value_or("");
        objectContainer->MyType = "Anline"; // the online table reads the mode from here
    }
    GetWorld().LoadScene("Anline");
}

void LoadNextLevel::JoinRoomPanel() {
    if (!IsInternetAvailable()) {
        SetPanel("OnlinePanelAnimation", 0);
        return;
    }
    PlayBubbleSound();
    SetPanel("OnlinePanelAnimation", 20);
    Time = 2;
}

void LoadNextLevel::CheckJoin() {
    PlayBubbleSound();
    std::string typed = EntrRomCode ? EntrRomCode->text : std::string();
    if (!isDigitsOnly(typed) || !database || !envelope_) return;
    if (!createdCode_.empty() && typed == createdCode_) {
        ShowLobbyNotice(kOwnRoom);
        return;
    }
    if (joinRoutine_) StopRoutine(joinRoutine_);
    joinRoutine_ = StartRoutine(JonRomwa(typed));
}

Routine LoadNextLevel::JonRomwa(std::string typed) {
    auto read = database->Read(RoomPath(typed));
    co_await WaitUntil(AnsweredOrLate(GetWorld(), read, kAnswerSeconds));
    if (!read->IsDone()) {
        ShowLobbyNotice(kNoAnswer);
        co_return;
    }
    const net::DbSnapshot& s = read->Result();
    if (!s.ok) {
        // The rules refuse a room whose two seats are taken to everyone else.
        ShowLobbyNotice(s.error == "permission_denied" ? kRoomFull : kNoAnswer);
        co_return;
    }
    if (s.childrenCount == 0) {
        Timer = true; // the notice follows at the end of the frame
        co_return;
    }
    std::string opened = online::OpenRecord(*envelope_, s.valueJson);
    if (opened == online::Envelope::kFailure) co_return;
    auto json = online::FlatJson::Parse(opened);
    if (!json) co_return;
    if (!json->GetString("n1")) {
        // Not the creator's opening record: someone has joined already.
        ShowLobbyNotice(kRoomFull);
        co_return;
    }
    const std::string code = EntrRomCode ? EntrRomCode->text : typed;
    if (objectContainer) {
        objectContainer->MyProfile = MyInfo;
        objectContainer->OpponentProfile = json->GetString("n1").value_or("");
        objectContainer->RoomCode = code;
    }
    n2user = online::N2Class{MyInfo};
    database->SetRawJson(RoomPath(code), online::WrapRecord(*envelope_, online::ToJson(n2user)));
    subscriptions_.push_back(
        database->Listen(RoomPath(code), [this](const net::DbSnapshot& snap) { HandleValueChanged2(snap); }));
}

void LoadNextLevel::HandleValueChanged2(const net::DbSnapshot& s) {
    if (!s.ok || !envelope_) return;
    std::string opened = online::OpenRecord(*envelope_, s.valueJson);
    if (opened != online::Envelope::kFailure && online::IsJoiningRecord(opened)) {
        if (objectContainer) objectContainer->MyType = "Anline";
        GetWorld().LoadScene("Anline");
    }
    if (objectContainer) objectContainer->Type = 2;
}

void LoadNextLevel::RoomCodeInvalid() {
    if (RoomCodeInvalidRoutine) {
        StopRoutine(RoomCodeInvalidRoutine);
        SetActive(RoomCodeInvalidObj, false);
    }
    RoomCodeInvalidRoutine = StartRoutine(RoomCodeInvalidTimer());
}

void LoadNextLevel::ShowLobbyNotice(const std::string& text) {
    if (LobbyNoticeText) LobbyNoticeText->text = text;
    if (noticeRoutine_) StopRoutine(noticeRoutine_);
    noticeRoutine_ = StartRoutine(LobbyNoticeTimer());
}

Routine LoadNextLevel::LobbyNoticeTimer() {
    SetActive(LobbyNotice, true);
    co_await WaitSecondsRealtime(kNoticeSeconds);
    SetActive(LobbyNotice, false);
}

Routine LoadNextLevel::RoomCodeInvalidTimer() {
    SetActive(RoomCodeInvalidObj, true);
    co_await WaitSeconds(3);
    SetActive(RoomCodeInvalidObj, false);
}

} // namespace velkoda
