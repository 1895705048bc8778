/*
 * Picks one way to hand on the room code: a share intent if the messaging app is installed, else a
 * clipboard copy, else a popup. Sharing and copying run as routines that hold `sharing` true until
 * they finish, and Share and CopyCode return at once while it is set.
 */
#include "settings/RoomCodeSharing.h"

#include "common/Invitation.h"
#include "settings/PopupMessage.h"

namespace velkoda {

std::string RoomCodeSharing::InvitationSubject() {
    return "I want to Play \"Velkoda\" with you!";
}

std::string RoomCodeSharing::InvitationText(const std::string& roomCode, const std::string& storeLink,
                                            const std::string& inviteLink) {
    return "I want to Play \"Velkoda\" with you! Please install it from \n" + storeLink +
           "\n\nStart Game and Go to Online and Join the Room with Room Code \"" + roomCode + "\"\n" +
           (inviteLink.empty() ? "" : "Or tap to join: " + inviteLink + "\n") +
           "Believe me this is Awesome Game!";
}

share::ShareBridge& RoomCodeSharing::Bridge() {
    if (!bridge) bridge = share::CreatePlatformShareBridge();
    return *bridge;
}

void RoomCodeSharing::Start() {
    CheckWiring("RoomCodeSharing", {{"shareControl", shareControl}, {"popup", popup}});
}

std::string RoomCodeSharing::Invitation() const {
    return InvitationText(
        roomCode, storePageLink,
        inviteLinkStart.empty() ? "" : inviteLinkStart + roomCode + InviterParameter(inviterName));
}

void RoomCodeSharing::Share() {
    if (sharing) return;
    if (MessagingAppInstalled())
        SendShareIntent();
    else if (Bridge().CanCopy())
        StartRoutine(CopyRoutine(Invitation(), kInvitationCopied));
    else if (popup)
        popup->Show("Whatsapp Not Found");
}

void RoomCodeSharing::CopyCode() {
    if (sharing || roomCode.empty() || !Bridge().CanCopy()) return;
    StartRoutine(CopyRoutine(roomCode, kCodeCopied));
}

// `text` is taken by value because the routine outlives the call, and Share passes a temporary;
// `done` points to a constant.
Routine RoomCodeSharing::CopyRoutine(std::string text, const char* done) {
    sharing = true;
    Bridge().Copy(text);
    // Unscaled time keeps the limit working while the settings panel has set the time scale to 0;
    // scaled time would stand still.
    const double end = GetWorld().Time().UnscaledSeconds() + kCopySeconds;
    std::optional<bool> copied;
    // An empty result means no answer yet, so the loop goes on; true or false ends it. After
    // kCopySeconds without an answer `copied` is still empty, and value_or(false) reports that as
    // a failed copy.
    while (!(copied = Bridge().CopyResult()) && GetWorld().Time().UnscaledSeconds() < end)
        co_await NextFrame{};
    sharing = false;
    if (popup) popup->Show(copied.value_or(false) ? done : kCopyFailed);
}

bool RoomCodeSharing::MessagingAppInstalled() {
    for (const std::string& name : Bridge().InstalledPackages())
        if (name == messagingPackage) return true;
    return false;
}

void RoomCodeSharing::SendShareIntent() {
    StartRoutine(ShareRoutine());
}

Routine RoomCodeSharing::ShareRoutine() {
    std::string text = Invitation();
    sharing = true;
    if (Bridge().OnDevice()) {
        share::ShareIntent intent;
        intent.subject = InvitationSubject();
        intent.text = text;
        intent.package = messagingPackage;
        intent.chooserTitle = "Share your high score";
        Bridge().StartChooser(intent);
    }
    // OnApplicationFocus sets `focused`, which ends this wait and allows the next share.
    while (!focused)
        co_await NextFrame{};
    sharing = false;
}

} // namespace velkoda
