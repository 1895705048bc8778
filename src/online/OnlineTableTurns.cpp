// The turn exchange. The chooser confirms a symbol (ConfirmSymbol); the
// thrower's phone accepts it when fresh and enables the throw; the throw goes
// to the game server (RequestThrow, ThrowRequest) and its number and thrower
// become a throw record that both phones play; the phone that did not throw
// asks the server to pass the turn (AskTurnChange, TurnChangeRequest) and writes the answer
// as a turn record. A forced turn change refreshes both phones at once.
#include "common/CrossSceneRecord.h"
#include "common/NumberText.h"
#include "online/OnlineTableController.h"
#include "platform/engine/Log.h"
#include "protocol/GameServerProtocol.h"
#include "protocol/RecordJson.h"
#include "table/OnlineSymbolDisplays.h"
#include "table/SymbolButtons.h"
#include "table/SymbolNames.h"
#include "table/ThrowController.h"

#include <chrono>
#include <cstdlib>

namespace velkoda {

bool OnlineTableController::HoldsThrow() const {
    return throwController && throwController->HoldsThrow();
}

std::string OnlineTableController::SymbolChoiceText(int symbol) const {
    return std::to_string(symbol) + "," + TimeText::Format(clock());
}

void OnlineTableController::TableTapped() {
    if (!throwController) return;
    if (throwController->myPlayer != throwController->thrower) {
        throwController->ShowOpponentTurnScreen();
        return;
    }
    if (!HoldsThrow()) return; // a throw is being presented
    RequestThrow();
    throwController->SetThrowOpen(0);
}

void OnlineTableController::ConfirmSymbol() {
    if (!symbolButtons || symbolButtons->selectedIndex == -1) return;
    int symbol = symbolButtons->selectedSymbol;
    SetActive(symbolChoice, false);
    symbolChoiceRecord.symbolAndTime = SymbolChoiceText(symbol);
    std::string json = online::ToJson(symbolChoiceRecord);
    if (symbolDisplays) symbolDisplays->ShowInChooserFrame(symbol - 1);
    GetWorld().Announce("You picked " + SymbolName(symbol) + ". " + OpponentName() + " throws.");
    WriteRecord(roomPath, json);
    Log::Info("Ready Button Data: " + json);
    symbolButtons->ReleaseAll();
}

void OnlineTableController::AcceptSymbolChoice(const std::string& symbolText, const std::string& timeText) {
    if (!HoldsThrow()) {
        Log::Info("Option Choosen: 2");
        return;
    }
    auto stamped = TimeText::Parse(timeText);
    auto symbol = ParseInt32(symbolText);
    if (!stamped || !symbol) return;
    auto diff = std::chrono::duration_cast<std::chrono::seconds>(*stamped - clock()).count();
    // The phones' clocks must agree within 15 s; an old choice does not enable a throw.
    if (std::llabs(diff) <= 15) {
        if (symbolDisplays) symbolDisplays->Show(1, *symbol - 1);
        if (throwController) throwController->SetThrowOpen(1);
        GetWorld().Announce(OpponentName() + " picked " + SymbolName(*symbol) +
                            ". Tap the table, or press Space, to throw.");
    }
    Log::Info("Option Choosen: 1");
}

void OnlineTableController::RequestThrow() {
    threwHere = true;
    Log::Info("buttonHandler.MyState: " + std::to_string(throwController ? throwController->myPlayer : 0) +
              ",   OnlineAdmin: " + std::to_string(thrower));
    StartRoutine(ThrowRequest(RoomCode(), PlayerNumber(), false));
}

Routine OnlineTableController::ThrowRequest(std::string roomCode, int player, bool turnChange) {
    Log::Info("UserTask Called");
    if (!client_) co_return;
    auto call = turnChange ? client_->TurnChange(roomCode, player) : client_->Throw(roomCode, player);
    throwCall = call;
    co_await call;
    Log::Error("User Task: " + call->Body());
    auto opened = call->Opened();
    auto reply = opened && opened->find("version") != std::string::npos ? online::ParseThrowReply(*opened)
                                                                        : std::nullopt;
    if (!reply) {
        ThrowNotIssued();
        co_return;
    }
    CompareServerClock(reply->stamp);
    throwRecord = online::ThrowRecord{reply->thrower, reply->throwNumber, GetWorld().Rng().Range(0, 5000)};
    WriteRecord(roomPath, online::ToJson(throwRecord));
}

void OnlineTableController::ThrowNotIssued() {
    // The tap made the throw control inert so that one tap is one request;
    // when no throw came of it, the thrower gets the control back.
    if (!HoldsThrow()) return;
    throwController->RefreshTurnControls();
    throwController->SetThrowOpen(1);
    Log::Info("Throw not issued: the throw control is back");
}

void OnlineTableController::AskTurnChange() {
    StartRoutine(TurnChangeRequest(RoomCode(), PlayerNumber(), true, false));
}

void OnlineTableController::PassTurn() {
    // Not while a throw is presented: the new roles would show before the dice settle.
    if (throwController && throwController->ControlsReady() == 0) return;
    StartRoutine(TurnChangeRequest(RoomCode(), PlayerNumber(), true, true));
}

Routine OnlineTableController::TurnChangeRequest(std::string roomCode, int player, bool turnChange,
                                                 bool forced) {
    Log::Info("UserTask2 Called");
    if (!client_) co_return;
    std::string text = forced       ? online::ForcedTurnChangeRequestText(roomCode, player)
                       : turnChange ? online::TurnChangeRequestText(roomCode, player)
                                    : online::ThrowRequestText(roomCode, player);
    auto call = client_->Send(text);
    turnChangeCall = call;
    co_await call;
    Log::Error("User Task: " + call->Body());
    auto opened = call->Opened();
    if (!opened) co_return;
    auto reply = online::ParseTurnChangeReply(*opened);
    if (!reply) co_return;
    CompareServerClock(reply->stamp);
    if (reply->changed) {
        turnRecord.holder = reply->newHolder;
        if (forced) {
            turnRecord.nonce = online::kForcedTurnChange;
            Log::Info("Setting Random Value to 10000");
        } else {
            turnRecord.nonce = GetWorld().Rng().Range(0, 5000);
            Log::Info("Setting Random Value to Not 10000");
        }
    } else {
        turnRecord = online::TurnRecord{reply->holder, 0};
        if (throwController) throwController->thrower = reply->holder;
        thrower = reply->holder;
        int expected = throwNumber < 100 ? throwNumber - 51 : throwNumber - 100;
        if (expected == reply->lastNumber)
            Log::Info("Someones Hacking Prevented");
        else
            Log::Info("Someone is Hacking      Number:" + std::to_string(throwNumber) +
                      "  ,  NumberFromNet: " + std::to_string(reply->lastNumber));
    }
    WriteRecord(roomPath, online::ToJson(turnRecord));
}

void OnlineTableController::RefreshAfterForcedChange() {
    if (throwController) throwController->RefreshTurnControls();
    GameObject* option = symbolDisplays ? symbolDisplays->symbolChoice : nullptr;
    if (HoldsThrow()) {
        SetActive(option, false);
        Log::Info("---------------> My Turn Option: True");
    } else {
        SetActive(option, true);
        Log::Info("---------------> My Turn Option: False");
    }
}

void OnlineTableController::CompareServerClock(const std::string& stamp) {
    if (stamp == TimeText::ServerStamp(clock()))
        serverClockMismatches = 0;
    else if (serverClockMismatches > 2)
        Log::Info("Server DateTime Not Matched");
    Log::Info("Adjuster: " + std::to_string(serverClockMismatches));
}

} // namespace velkoda
