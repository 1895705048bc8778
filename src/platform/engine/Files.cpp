/*
 * Reads and writes whole files as raw bytes, and passes the path of each successful write to one
 * process-wide listener.
 */
#include "platform/engine/Files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace velkoda {

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::optional<std::string> ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    // An empty file gives an empty string, which callers can tell from nullopt, the result when
    // the file cannot be opened.
    return ss.str();
}

bool WriteTextFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << content;
    if (!out.flush()) return false;
    out.close();
    // Comes after flush and close, so a listener that reads the file finds the new content.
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
    // A variable that is set but empty counts as unset; the last resort is relative to the working
    // directory.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/velkoda";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/velkoda";
    return ".velkoda";
}

} // namespace velkoda
