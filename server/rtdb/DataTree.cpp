#include "rtdb/DataTree.h"

#include <vector>

namespace velkoda::rtdb {

void DataTree::Reset(nlohmann::json root) {
    root_ = std::move(root);
}

nlohmann::json DataTree::Get(const Path& path) const {
    const nlohmann::json* node = &root_;
    for (const auto& key : path.Keys()) {
        if (!node->is_object()) return nullptr;
        auto it = node->find(key);
        if (it == node->end()) return nullptr;
        node = &*it;
    }
    return *node;
}

void DataTree::Set(const Path& path, nlohmann::json value) {
    const auto& keys = path.Keys();
    if (value.is_null()) {
        // Walk down, remembering the chain so empty parents can be pruned.
        std::vector<nlohmann::json*> chain{&root_};
        for (const auto& key : keys) {
            nlohmann::json* node = chain.back();
            if (!node->is_object()) return;
            auto it = node->find(key);
            if (it == node->end()) return;
            chain.push_back(&*it);
        }
        if (keys.empty()) {
            root_ = nullptr;
            return;
        }
        for (std::size_t i = keys.size(); i-- > 0;) {
            nlohmann::json* parent = chain[i];
            parent->erase(keys[i]);
            if (!parent->empty()) break;
            *parent = nullptr;
        }
        if (root_.is_object() && root_.empty()) root_ = nullptr;
        return;
    }
    nlohmann::json* node = &root_;
    for (const auto& key : keys) {
        if (!node->is_object()) *node = nlohmann::json::object();
        node = &(*node)[key];
    }
    *node = std::move(value);
}

void DataTree::Merge(const Path& path, const nlohmann::json& children) {
    for (auto it = children.begin(); it != children.end(); ++it) {
        auto rel = Path::Parse(it.key());
        if (!rel) continue; // validated by the caller; never applied partially there
        Set(path.Join(*rel), it.value());
    }
}

} // namespace velkoda::rtdb
