#pragma once
// Unpadded URL-safe Base64, the encoding of every part of a JWT.
#include <optional>
#include <string>
#include <string_view>

namespace velkoda::auth {

std::string Base64UrlEncode(std::string_view bytes);
std::optional<std::string> Base64UrlDecode(std::string_view text);

} // namespace velkoda::auth
