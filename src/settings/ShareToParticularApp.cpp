/*
 * Start asks for portrait, and Update keeps the overlay in step with the device's orientation.
 * ShareText looks for the app among the bridge's installed packages, then either starts the
 * coroutine that hands the invitation to the chooser or has the popup say that the app is missing.
 * isProcessing turns away further presses from the start of that coroutine until isFocus is true.
 */
#include "settings/ShareToParticularApp.h"

#include "settings/PopupMessage.h"

namespace velkoda {

std::string ShareToParticularApp::InvitationSubject() {
    return "I want to Play \"Velkoda\" with you!";
}

std::string ShareToParticularApp::InvitationText(const std::string& roomCode, const std::string& storeLink,
                                                 const std::string& inviteLink) {
    return "I want to Play \"Velkoda\" with you! Please install it from \n" + storeLink +
           "\n\nStart Game and Go to Online and Join the Room with Room Code \"" + roomCode + "\"\n" +
           (inviteLink.empty() ? "" : "Or tap to join: " + inviteLink + "\n") +
           "Believe me this is Awesome Game!";
}

// A bridge set beforehand is used as it is; otherwise the first call creates one and later calls
// reuse it.
share::ShareBridge& ShareToParticularApp::Bridge() {
    if (!bridge) bridge = share::CreatePlatformShareBridge();
    return *bridge;
}

void ShareToParticularApp::Start() {
    if (OrientationWaitingOverlay) OrientationWaitingOverlay->SetActive(true);
    GetWorld().GetDevice().RequestOrientation(ScreenOrientation::Portrait);
}

void ShareToParticularApp::Update() {
    if (OrientationWaitingOverlay)
        OrientationWaitingOverlay->SetActive(!IsPortrait(GetWorld().GetDevice().Orientation()));
}

void ShareToParticularApp::ShareText() {
    if (isProcessing) return;
    if (CheckIfAppInstalled())
        ShareTextInAnroid();
    else if (popupMessage)
        popupMessage->ShowMessage("Whatsapp Not Found");
}

bool ShareToParticularApp::CheckIfAppInstalled() {
    for (const std::string& name : Bridge().InstalledPackages())
        if (name == packageName) return true;
    return false;
}

void ShareToParticularApp::ShareTextInAnroid() {
    StartRoutine(ShareRoutine());
}

Routine ShareToParticularApp::ShareRoutine() {
    std::string text =
        InvitationText(RoomCode, storePageLink, inviteLinkStart.empty() ? "" : inviteLinkStart + RoomCode);
    isProcessing = true;
    if (Bridge().OnDevice()) {
        share::ShareIntent intent;
        intent.subject = InvitationSubject();
        intent.text = text;
        intent.package = packageName;
        intent.chooserTitle = "Share your high score";
        Bridge().StartChooser(intent);
    }
    while (!isFocus)
        co_await NextFrame{};
    isProcessing = false;
}

} // namespace velkoda
