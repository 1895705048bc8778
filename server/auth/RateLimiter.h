#pragma once
// At most N events per key in each minute (a fixed window per key), with
// memory bounded by the number of keys seen in the current window.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace velkoda::auth {

class RateLimiter {
  public:
    explicit RateLimiter(std::size_t perMinute) : perMinute_(perMinute) {}

    // Counts one event for key at nowMs; false when the key is over its limit.
    bool Allow(const std::string& key, std::int64_t nowMs) {
        const std::int64_t minute = nowMs / 60000;
        std::lock_guard lock(mutex_);
        if (minute != minute_) {
            minute_ = minute;
            counts_.clear();
        }
        auto& n = counts_[key];
        if (n >= perMinute_) return false;
        ++n;
        return true;
    }

  private:
    std::size_t perMinute_;
    std::mutex mutex_;
    std::int64_t minute_ = -1;
    std::map<std::string, std::size_t> counts_;
};

} // namespace velkoda::auth
