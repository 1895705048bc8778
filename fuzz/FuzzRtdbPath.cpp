// Path parsing and value checking on arbitrary text: a parsed path prints and
// parses back to itself and keeps to the key and depth rules; a checked value
// has only valid keys, no empty objects and no server values left.
#include "rtdb/Path.h"
#include "rtdb/ValueCheck.h"
#include "rtdb/Wire.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using namespace velkoda::rtdb;

void CheckStored(const nlohmann::json& j, std::size_t depth) {
    if (!j.is_object()) return;
    if (j.empty() || depth > kMaxDepth) __builtin_trap();
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!Path::IsValidKey(it.key())) __builtin_trap();
        CheckStored(it.value(), depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto p = Path::Parse(text)) {
        if (p->Depth() > kMaxDepth) __builtin_trap();
        for (const auto& k : p->Keys())
            if (!Path::IsValidKey(k)) __builtin_trap();
        auto again = Path::Parse(p->ToString());
        if (!again || *again != *p) __builtin_trap();
    }
    // The same bytes as a value written three keys down.
    auto msg = wire::Parse(text);
    if (msg) {
        auto checked = CheckValue(*msg, 3, nullptr, 0);
        if (checked.ok) CheckStored(checked.value, 3);
    }
    return 0;
}
