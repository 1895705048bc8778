#pragma once
// Shares the room code with the messaging app through the platform's share
// intent, or says that the app is missing; also keeps the menu upright: an
// overlay covers the screen while the device is not in portrait.
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"
#include "platform/share/ShareBridge.h"

#include <memory>
#include <string>

namespace velkoda {

class PopupMessage;

class RoomCodeSharing : public Behaviour<RoomCodeSharing> {
  public:
    bool focused = false;
    bool sharing = false;
    Button* shareControl = nullptr;
    std::string messagingPackage = "com.whatsapp";
    PopupMessage* popup = nullptr;
    std::string roomCode;
    std::string inviterName; // this phone's player, named in the invitation link
    GameObject* uprightCover = nullptr;

    // The platform bridge, shared with the scene set-up; the desktop one when null.
    std::shared_ptr<share::ShareBridge> bridge;

    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool on) override { focused = on; }

    void Share();
    bool MessagingAppInstalled();
    void SendShareIntent();

    // The invitation, built from the room code, the store page link and,
    // when there is one, the invitation link that opens the room.
    static std::string InvitationSubject();
    static std::string InvitationText(const std::string& roomCode, const std::string& storeLink,
                                      const std::string& inviteLink = {});
    std::string storePageLink; // a setting
    // The invitation link up to the code ("https://site/?room="), from the
    // settings; empty: the invitation carries no link.
    std::string inviteLinkStart;

  private:
    Routine ShareRoutine();
    share::ShareBridge& Bridge();
};

} // namespace velkoda
