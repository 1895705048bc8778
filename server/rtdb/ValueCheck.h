#pragma once
// Turns a value from the wire into the form the tree stores: keys checked,
// server values ({".sv":...}) resolved, arrays turned into index-keyed
// objects, nulls and empty objects pruned, priorities dropped (the game never
// uses them). A value that breaks a rule is rejected whole.
#include "rtdb/Path.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace velkoda::rtdb {

inline constexpr std::size_t kMaxStringBytes = 10 * 1024 * 1024;

struct CheckedValue {
    bool ok = false;
    nlohmann::json value;
    std::string error;   // a short reason for the error status
    bool tooBig = false; // refused for its size, not its form (status "too_big")
};

// depthAbove is the depth of the path the value is written at; current is the
// value stored there now (for increments); nowMs the server time.
CheckedValue CheckValue(const nlohmann::json& in, std::size_t depthAbove, const nlohmann::json& current,
                        std::int64_t nowMs);

// True when in holds a server value ({".sv":...}) anywhere: only then does
// CheckValue need the current value.
bool HasServerValue(const nlohmann::json& in);

// "" when value is in the stored form at depthAbove (what CheckValue makes:
// no arrays, nulls or empty objects inside, valid keys, the limits kept;
// null itself means "deleted"); otherwise what is wrong with it. For values
// read back from disk.
std::string StoredFormError(const nlohmann::json& value, std::size_t depthAbove);

} // namespace velkoda::rtdb
