#pragma once
// Numeric tests on texts typed by players and read from files.
#include <optional>
#include <string>
#include <string_view>

namespace velkoda {

// True when the text converts to a double-precision number: optional blanks
// around it, an optional sign, digits with an optional decimal point, an
// optional exponent. The number format is the "current" one of the device;
// we use the C locale (decimal point ".", no group separator) unless the
// device reports another, which no platform of ours does today. Room codes
// are tested with it, so "1.5" and " 12e3 " pass, "12a" and "" fail.
bool IsNumberText(std::string_view text);

// The text read as a 32-bit decimal integer (optional sign, digits, nothing
// else); nullopt when that fails or overflows.
std::optional<int> ParseInt32(std::string_view text);

// The text read as a double under the same rules as ButtonNumber.
std::optional<double> ParseDouble(std::string_view text);

} // namespace velkoda
