#pragma once
// Shares the room code with the messaging app through the platform's share
// intent; where there is none but a clipboard (a browser without a share
// sheet), copies the invitation and says so; else says that the app is
// missing. The code alone can be copied too, for reading it out.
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

    // The platform bridge, shared with the scene set-up; the desktop one when null.
    std::shared_ptr<share::ShareBridge> bridge;

    void Start() override;
    void OnApplicationFocus(bool on) override { focused = on; }

    void Share();
    // The code alone to the clipboard, where there is one.
    void CopyCode();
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

    static constexpr const char* kInvitationCopied = "Invitation copied";
    static constexpr const char* kCodeCopied = "Code copied";
    static constexpr const char* kCopyFailed = "Could not copy: read the code out";
    // How long a copy may take before it counts as failed.
    static constexpr double kCopySeconds = 3;

  private:
    Routine ShareRoutine();
    Routine CopyRoutine(std::string text, const char* done);
    std::string Invitation() const;
    share::ShareBridge& Bridge();
};

} // namespace velkoda
