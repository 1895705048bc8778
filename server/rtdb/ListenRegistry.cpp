/*
 * Keeps listens in a tree with one level per path key, so each operation follows its own path
 * instead of scanning all listens. Add creates missing nodes on the way down and Remove prunes
 * those left empty. count_ changes only when a listen is really inserted or erased.
 */
#include "rtdb/ListenRegistry.h"

#include <vector>

namespace velkoda::rtdb {

struct ListenRegistry::Node {
    std::map<std::string, std::unique_ptr<Node>> children;
    std::set<ListenKey> listens;
};

ListenRegistry::ListenRegistry() : root_(std::make_unique<Node>()) {}
ListenRegistry::~ListenRegistry() = default;

bool ListenRegistry::Add(const Path& path, const ListenKey& key) {
    Node* node = root_.get();
    for (const auto& k : path.Keys()) {
        auto& child = node->children[k];
        if (!child) child = std::make_unique<Node>();
        node = child.get();
    }
    bool added = node->listens.insert(key).second;
    if (added) ++count_;
    return added;
}

bool ListenRegistry::Remove(const Path& path, const ListenKey& key) {
    // chain[i] is the node at depth i, with the root at 0; nodes have no parent pointer, so
    // pruning needs this record.
    std::vector<Node*> chain{root_.get()};
    for (const auto& k : path.Keys()) {
        auto it = chain.back()->children.find(k);
        if (it == chain.back()->children.end()) return false;
        chain.push_back(it->second.get());
    }
    if (chain.back()->listens.erase(key) == 0) return false;
    --count_;
    // Drop nodes that no longer hold anything, bottom up.
    const auto& keys = path.Keys();
    // keys[i] leads from chain[i] to chain[i + 1]. The root is never erased, and the first node
    // still in use ends the loop, since its ancestors hold it as a child.
    for (std::size_t i = keys.size(); i-- > 0;) {
        Node* node = chain[i + 1];
        if (!node->listens.empty() || !node->children.empty()) break;
        chain[i]->children.erase(keys[i]);
    }
    return true;
}

// fn must not add or remove listens: the walk holds iterators and node pointers.
void ListenRegistry::ForEachOverlapping(const Path& path,
                                        const std::function<void(const Path&, const ListenKey&)>& fn) const {
    const Node* node = root_.get();
    Path at;
    for (const auto& k : path.Keys()) {
        for (const auto& key : node->listens)
            fn(at, key);
        auto it = node->children.find(k);
        // No node here means no listens at or below path; those above were already reported.
        if (it == node->children.end()) return;
        node = it->second.get();
        at = at.Child(k);
    }
    // The written node and everything below it.
    std::vector<std::pair<const Node*, Path>> stack{{node, at}};
    while (!stack.empty()) {
        auto [n, p] = std::move(stack.back());
        stack.pop_back();
        for (const auto& key : n->listens)
            fn(p, key);
        for (const auto& [k, child] : n->children)
            stack.emplace_back(child.get(), p.Child(k));
    }
}

} // namespace velkoda::rtdb
