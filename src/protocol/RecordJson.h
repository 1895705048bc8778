#pragma once
// JSON texts of the room records, exactly as every phone writes them: one
// object, keys in field order, no blanks or line breaks, texts quoted with the
// standard JSON escapes, integers as bare decimals.
#include "protocol/RoomRecords.h"

#include <string>
#include <string_view>

namespace velkoda::online {

std::string ToJson(const SealedRecord& r);
std::string ToJson(const OpeningRecord& r);
std::string ToJson(const JoiningRecord& r);
std::string ToJson(const SymbolChoiceRecord& r);
std::string ToJson(const ThrowRecord& r);
std::string ToJson(const TurnRecord& r);
std::string ToJson(const RoomStatusRecord& r);

// A JSON string literal, quotes included: \" \\ \b \f \n \r \t, other control
// characters as \u00XX; everything else as it stands.
std::string JsonQuote(std::string_view text);

} // namespace velkoda::online
