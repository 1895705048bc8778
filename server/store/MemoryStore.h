#pragma once
// For throwaway runs and tests: nothing survives the process.
#include "store/Store.h"

namespace velkoda::store {

class MemoryStore final : public Store {
  public:
    Loaded Load() override { return {}; }
    bool Write(const nlohmann::json&) override { return true; }
    bool Sync() override { return true; }
    bool NeedsSync() const override { return false; }
    bool Compact(const nlohmann::json&) override { return true; }
    bool WantsCompaction() const override { return false; }
    std::string Describe() const override { return "memory"; }
};

} // namespace velkoda::store
