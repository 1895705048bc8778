/*
 * Keeps one running total of the bytes connections have charged and decides whether more may be
 * added. Take first tries to charge the atomic total without a lock, and when that fails
 * ShedUnsigned picks connections to close; the mutex guards the map of holders not signed in. Give
 * and Close lower the total again.
 */
#include "rtdb/ClientMemory.h"

#include <algorithm>
#include <vector>

namespace velkoda::rtdb {

ClientMemory::ClientMemory(std::size_t budget, std::size_t unsignedAllowance)
    : budget_(budget), unsignedAllowance_(unsignedAllowance) {}

ClientMemory::HolderId ClientMemory::Open(std::function<void()> close) {
    std::lock_guard lock(mutex_);
    const HolderId id = next_++;
    unsigned_[id].close = std::move(close);
    return id;
}

void ClientMemory::SignedIn(HolderId id) {
    std::lock_guard lock(mutex_);
    unsigned_.erase(id);
}

void ClientMemory::Close(HolderId id, std::size_t holding) {
    used_ -= holding;
    std::lock_guard lock(mutex_);
    unsigned_.erase(id);
}

// With a budget of 80 MiB, a signed-in holding going from 60 KiB to 68 KiB is measured against 70
// MiB, one going to 64 KiB against all 80.
std::size_t ClientMemory::CapFor(std::size_t holding, std::size_t bytes, bool signedIn) const {
    return signedIn && holding + bytes > kSmallHolding ? budget_ - budget_ / 8 : budget_;
}

bool ClientMemory::WouldFit(std::size_t holding, std::size_t bytes, bool signedIn) const {
    if (!signedIn && holding + bytes > unsignedAllowance_) return false;
    return used_.load() + bytes <= CapFor(holding, bytes, signedIn);
}

bool ClientMemory::TryCharge(std::size_t bytes, std::size_t cap) {
    std::size_t now = used_.load();
    // A failed exchange reloads now with the current total, so the cap is checked afresh before
    // another try.
    while (now + bytes <= cap)
        if (used_.compare_exchange_weak(now, now + bytes)) return true;
    return false;
}

bool ClientMemory::ShedUnsigned(std::size_t bytes) {
    std::vector<std::function<void()>> closes;
    {
        std::lock_guard lock(mutex_);
        std::size_t sheddable = 0;
        for (const auto& [id, h] : unsigned_)
            if (!h.closing) sheddable += h.held;
        if (sheddable < bytes) return false;
        std::size_t shed = 0;
        for (auto& [id, h] : unsigned_) {
            if (shed >= bytes) break;
            if (h.closing || h.held == 0) continue;
            h.closing = true;
            shed += h.held;
            closes.push_back(h.close);
        }
    }
    // Run after the lock is released: a close that came back into Close or Give on this thread
    // would block on mutex_.
    for (auto& close : closes)
        close(); // what they held is given back moments later
    return true;
}

bool ClientMemory::Take(HolderId id, std::size_t holding, std::size_t bytes, bool signedIn) {
    if (bytes == 0) return true;
    if (!signedIn && holding + bytes > unsignedAllowance_) return false;
    if (!TryCharge(bytes, CapFor(holding, bytes, signedIn))) {
        if (!ShedUnsigned(bytes)) return false;
        used_ += bytes; // over the budget by at most what the closed connections are giving back
    }
    if (!signedIn) {
        std::lock_guard lock(mutex_);
        // Looked up with find, not [], so that a holder already closed is not put back.
        if (const auto it = unsigned_.find(id); it != unsigned_.end()) it->second.held += bytes;
    }
    return true;
}

void ClientMemory::Give(HolderId id, std::size_t bytes, bool signedIn) {
    if (bytes == 0) return;
    used_ -= bytes;
    if (signedIn) return;
    std::lock_guard lock(mutex_);
    if (const auto it = unsigned_.find(id); it != unsigned_.end())
        it->second.held -= std::min(bytes, it->second.held);
}

} // namespace velkoda::rtdb
