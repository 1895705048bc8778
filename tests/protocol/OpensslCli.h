/*
 * Feeds text to the openssl tool through a temporary file and returns what it prints, or nullopt
 * when the run fails. Sealing and opening each start two processes: a digest that turns the
 * password into a hex key, then the cipher.
 */
#pragma once
// The OpenSSL command-line tool as an independent second implementation of
// the envelope: `openssl enc -aes-256-cbc -K <sha256(password)> -iv 0...0 -base64 -A`.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace velkoda::testing {

// popen carries data one way only, so the input goes through a file. The command is pasted into a
// shell line as it stands; the input never is.
inline std::optional<std::string> RunWithInput(const std::string& command, const std::string& input) {
    char path[] = "/tmp/velkoda-openssl-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return std::nullopt;
    close(fd);
    {
        // The scope closes the stream, so the data is in the file before the shell reads it.
        std::ofstream out(path, std::ios::binary);
        out << input;
    }
    const std::string full = command + " < " + path + " 2>/dev/null";
    FILE* pipe = popen(full.c_str(), "r");
    std::string output;
    if (pipe) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
            output.append(buf, n);
    }
    const int status = pipe ? pclose(pipe) : -1;
    std::remove(path);
    // A failed run may have printed part of its output, so that is discarded.
    if (status != 0) return std::nullopt;
    return output;
}

inline std::string KeyHex(const std::string& password) {
    const auto out = RunWithInput("openssl dgst -sha256 -r", password);
    // With -r the digest comes first on the line; 64 hex digits are its 32 bytes.
    return out ? out->substr(0, 64) : std::string();
}

inline const char* kZeroIv = "00000000000000000000000000000000";

inline std::optional<std::string> OpensslSeal(const std::string& password, const std::string& plain) {
    return RunWithInput("openssl enc -aes-256-cbc -K " + KeyHex(password) + " -iv " + kZeroIv + " -base64 -A",
                        plain);
}

// Empty when the tool cannot open it (bad padding, bad input).
inline std::optional<std::string> OpensslOpen(const std::string& password, const std::string& envelope) {
    return RunWithInput(
        "openssl enc -d -aes-256-cbc -K " + KeyHex(password) + " -iv " + kZeroIv + " -base64 -A", envelope);
}

} // namespace velkoda::testing
