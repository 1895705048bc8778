#pragma once
// One game request over loopback as the game sends it: the sealed text in the
// form field, and the ID token in an Authorization header ("" for none).
#include "LoopbackHttp.h"

#include "protocol/Envelope.h"
#include "protocol/GameServerProtocol.h"

#include <optional>
#include <string>

namespace velkoda::testing {

inline RawReply AskGame(std::uint16_t port, const online::Envelope& envelope, const std::string& text,
                        const std::string& authorization) {
    const std::string body = online::GameServerFormBody(envelope.Seal(text));
    return SendRaw(port, "POST " + std::string(online::kGameServerPath) +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                             (authorization.empty() ? "" : "Authorization: " + authorization + "\r\n") +
                             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body);
}

// The opened reply, or empty when the server sent no data.
inline std::optional<std::string> OpenedReply(const online::Envelope& envelope, const RawReply& reply) {
    const auto cut = online::CutReply(reply.body);
    if (!cut) return std::nullopt;
    const auto opened = envelope.Open(*cut);
    if (opened == online::Envelope::kFailure) return std::nullopt;
    return opened;
}

} // namespace velkoda::testing
