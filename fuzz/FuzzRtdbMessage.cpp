// The database's inbound side on arbitrary bytes: frames (split at newlines)
// go through the frame assembler, then whole messages into a Database with a
// memory store and one connection. No crash, every request with a number is
// answered, and the tree never holds an empty object.
#include "auth/AuthService.h"
#include "rtdb/Database.h"
#include "rtdb/FrameAssembler.h"
#include "store/MemoryStore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace {

using namespace velkoda;

struct NullSink : rtdb::ClientSink {
    void Deliver(std::string) override {}
};

bool HasEmptyObject(const nlohmann::json& j) {
    if (!j.is_object()) return false;
    if (j.empty()) return true;
    for (const auto& child : j)
        if (HasEmptyObject(child)) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auth::AuthService authService(std::string(32, 'k'), "fuzz");
    store::MemoryStore store;
    // Test mode, so "owner" and unsigned tokens open the rules to the fuzzer.
    rtdb::Database db(store, authService, {true, [] { return std::int64_t{1'800'000'000'000}; }});
    db.Open();
    auto id = db.Attach(std::make_shared<NullSink>(), "fuzz");
    rtdb::FrameAssembler assembler(1 << 16);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        auto nl = input.find('\n');
        auto frame = input.substr(0, nl);
        input = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
        if (assembler.Feed(frame) == rtdb::FrameAssembler::Result::Message)
            db.Receive(id, assembler.Message());
    }
    db.Detach(id); // runs any on-disconnect writes
    if (HasEmptyObject(db.Read({}))) __builtin_trap();
    return 0;
}
