/*
 * Reads and writes whole files as byte strings; a finished write passes its path to one
 * process-wide listener, while a failed one returns false and tells it nothing.
 */
#include "platform/engine/Files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace velkoda {

bool FileExists(const std::string& path) {
    std::error_code ec;
    // With the error code passed, a path that cannot be checked counts as missing instead of
    // throwing.
    return std::filesystem::exists(path, ec);
}

// C's stdio rather than file streams: the same bytes, and the browser's
// download does without the streams' locale machinery.
namespace {
struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;
} // namespace

std::optional<std::string> ReadTextFile(const std::string& path) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return std::nullopt;
    std::string text;
    char chunk[16384];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0)
        text.append(chunk, n);
    // fread returns 0 at the end and on an error alike; this check keeps a partly read file from
    // passing as whole.
    if (std::ferror(f.get())) return std::nullopt;
    return text;
}

bool WriteTextFile(const std::string& path, const std::string& content) {
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    if (std::fwrite(content.data(), 1, content.size(), f.get()) != content.size()) return false;
    // Buffered bytes may fail to reach the disk only at closing, so the result counts; release()
    // keeps the deleter from closing a second time.
    if (std::fclose(f.release()) != 0) return false;
    NotifyFileWritten(path);
    return true;
}

namespace {
std::function<void(const std::string&)>& WriteListener() {
    static std::function<void(const std::string&)> listener;
    return listener;
}
} // namespace

void SetFileWriteListener(std::function<void(const std::string& path)> listener) {
    WriteListener() = std::move(listener);
}

void NotifyFileWritten(const std::string& path) {
    if (WriteListener()) WriteListener()(path);
}

std::string DefaultDataDir() {
    // A variable that is set but empty counts as unset.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/velkoda";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/velkoda";
    return ".velkoda";
}

} // namespace velkoda
