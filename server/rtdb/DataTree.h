#pragma once
// The stored JSON tree. Empty objects do not exist in it: a write that leaves
// a node without children removes the node, and a missing path reads as null.
//
// Nodes are shared, reference-counted and changed in place while only the
// tree holds them. Freeze takes the whole tree as it is now in constant time
// (for writing a snapshot on another thread); while a frozen view lives, a
// write copies the nodes on its path that the view shares (each key's node
// list, never the values below it) and leaves the view as it was.
#include "rtdb/Path.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velkoda::rtdb {

class DataTree {
  public:
    struct Node;
    // A counted reference to a node.
    class Ref {
      public:
        Ref() = default;
        explicit Ref(Node* node);
        Ref(const Ref& other);
        Ref(Ref&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }
        Ref& operator=(Ref other) noexcept;
        ~Ref();
        Node* operator->() const { return node_; }
        Node* get() const { return node_; }
        explicit operator bool() const { return node_ != nullptr; }
        // True when nothing else holds the node (safe to change in place).
        bool Unique() const;

      private:
        Node* node_ = nullptr;
    };

    // The tree at one moment; readable on any thread while the tree changes.
    class Frozen {
      public:
        // The JSON text of the whole tree ("null" when empty).
        void AppendText(std::string& out) const;

      private:
        friend class DataTree;
        Ref root_;
    };

    // Takes a stored-form value (see ValueCheck).
    void Reset(nlohmann::json root);
    nlohmann::json Root() const { return Get(Path()); }

    // The value at path, or null.
    nlohmann::json Get(const Path& path) const;
    bool Has(const Path& path) const;
    // The keys of the children at path (none for a leaf or nothing).
    std::vector<std::string> ChildKeys(const Path& path) const;
    // The JSON text of the value at path ("null" when nothing is there).
    std::string Text(const Path& path) const;
    // About how long that text is, without making it (strings as they are
    // stored, before escaping): to turn away a reader that could not take it.
    std::size_t ApproxTextBytes(const Path& path) const;
    // Replaces the value at path; null deletes. The value must already be
    // validated and normalised (see ValueCheck).
    void Set(const Path& path, nlohmann::json value);
    // Applies each relative path as a Set below path, in order.
    void Merge(const Path& path, const nlohmann::json& children);

    Frozen Freeze() const;

  private:
    const Node* Find(const Path& path) const;
    Ref root_;
};

} // namespace velkoda::rtdb
