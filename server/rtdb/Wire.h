#pragma once
// The JSON messages of the client protocol: decoding one inbound message and
// building the few outbound shapes (handshake, pong, response, pushes).
#include "rtdb/Path.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace velkoda::rtdb::wire {

// Nesting allowed in one inbound message. Values deeper than kMaxDepth are
// answered with an error status; this only stops absurd nesting early.
inline constexpr std::size_t kMaxNesting = 128;

// Parses one whole message. Nothing for text that is not a JSON object or
// that nests deeper than kMaxNesting (checked before parsing, so a hostile
// message cannot exhaust the stack).
std::optional<nlohmann::json> Parse(std::string_view text);

std::string Handshake(std::int64_t nowMs, std::string_view host, std::string_view session);
std::string Pong();
std::string Response(std::int64_t r, std::string_view status, const nlohmann::json& d);
// The value at path, given as its JSON text.
std::string DataPushText(const Path& path, std::string_view valueText);
std::string MergePush(const Path& path, const nlohmann::json& children);
std::string CancelPush(const Path& path);

} // namespace velkoda::rtdb::wire
