#pragma once
// For throwaway runs and tests: nothing survives the process.
#include "store/Store.h"

namespace velkoda::store {

class MemoryStore final : public Store {
  public:
    Loaded Load() override { return {}; }
    bool Append(const nlohmann::json&) override { return true; }
    bool Compact(const nlohmann::json&) override { return true; }
    bool WantsCompaction() const override { return false; }
    std::string Describe() const override { return "memory"; }
};

} // namespace velkoda::store
