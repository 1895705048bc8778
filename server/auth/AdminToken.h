#pragma once
// The operator's token for the admin routes: 64 hex digits in the data
// folder, made at first start with owner-only permissions. Whoever can read
// the data folder is the operator; nobody else can guess it.
#include <filesystem>
#include <string>
#include <string_view>

namespace velkoda::auth {

class AdminToken {
  public:
    static constexpr const char* kFileName = "admin-token";
    // Throws std::runtime_error when the file can be neither read nor made.
    static std::string LoadOrCreate(const std::filesystem::path& dataDir);
    // Compares in constant time; an empty expected token matches nothing.
    static bool Matches(std::string_view expected, std::string_view given);
};

} // namespace velkoda::auth
