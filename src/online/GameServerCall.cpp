/*
 * Turns a finished HTTP exchange into the opened reply text, or into an empty optional at the
 * first step that fails.
 */
#include "online/GameServerCall.h"

#include "protocol/GameServerProtocol.h"

namespace velkoda::online {

GameServerCall::GameServerCall(std::shared_ptr<net::HttpRequest> request, const Envelope& envelope)
    : request_(std::move(request)), envelope_(envelope) {}

std::optional<std::string> GameServerCall::Opened() const {
    // Only status 0 stops here: a 500 reply still has its body cut and opened.
    if (!request_->IsDone() || request_->Status() == 0) return std::nullopt;
    const auto cut = CutReply(request_->Text());
    if (!cut) return std::nullopt;
    std::string opened = envelope_.Open(*cut);
    if (opened == Envelope::kFailure) return std::nullopt;
    return opened;
}

} // namespace velkoda::online
