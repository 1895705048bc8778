// Room creation and joining of the main menu. The creator draws a code that
// no live room has, writes the opening record and waits for the joining
// record; the joiner reads the room once, answers with its joining record
// and listens. Both go to "Anline" when they see the joining record.
#include "common/CrossSceneRecord.h"
#include "common/Invitation.h"
#include "common/NumberText.h"
#include "common/RoomCode.h"
#include "common/SceneNames.h"
#include "menu/MainMenu.h"
#include "platform/engine/Files.h"
#include "protocol/FlatJson.h"
#include "protocol/RecordJson.h"
#include "protocol/RecordReaders.h"
#include "settings/RoomCodeSharing.h"

namespace velkoda {

namespace {

// True once the read is done or `seconds` of real time have passed: a
// database that does not answer must not leave a panel waiting for ever.
std::function<bool()> AnsweredOrLate(const World& w, std::shared_ptr<net::DbRead> read, double seconds) {
    const double end = w.Time().UnscaledSeconds() + seconds;
    return [&w, read = std::move(read), end] { return read->IsDone() || w.Time().UnscaledSeconds() >= end; };
}
} // namespace

void MainMenu::CreateRoom() {
    if (!IsInternetAvailable()) {
        SetPanel("OnlinePanelAnimation", 0);
        openPanel = 0; // the main screen shows
        return;
    }
    PlayClickSound();
    GetWorld().PrepareScene(scene::kOnlineTable); // the browser fetches what the online table needs
    SetPanel("OnlinePanelAnimation", 10);
    // A second press while a code is being drawn starts over with a new one.
    if (createRoutine_) StopRoutine(createRoutine_);
    SetActive(createFailed, false);
    createRoutine_ = StartRoutine(CreateRoomRoutine());
    openPanel = 2;
}

Routine MainMenu::CreateRoomRoutine() {
    RoomCodeSharing* share = GetComponent<RoomCodeSharing>();
    if (share && share->shareControl) share->shareControl->interactable = false;
    if (!database || !envelope_) co_return;
    CloseCreatedRoom();
    if (roomCodeText) roomCodeText->text.clear();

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
            SetActive(createFailed, true);
            co_return;
        }
        if (!read->Result().Exists()) code = drawn;
    }
    if (code.empty()) {
        SetActive(createFailed, true);
        co_return;
    }

    if (roomCodeText) roomCodeText->text = RoomCodeForReading(code);
    openingRecord = online::OpeningRecord{profileText};
    database->SetRawJson(RoomPath(code), online::WrapRecord(*envelope_, online::ToJson(openingRecord)));

    if (share) {
        share->roomCode = code;
        if (share->shareControl) share->shareControl->interactable = true;
    }

    const std::string listPath = GetWorld().DataPath(kRoomCodeListFile);
    WriteTextFile(listPath, AddCreatedRoom(ReadTextFile(listPath).value_or(""), code));

    if (record) record->roomCode = code;
    if (sharing) sharing->roomCode = code;
    createdCode_ = code;
    createdListen_ = database->Listen(
        RoomPath(code), [this, code](const net::DbSnapshot& s) { OnCreatedRoomRecord(s, code); });
}

void MainMenu::CloseCreatedRoom() {
    if (createdListen_) createdListen_->Cancel();
    createdListen_.reset();
    if (!createdCode_.empty() && database) database->SetRawJson(RoomPath(createdCode_), "null");
    createdCode_.clear();
}

void MainMenu::OnCreatedRoomRecord(const net::DbSnapshot& s, const std::string& code) {
    if (!s.ok || !envelope_) return;
    if (record) record->playerNumber = 1;
    std::string opened = online::OpenRecord(*envelope_, s.valueJson);
    if (opened == online::Envelope::kFailure || !online::IsJoiningRecord(opened)) return;
    auto json = online::FlatJson::Parse(opened);
    if (!json) return;
    createdCode_.clear(); // the room is the table's now: it goes when the table ends
    if (record) {
        // The room the friend joined, whatever the panel shows by now.
        record->roomCode = code;
        record->ownProfile = profileText;
        record->opponentProfile = json->GetString("n2").value_or("");
        record->mode = mode::kOnline; // the online table reads the mode from here
    }
    GetWorld().LoadScene(scene::kOnlineTable);
}

void MainMenu::ShowJoinPanel() {
    if (!IsInternetAvailable()) {
        SetPanel("OnlinePanelAnimation", 0);
        openPanel = 0; // the main screen shows
        return;
    }
    PlayClickSound();
    GetWorld().PrepareScene(scene::kOnlineTable);
    SetPanel("OnlinePanelAnimation", 20);
    openPanel = 2;
    SetActive(invitedText ? &invitedText->Object() : nullptr, false);
}

std::string MainMenu::InvitedLine(const std::string& inviter) {
    return inviter.empty() ? "You were invited to this room: press Join"
                           : inviter + " invited you: press Join";
}

void MainMenu::OpenInvitation(const std::string& code, const std::string& inviter) {
    ShowJoinPanel();
    if (openPanel != 2) return;
    if (!IsRoomCode(code)) {
        invalidCodePending = true; // the notice follows at the end of the frame
        return;
    }
    if (invitedText) {
        invitedText->text = InvitedLine(inviter);
        invitedText->Object().SetActive(true);
    }
    if (roomCodeField)
        roomCodeField->SetText(code);
    else if (enteredCode)
        enteredCode->text = code;
}

void MainMenu::Join() {
    PlayClickSound();
    std::string typed = enteredCode ? enteredCode->text : std::string();
    if (!IsNumberText(typed) || !database || !envelope_) return;
    if (!createdCode_.empty() && typed == createdCode_) {
        ShowLobbyNotice(kOwnRoom);
        return;
    }
    if (joinRoutine_) StopRoutine(joinRoutine_);
    joinRoutine_ = StartRoutine(JoinRoomRoutine(typed));
}

Routine MainMenu::JoinRoomRoutine(std::string typed) {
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
        invalidCodePending = true; // the notice follows at the end of the frame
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
    const std::string code = enteredCode ? enteredCode->text : typed;
    if (record) {
        record->ownProfile = profileText;
        record->opponentProfile = json->GetString("n1").value_or("");
        record->roomCode = code;
    }
    joiningRecord = online::JoiningRecord{profileText};
    database->SetRawJson(RoomPath(code), online::WrapRecord(*envelope_, online::ToJson(joiningRecord)));
    subscriptions_.push_back(
        database->Listen(RoomPath(code), [this](const net::DbSnapshot& snap) { OnJoinedRoomRecord(snap); }));
}

void MainMenu::OnJoinedRoomRecord(const net::DbSnapshot& s) {
    if (!s.ok || !envelope_) return;
    std::string opened = online::OpenRecord(*envelope_, s.valueJson);
    if (opened != online::Envelope::kFailure && online::IsJoiningRecord(opened)) {
        if (record) record->mode = mode::kOnline;
        GetWorld().LoadScene(scene::kOnlineTable);
    }
    if (record) record->playerNumber = 2;
}

void MainMenu::ShowInvalidCode() {
    if (invalidCodeRoutine) {
        StopRoutine(invalidCodeRoutine);
        SetActive(invalidCodeNotice, false);
    }
    invalidCodeRoutine = StartRoutine(InvalidCodeTimer());
}

void MainMenu::ShowLobbyNotice(const std::string& text) {
    if (lobbyNoticeText) lobbyNoticeText->text = text;
    if (noticeRoutine_) StopRoutine(noticeRoutine_);
    noticeRoutine_ = StartRoutine(LobbyNoticeTimer());
}

Routine MainMenu::LobbyNoticeTimer() {
    SetActive(lobbyNotice, true);
    co_await WaitSecondsRealtime(kNoticeSeconds);
    SetActive(lobbyNotice, false);
}

Routine MainMenu::InvalidCodeTimer() {
    SetActive(invalidCodeNotice, true);
    co_await WaitSeconds(3);
    SetActive(invalidCodeNotice, false);
}

} // namespace velkoda
