/*
 * Sends the game server the room codes stored on this phone, or a version question, and turns a
 * readable reply into `outcome`. Start makes the envelope and client, then picks the subject from
 * the list file. Ask runs the routine that sends it and compares versions, which ends at once
 * without a client.
 */
#include "menu/VersionCheck.h"

#include "common/NumberText.h"
#include "common/RoomCode.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "protocol/GameServerProtocol.h"

namespace velkoda {

std::optional<double> VersionCheck::VersionNumber(const std::string& version) {
    // The app's own version has three parts; the game server reports a
    // decimal number, so only "major.minor" takes part in the comparison.
    std::string text = version;
    // "1.0.0" has its second dot at index 3 and is cut to "1.0"; "1.2" has none and stays whole.
    if (auto first = text.find('.'); first != std::string::npos)
        if (auto second = text.find('.', first + 1); second != std::string::npos) text.resize(second);
    return ParseDouble(text);
}

void VersionCheck::Start() {
    if (!IsInternetAvailable() || !http) return;
    envelope_ = std::make_shared<online::Envelope>(envelopePassword);
    client_ = std::make_shared<online::GameServerClient>(*http, *envelope_, gameServerUrl);

    World& w = GetWorld();
    const std::string path = w.DataPath(kRoomCodeListFile);
    if (FileExists(path)) {
        std::string text = ReadTextFile(path).value_or("");
        if (text.find(',') != std::string::npos) {
            // Only the room list goes out; its reply decides Checking.
            Ask(online::RoomListSubject(text));
            return;
        }
        if (!text.empty() && IsNumberText(text)) Ask("r" + text);
    } else {
        // The online table adds its room code only when this file exists.
        WriteTextFile(path, "");
    }
    Ask("v" + std::to_string(w.Rng().Range(100, 100000)));
}

void VersionCheck::Ask(const std::string& subject) {
    // A newer request stops the routine still waiting, so the earlier reply can't set `outcome`.
    if (routine) StopRoutine(routine);
    routine = StartRoutine(AskRoutine(subject));
}

Routine VersionCheck::AskRoutine(std::string subject) {
    if (!client_) co_return;
    std::string text = online::RoomListText(subject);
    sent_.push_back(text);
    auto call = client_->Send(text);
    lastCall = call;
    co_await call;
    auto opened = call->Opened();
    if (!opened) co_return;
    auto server = online::ParseVersionReply(*opened);
    auto mine = VersionNumber(appVersion);
    // An unreadable version on either side leaves `outcome` as it was.
    if (!server || !mine) co_return;
    outcome = online::VersionOutcome(*server, *mine);
    Log::Info("Version check: " + std::to_string(outcome));
}

} // namespace velkoda
