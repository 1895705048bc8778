#pragma once
// The stored JSON tree. Empty objects do not exist in it: a write that leaves
// a node without children removes the node, and a missing path reads as null.
#include "rtdb/Path.h"

#include <nlohmann/json.hpp>

namespace velkoda::rtdb {

class DataTree {
  public:
    const nlohmann::json& Root() const { return root_; }
    void Reset(nlohmann::json root);

    // The value at path, or null.
    nlohmann::json Get(const Path& path) const;
    // Replaces the value at path; null deletes. The value must already be
    // validated and normalised (see ValueCheck).
    void Set(const Path& path, nlohmann::json value);
    // Applies each relative path as a Set below path, in order.
    void Merge(const Path& path, const nlohmann::json& children);

  private:
    nlohmann::json root_ = nullptr;
};

} // namespace velkoda::rtdb
