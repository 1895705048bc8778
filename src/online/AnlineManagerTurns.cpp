// The turn exchange. The chooser confirms a symbol (ReadyButton); the
// thrower's phone accepts it when fresh and enables the throw; the throw goes
// to the game server (OnlineButton, UserTask) and its number and thrower
// become a throw record that both phones play; the phone that did not throw
// asks the server to pass the turn (Checker, UserTask2) and writes the answer
// as a turn record. A forced turn change refreshes both phones at once.
#include "common/NumberText.h"
#include "common/ObjectContainer.h"
#include "online/AnlineManager.h"
#include "platform/engine/Log.h"
#include "protocol/GameServerProtocol.h"
#include "protocol/RecordJson.h"
#include "table/ButtonHandler.h"
#include "table/CustomButton.h"
#include "table/QuiltoOnlineMethodAdjuster.h"

#include <chrono>
#include <cstdlib>

namespace velkoda {

bool AnlineManager::HoldsThrow() const {
    return buttonHandler && buttonHandler->StateGetter();
}

std::string AnlineManager::MakeDataPerfect(int Nam) const {
    return std::to_string(Nam) + "," + TimeText::Format(clock());
}

void AnlineManager::TableTapped() {
    if (!buttonHandler) return;
    if (buttonHandler->MyState != buttonHandler->OnlineAdmin) {
        buttonHandler->ShowRedScreen();
        return;
    }
    if (!HoldsThrow()) return; // a throw is being presented
    OnlineButton();
    buttonHandler->PlayButton(0);
}

void AnlineManager::ReadyButton() {
    if (!QuiltoCustomButton || QuiltoCustomButton->previousSelected == -1) return;
    int Nam = QuiltoCustomButton->CurrentButtonNumber;
    if (ClientQuiltoButton) ClientQuiltoButton->SetActive(false);
    dataHandler.ss = MakeDataPerfect(Nam);
    std::string json = online::ToJson(dataHandler);
    if (quiltoOnlineMethodAdjuster) quiltoOnlineMethodAdjuster->OnlyFrameImageChange(Nam - 1);
    WriteRecord(reference, json);
    Log::Info("Ready Button Data: " + json);
    QuiltoCustomButton->ButtonUnpressed();
}

void AnlineManager::DataHandlerChecker(const std::string& Nam, const std::string& time1) {
    if (!HoldsThrow()) {
        Log::Info("Option Choosen: 2");
        return;
    }
    auto stamped = TimeText::Parse(time1);
    auto symbol = ParseInt32(Nam);
    if (!stamped || !symbol) return;
    auto diff = std::chrono::duration_cast<std::chrono::seconds>(*stamped - clock()).count();
    // The phones' clocks must agree within 15 s; an old choice does not enable a throw.
    if (std::llabs(diff) <= 15) {
        if (quiltoOnlineMethodAdjuster) quiltoOnlineMethodAdjuster->OnlineFunction(1, *symbol - 1);
        if (buttonHandler) buttonHandler->PlayButton(1);
    }
    Log::Info("Option Choosen: 1");
}

void AnlineManager::OnlineButton() {
    CheckController = true;
    Log::Info("buttonHandler.MyState: " + std::to_string(buttonHandler ? buttonHandler->MyState : 0) +
              ",   OnlineAdmin: " + std::to_string(OnlineAdmin));
    StartRoutine(UserTask(RoomCode(), Turn(), false));
}

Routine AnlineManager::UserTask(std::string RoomCode, int Turn, bool ChangeTurn) {
    Log::Info("UserTask Called");
    if (!client_) co_return;
    auto call = ChangeTurn ? client_->TurnChange(RoomCode, Turn) : client_->Throw(RoomCode, Turn);
    FacebookLogin = call;
    co_await call;
    Log::Error("User Task: " + call->Body());
    auto opened = call->Opened();
    auto reply = opened && opened->find("version") != std::string::npos ? online::ParseThrowReply(*opened)
                                                                        : std::nullopt;
    if (!reply) {
        ThrowNotIssued();
        co_return;
    }
    DateHandlerFromNet(reply->stamp);
    dataSender = online::DataSender{reply->Turn, reply->number, GetWorld().Rng().Range(0, 5000)};
    WriteRecord(reference, online::ToJson(dataSender));
}

void AnlineManager::ThrowNotIssued() {
    // The tap made the throw control inert so that one tap is one request;
    // when no throw came of it, the thrower gets the control back.
    if (!HoldsThrow()) return;
    buttonHandler->CheckButtonState();
    buttonHandler->PlayButton(1);
    Log::Info("Throw not issued: the throw control is back");
}

void AnlineManager::Checker() {
    StartRoutine(UserTask2(RoomCode(), Turn(), true, false));
}

void AnlineManager::ChangeTurn() {
    // Not while a throw is presented: the new roles would show before the dice settle.
    if (buttonHandler && buttonHandler->Performer() == 0) return;
    StartRoutine(UserTask2(RoomCode(), Turn(), true, true));
}

Routine AnlineManager::UserTask2(std::string RoomCode, int Turn, bool ChangeTurn, bool ForcedChangeTurn) {
    Log::Info("UserTask2 Called");
    if (!client_) co_return;
    std::string text = ForcedChangeTurn ? online::ForcedTurnChangeRequestText(RoomCode, Turn)
                       : ChangeTurn     ? online::TurnChangeRequestText(RoomCode, Turn)
                                        : online::ThrowRequestText(RoomCode, Turn);
    auto call = client_->Send(text);
    FacebookLogin2 = call;
    co_await call;
    Log::Error("User Task: " + call->Body());
    auto opened = call->Opened();
    if (!opened) co_return;
    auto reply = online::ParseTurnChangeReply(*opened);
    if (!reply) co_return;
    DateHandlerFromNet(reply->stamp);
    if (reply->changed) {
        loader.CurrentTurn = reply->ChangedTurn;
        if (ForcedChangeTurn) {
            loader.randomo = online::kForcedTurnChange;
            Log::Info("Setting Random Value to 10000");
        } else {
            loader.randomo = GetWorld().Rng().Range(0, 5000);
            Log::Info("Setting Random Value to Not 10000");
        }
    } else {
        loader = online::Loader{reply->Turn, 0};
        if (buttonHandler) buttonHandler->OnlineAdmin = reply->Turn;
        OnlineAdmin = reply->Turn;
        int expected = Number < 100 ? Number - 51 : Number - 100;
        if (expected == reply->number)
            Log::Info("Someones Hacking Prevented");
        else
            Log::Info("Someone is Hacking      Number:" + std::to_string(Number) +
                      "  ,  NumberFromNet: " + std::to_string(reply->number));
    }
    WriteRecord(reference, online::ToJson(loader));
}

void AnlineManager::ChangeQuiltoButtonTurnForcefully() {
    if (buttonHandler) buttonHandler->CheckButtonState();
    GameObject* option =
        quiltoOnlineMethodAdjuster ? quiltoOnlineMethodAdjuster->ClientQuiltoButtonOption : nullptr;
    if (HoldsThrow()) {
        if (option) option->SetActive(false);
        Log::Info("---------------> My Turn Option: True");
    } else {
        if (option) option->SetActive(true);
        Log::Info("---------------> My Turn Option: False");
    }
}

void AnlineManager::DateHandlerFromNet(const std::string& Data) {
    if (Data == TimeText::ServerStamp(clock()))
        Adjuster = 0;
    else if (Adjuster > 2)
        Log::Info("Server DateTime Not Matched");
    Log::Info("Adjuster: " + std::to_string(Adjuster));
}

} // namespace velkoda
