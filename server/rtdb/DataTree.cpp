#include "rtdb/DataTree.h"

#include <atomic>
#include <map>
#include <vector>

namespace velkoda::rtdb {

// An object node has children; a leaf node holds one scalar (never null).
struct DataTree::Node {
    std::atomic<std::uint32_t> refs{0};
    nlohmann::json leaf;
    std::map<std::string, Ref, std::less<>> children;
};

DataTree::Ref::Ref(Node* node) : node_(node) {
    if (node_) node_->refs.fetch_add(1, std::memory_order_relaxed);
}

DataTree::Ref::Ref(const Ref& other) : node_(other.node_) {
    if (node_) node_->refs.fetch_add(1, std::memory_order_relaxed);
}

DataTree::Ref& DataTree::Ref::operator=(Ref other) noexcept {
    std::swap(node_, other.node_);
    return *this;
}

DataTree::Ref::~Ref() {
    // Releasing on one thread must be seen before another changes the node
    // in place (Unique), hence acquire-release.
    if (node_ && node_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node_;
}

bool DataTree::Ref::Unique() const {
    return node_ && node_->refs.load(std::memory_order_acquire) == 1;
}

namespace {

using Ref = DataTree::Ref;
using Node = DataTree::Node;

Ref Build(nlohmann::json&& value) {
    if (value.is_null()) return {};
    Ref node(new Node);
    if (!value.is_object()) {
        node->leaf = std::move(value);
        return node;
    }
    for (auto it = value.begin(); it != value.end(); ++it) {
        Ref c = Build(std::move(it.value()));
        if (c) node->children.emplace(it.key(), std::move(c));
    }
    if (node->children.empty()) return {}; // an empty object is no data
    return node;
}

std::size_t ApproxBytes(const Node* node) {
    if (!node) return 4;
    if (node->children.empty())
        return node->leaf.is_string() ? node->leaf.get_ref<const std::string&>().size() + 2 : 24;
    std::size_t bytes = 2;
    for (const auto& [key, child] : node->children)
        bytes += key.size() + 4 + ApproxBytes(child.get());
    return bytes;
}

nlohmann::json ToJson(const Node* node) {
    if (!node) return nullptr;
    if (node->children.empty()) return node->leaf;
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, child] : node->children)
        out[key] = ToJson(child.get());
    return out;
}

void AppendKey(std::string& out, const std::string& key) {
    // Keys never hold control characters; only quotes and backslashes need
    // the escaping the serializer does.
    if (key.find_first_of("\"\\") == std::string::npos) {
        out += '"';
        out += key;
        out += '"';
    } else {
        out += nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

void AppendText(std::string& out, const Node* node) {
    if (!node) {
        out += "null";
        return;
    }
    if (node->children.empty()) {
        out += node->leaf.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    out += '{';
    bool first = true;
    for (const auto& [key, child] : node->children) {
        if (!first) out += ',';
        first = false;
        AppendKey(out, key);
        out += ':';
        AppendText(out, child.get());
    }
    out += '}';
}

// Makes slot's node one this tree alone holds, as an object node: a node a
// frozen view shares is copied (its child list, the children stay shared).
Node* Own(Ref& slot) {
    if (!slot || slot->children.empty()) {
        slot = Ref(new Node); // a leaf written below becomes an object
    } else if (!slot.Unique()) {
        Ref copy(new Node);
        copy->children = slot->children;
        slot = std::move(copy);
    }
    return slot.get();
}

} // namespace

void DataTree::Reset(nlohmann::json root) {
    root_ = Build(std::move(root));
}

const DataTree::Node* DataTree::Find(const Path& path) const {
    const Node* node = root_.get();
    for (const auto& key : path.Keys()) {
        if (!node) return nullptr;
        auto it = node->children.find(key);
        if (it == node->children.end()) return nullptr;
        node = it->second.get();
    }
    return node;
}

nlohmann::json DataTree::Get(const Path& path) const {
    return ToJson(Find(path));
}

bool DataTree::Has(const Path& path) const {
    return Find(path) != nullptr;
}

std::vector<std::string> DataTree::ChildKeys(const Path& path) const {
    std::vector<std::string> keys;
    if (const Node* node = Find(path))
        for (const auto& [key, child] : node->children)
            keys.push_back(key);
    return keys;
}

std::string DataTree::Text(const Path& path) const {
    std::string out;
    rtdb::AppendText(out, Find(path));
    return out;
}

void DataTree::Set(const Path& path, nlohmann::json value) {
    const auto& keys = path.Keys();
    if (value.is_null() && !Has(path)) return; // nothing to delete
    if (keys.empty()) {
        root_ = Build(std::move(value));
        return;
    }
    std::vector<Node*> chain;
    chain.reserve(keys.size());
    Ref* slot = &root_;
    for (const auto& key : keys) {
        Node* node = Own(*slot);
        chain.push_back(node);
        slot = &node->children[key];
    }
    *slot = Build(std::move(value));
    if (*slot) return;
    // Deleted: drop the key, and every parent left without children.
    for (std::size_t i = keys.size(); i-- > 0;) {
        chain[i]->children.erase(keys[i]);
        if (!chain[i]->children.empty()) return;
    }
    root_ = Ref();
}

void DataTree::Merge(const Path& path, const nlohmann::json& children) {
    for (auto it = children.begin(); it != children.end(); ++it) {
        auto rel = Path::Parse(it.key());
        if (!rel) continue; // validated by the caller; never applied partially there
        Set(path.Join(*rel), it.value());
    }
}

DataTree::Frozen DataTree::Freeze() const {
    Frozen f;
    f.root_ = root_;
    return f;
}

void DataTree::Frozen::AppendText(std::string& out) const {
    rtdb::AppendText(out, root_.get());
}

std::size_t DataTree::ApproxTextBytes(const Path& path) const {
    return ApproxBytes(Find(path));
}

} // namespace velkoda::rtdb
