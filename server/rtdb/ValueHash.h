#pragma once
// The client's hash of a value (SHA-1, Base64), sent with a transaction's
// write as the value it expects to replace. A mismatch is answered
// "datastale" and the client re-runs the transaction on fresh data.
#include <nlohmann/json.hpp>
#include <string>

namespace velkoda::rtdb {

// "" for null. Children are hashed in the client's key order: keys that read
// as 32-bit integers first, by value (shorter text first on a tie), then the
// others in string order.
std::string ValueHash(const nlohmann::json& value);

} // namespace velkoda::rtdb
