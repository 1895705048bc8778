#pragma once
// The six symbols' names, as a player who cannot see them hears them: the
// same order (1 to 6) as on the dice, the symbol buttons and the displays.
#include <array>
#include <string>

namespace velkoda {

inline constexpr std::array<const char*, 6> kSymbolNames{"sun", "moon", "star", "heart", "leaf", "anchor"};

// The name of symbol `number` (1 to 6); "?" for anything else.
inline std::string SymbolName(int number) {
    return number >= 1 && number <= 6 ? kSymbolNames[static_cast<std::size_t>(number - 1)] : "?";
}

} // namespace velkoda
