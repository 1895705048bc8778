/*
 * Collects timestamped marks in memory under a mutex and writes them out at the first frame. That
 * call closes the list, so later marks are dropped whether or not a file was asked for.
 */
#include "platform/engine/StartupTrace.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velkoda::startup_trace {

namespace {
std::mutex g_mutex;
std::vector<std::pair<const char*, long long>> g_marks;
bool g_written = false;
} // namespace

long long Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void Mark(const char* phase) {
    // Read ahead of the lock, so time spent waiting for the mutex does not count towards the
    // phase.
    const long long now = Now();
    std::lock_guard lock(g_mutex);
    if (!g_written) g_marks.emplace_back(phase, now);
}

void FirstFrameShown() {
    Mark("first-frame");
    // Locked after Mark has returned, because Mark takes the same non-recursive mutex.
    std::lock_guard lock(g_mutex);
    if (g_written) return;
    g_written = true;
    const char* file = std::getenv("VELKODA_STARTUP_TRACE");
    if (!file || !*file) return;
    // Written aside and renamed, so a reader never sees half of it.
    const std::string part = std::string(file) + ".part";
    if (std::FILE* f = std::fopen(part.c_str(), "w")) {
        for (const auto& [name, ns] : g_marks)
            std::fprintf(f, "%s %lld\n", name, ns);
        if (std::fclose(f) == 0) std::rename(part.c_str(), file);
    }
    g_marks.clear();
}

} // namespace velkoda::startup_trace
