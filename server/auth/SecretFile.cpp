#include "auth/SecretFile.h"

#include <cerrno>
#include <fcntl.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace velkoda::auth {
namespace {

constexpr std::size_t kSecretBytes = 32;

std::string ReadSecret(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot read " + file.string());
    // Someone widened the permissions: narrow them again rather than serve
    // tokens anyone on the machine could forge.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, 0600);
    // Read one byte more than belongs there, to see a longer file.
    std::string secret(kSecretBytes + 1, '\0');
    std::size_t got = 0;
    while (got < secret.size()) {
        ssize_t n = ::read(fd, secret.data() + got, secret.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Any other size means the file was changed (an editor's trailing
    // newline, a truncated copy): using it would silently change the key and
    // sign every player out.
    if (got != kSecretBytes)
        throw std::runtime_error(
            file.string() + " is not the " + std::to_string(kSecretBytes) + "-byte secret it was made as (" +
            (got > kSecretBytes ? "longer" : std::to_string(got) + " bytes") +
            "): restore it from a backup, or remove it to make a new one (every player is then "
            "signed out)");
    secret.resize(kSecretBytes);
    return secret;
}

} // namespace

std::string SecretFile::LoadOrCreate(const std::filesystem::path& dataDir) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    auto file = dataDir / kFileName;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return ReadSecret(file);
        throw std::runtime_error("cannot create " + file.string());
    }
    std::string secret(kSecretBytes, '\0');
    bool ok =
        RAND_bytes(reinterpret_cast<unsigned char*>(secret.data()), static_cast<int>(secret.size())) == 1 &&
        ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(file.c_str());
        throw std::runtime_error("cannot write " + file.string());
    }
    return secret;
}

} // namespace velkoda::auth
