#pragma once
// Every active listen of every client, in a tree of keys, so a write finds
// the listens above it (walk down its path) and below it (its subtree)
// without looking at the others.
#include "rtdb/Path.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace velkoda::rtdb {

using ClientId = std::uint64_t;

struct ListenKey {
    ClientId client = 0;
    std::string query; // the query object's text; "" for a plain location
    auto operator<=>(const ListenKey&) const = default;
};

class ListenRegistry {
  public:
    ListenRegistry();
    ~ListenRegistry();

    // False when the same client already listens with the same query here.
    bool Add(const Path& path, const ListenKey& key);
    bool Remove(const Path& path, const ListenKey& key);
    std::size_t Count() const { return count_; }

    // Calls fn for every listen whose path is above, at, or below path.
    void ForEachOverlapping(const Path& path,
                            const std::function<void(const Path&, const ListenKey&)>& fn) const;

  private:
    struct Node;
    std::unique_ptr<Node> root_;
    std::size_t count_ = 0;
};

} // namespace velkoda::rtdb
