/*
 * Counts writes in a ring of one-second buckets and formats server figures as Prometheus text.
 * CountWrite reuses a bucket once its recorded second differs, and WritesPerSecond skips buckets
 * outside its window, so old ones need no clearing. Both need times from the same clock.
 */
#include "rtdb/Metrics.h"

#include <cstdio>

namespace velkoda::rtdb {

void Metrics::CountWrite(std::int64_t nowMs) {
    std::int64_t sec = nowMs / 1000;
    // Eleven slots hold the current second and the ten before it: second 25 lands in slot 3 and
    // replaces second 14, just outside the window of 15 to 24.
    std::size_t slot = static_cast<std::size_t>(sec % static_cast<std::int64_t>(second_.size()));
    if (second_[slot] != sec) {
        second_[slot] = sec;
        count_[slot] = 0;
    }
    ++count_[slot];
    ++total_;
}

double Metrics::WritesPerSecond(std::int64_t nowMs) const {
    std::int64_t sec = nowMs / 1000;
    std::uint64_t sum = 0;
    // The current second is still filling; count the ten before it.
    for (std::size_t i = 0; i < second_.size(); ++i)
        if (second_[i] < sec && second_[i] >= sec - static_cast<std::int64_t>(kWindow)) sum += count_[i];
    // Divides by the full window even when few seconds saw writes: 20 writes in one second read as
    // 2.0.
    return static_cast<double>(sum) / kWindow;
}

std::string Metrics::Text(const Stats& s) {
    char buf[1024];
    // Output beyond buf is cut off, so added metrics must still fit its 1024 bytes.
    std::snprintf(
        buf, sizeof buf,
        "# HELP velkoda_rtdb_connections Open database connections.\n"
        "# TYPE velkoda_rtdb_connections gauge\n"
        "velkoda_rtdb_connections %zu\n"
        "# HELP velkoda_rtdb_listeners Active listens over all connections.\n"
        "# TYPE velkoda_rtdb_listeners gauge\n"
        "velkoda_rtdb_listeners %zu\n"
        "# HELP velkoda_rtdb_writes_total Acknowledged writes since start.\n"
        "# TYPE velkoda_rtdb_writes_total counter\n"
        "velkoda_rtdb_writes_total %llu\n"
        "# HELP velkoda_rtdb_writes_per_second Writes per second over the last ten seconds.\n"
        "# TYPE velkoda_rtdb_writes_per_second gauge\n"
        "velkoda_rtdb_writes_per_second %.1f\n"
        "# HELP velkoda_rtdb_dropped_slow_clients_total Connections dropped for a full write queue.\n"
        "# TYPE velkoda_rtdb_dropped_slow_clients_total counter\n"
        "velkoda_rtdb_dropped_slow_clients_total %llu\n",
        s.connections, s.listeners, static_cast<unsigned long long>(s.writesTotal), s.writesPerSecond,
        static_cast<unsigned long long>(s.droppedSlowClients));
    return buf;
}

} // namespace velkoda::rtdb
