#pragma once
// Reading members of JSON from outside: nlohmann's value() throws when a
// member has another type than the default, and one thrown exception in a
// socket handler would end the whole server. These never throw.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace velkoda::rtdb {

inline std::string StringAt(const nlohmann::json& j, std::string_view key) {
    if (!j.is_object()) return {};
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

inline std::int64_t IntAt(const nlohmann::json& j, std::string_view key) {
    if (!j.is_object()) return 0;
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return 0;
    double d = it->get<double>();
    if (!(d > -9.2e18 && d < 9.2e18)) return 0;
    return it->is_number_float() ? static_cast<std::int64_t>(d) : it->get<std::int64_t>();
}

} // namespace velkoda::rtdb
