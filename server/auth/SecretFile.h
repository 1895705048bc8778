#pragma once
// The token signing secret: 32 random bytes in the server's data folder,
// created at first start with owner-only permissions and read on every later
// start. Its content is never logged.
#include <filesystem>
#include <string>

namespace velkoda::auth {

class SecretFile {
  public:
    // Throws std::runtime_error when the file can be neither read nor made,
    // or is not exactly the size it was made with.
    static std::string LoadOrCreate(const std::filesystem::path& dataDir);
    static constexpr const char* kFileName = "auth-secret.key";
};

} // namespace velkoda::auth
