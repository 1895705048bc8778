#pragma once
// Counters for /metrics: writes are counted into one-second buckets so the
// rate covers the last ten whole seconds.
#include <array>
#include <cstdint>
#include <string>

namespace velkoda::rtdb {

struct Stats {
    std::size_t connections = 0;
    std::size_t listeners = 0;
    std::uint64_t writesTotal = 0;
    double writesPerSecond = 0;
    std::uint64_t droppedSlowClients = 0;
    std::size_t queuePeakBytes = 0; // the most the messages waiting for the database held
};

class Metrics {
  public:
    void CountWrite(std::int64_t nowMs);
    double WritesPerSecond(std::int64_t nowMs) const;
    std::uint64_t WritesTotal() const { return total_; }

    // The Prometheus text exposition of stats.
    static std::string Text(const Stats& stats);

  private:
    static constexpr std::size_t kWindow = 10;
    std::array<std::int64_t, kWindow + 1> second_{};
    std::array<std::uint64_t, kWindow + 1> count_{};
    std::uint64_t total_ = 0;
};

} // namespace velkoda::rtdb
