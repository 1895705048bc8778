#pragma once
// JSON texts of the room records, exactly as every phone writes them: one
// object, keys in field order, no blanks or line breaks, texts quoted with the
// standard JSON escapes, integers as bare decimals.
#include "protocol/RoomRecords.h"

#include <string>
#include <string_view>

namespace velkoda::online {

std::string ToJson(const Encryptor& r);
std::string ToJson(const N1Class& r);
std::string ToJson(const N2Class& r);
std::string ToJson(const DataHandler& r);
std::string ToJson(const DataSender& r);
std::string ToJson(const Loader& r);
std::string ToJson(const Status& r);

// A JSON string literal, quotes included: \" \\ \b \f \n \r \t, other control
// characters as \u00XX; everything else as it stands.
std::string JsonQuote(std::string_view text);

} // namespace velkoda::online
