/*
 * Writes log lines under one mutex, to an installed sink or else to stderr. Write checks the
 * on/off switch, while Engine skips it. A sink runs with the mutex held, so it must not log or
 * call SetSink itself: std::mutex is not recursive.
 */
#include "platform/engine/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace velkoda {
namespace {
std::atomic<bool> g_enabled{true};
std::atomic<bool> g_keepOn{false};
std::mutex g_mutex;
Log::Sink& SinkRef() {
    static Log::Sink sink;
    return sink;
}
const char* LevelName(LogLevel l) {
    switch (l) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "?";
}
void Emit(LogLevel level, std::string_view text) {
    std::lock_guard lock(g_mutex);
    if (auto& sink = SinkRef()) {
        sink(level, text);
        return;
    }
    // The view need not end in a zero byte, so its length goes along as the precision.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
}
} // namespace

void Log::SetEnabled(bool on) {
    g_enabled = on || g_keepOn;
}
bool Log::Enabled() {
    return g_enabled;
}
void Log::KeepOn(bool on) {
    g_keepOn = on;
    if (on) g_enabled = true;
}

void Log::Write(LogLevel level, std::string_view text) {
    if (g_enabled) Emit(level, text);
}

void Log::Engine(LogLevel level, std::string_view text) {
    Emit(level, text);
}

void Log::SetSink(Sink sink) {
    std::lock_guard lock(g_mutex);
    SinkRef() = std::move(sink);
}

} // namespace velkoda
