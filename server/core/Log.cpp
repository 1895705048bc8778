/*
 * Drops messages below a process-wide minimum level, builds the rest into complete time-stamped
 * lines and writes each to stderr under a mutex.
 */
#include "server/core/Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace velkoda::server {

namespace {
// Atomic, so that the level can change while other threads log and a dropped message costs no
// lock.
std::atomic<int> g_minimum{static_cast<int>(LogLevel::Info)};
std::mutex g_mutex;

const char* Name(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "?";
}

// Control characters from clients must not forge extra log lines.
std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // A line feed inside a message becomes a dot. Bytes from 0x80 up pass unchanged, which
        // keeps UTF-8 text readable.
        out += (u < 0x20 || u == 0x7F) ? '.' : c;
    }
    return out;
}
} // namespace

void SetLogLevel(LogLevel minimum) {
    g_minimum = static_cast<int>(minimum);
}

void Log(LogLevel level, std::string_view message) {
    if (static_cast<int>(level) < g_minimum.load()) return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    // Fills a tm of the caller's own. gmtime would share one between threads, and no lock is held
    // yet.
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    const std::string line = std::string(stamp) + " " + Name(level) + " " + Printable(message) + "\n";
    // Taken after the line is built, so threads wait only for the write, and lines do not mix.
    std::lock_guard lock(g_mutex);
    std::fputs(line.c_str(), stderr);
}

} // namespace velkoda::server
