#pragma once
// One counter family for /metrics, split by reason: every kind of refusal
// adds one here, so an operator sees what the server turned away and why.
// Header-only and free of the network, so every module of the server can
// keep one.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace velkoda::server {

class Counters {
  public:
    // reasons: the labels shown (as 0) before anything is counted.
    Counters(std::string family, std::string help, std::initializer_list<std::string_view> reasons)
        : family_(std::move(family)), help_(std::move(help)) {
        for (auto r : reasons)
            counts_.emplace(std::string(r), 0);
    }

    void Add(std::string_view reason, std::uint64_t n = 1) {
        std::lock_guard lock(mutex_);
        counts_[std::string(reason)] += n;
    }
    std::uint64_t Get(std::string_view reason) const {
        std::lock_guard lock(mutex_);
        auto it = counts_.find(std::string(reason));
        return it == counts_.end() ? 0 : it->second;
    }
    // The Prometheus text of the family.
    std::string Text() const {
        std::lock_guard lock(mutex_);
        std::string out = "# HELP " + family_ + " " + help_ + "\n# TYPE " + family_ + " counter\n";
        for (const auto& [reason, n] : counts_)
            out += family_ + "{reason=\"" + reason + "\"} " + std::to_string(n) + "\n";
        return out;
    }

  private:
    std::string family_;
    std::string help_;
    mutable std::mutex mutex_;
    std::map<std::string, std::uint64_t> counts_;
};

} // namespace velkoda::server
