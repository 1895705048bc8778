/*
 * Makes or reads the operator's token file and compares a presented token with it. The first start
 * creates the file with fresh random hex; later starts find it there and read it back, trimming
 * trailing line ends and spaces. Matches keeps no state and takes the loaded token as its expected
 * value.
 */
#include "auth/AdminToken.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace velkoda::auth {

std::string AdminToken::LoadOrCreate(const std::filesystem::path& dataDir) {
    const auto file = dataDir / kFileName;
    // O_EXCL lets just one process create the file; EEXIST sends the others to the reading branch.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno != EEXIST) throw std::runtime_error("cannot create " + file.string());
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("cannot read " + file.string());
        struct stat st {};
        if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, 0600);
        std::string token(128, '\0');
        const ssize_t n = ::read(fd, token.data(), token.size());
        ::close(fd);
        token.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' '))
            token.pop_back();
        if (token.size() < 32) throw std::runtime_error("admin token too short in " + file.string());
        return token;
    }
    unsigned char bytes[32];
    std::string token;
    bool ok = RAND_bytes(bytes, sizeof bytes) == 1;
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned char b : bytes) {
        // Two digits per byte, so 32 bytes become 64 characters.
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    const std::string line = token + "\n";
    ok = ok && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // A partly written file must not stay, or the next start would take it for an existing token.
    if (!ok) {
        ::unlink(file.c_str());
        throw std::runtime_error("cannot write " + file.string());
    }
    return token;
}

bool AdminToken::Matches(std::string_view expected, std::string_view given) {
    if (expected.empty() || expected.size() != given.size()) return false;
    return CRYPTO_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

} // namespace velkoda::auth
