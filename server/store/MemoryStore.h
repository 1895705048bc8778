/*
 * Satisfies the store interface while holding nothing: writes and syncs succeed at once, and
 * loading calls neither sink.
 */
#pragma once
// For throwaway runs and tests: nothing survives the process.
#include "store/Store.h"

namespace velkoda::store {

class MemoryStore final : public Store {
  public:
    void Load(const LoadSink&, const LoadSink&) override {}
    bool Write(const nlohmann::json&) override { return true; }
    bool Sync() override { return true; }
    bool NeedsSync() const override { return false; }
    // Lets the caller skip building records that Write would only discard.
    bool KeepsRecords() const override { return false; }
    // An empty result tells the caller that no compaction can start.
    std::optional<std::uint64_t> BeginCompaction() override { return std::nullopt; }
    bool FinishCompaction(std::uint64_t, std::string_view) override { return true; }
    bool WantsCompaction() const override { return false; }
    std::string Describe() const override { return "memory"; }
};

} // namespace velkoda::store
