/*
 * Validates JSON by one recursive walk that builds a pruned copy. Checker::Walk descends the
 * incoming value and the stored one side by side, so an increment finds the number at its own
 * place; the first failure ends the walk, and CheckValue turns it into a result without a value.
 * StoredError is a separate read-only walk for values already in stored form: it applies the same
 * string, number, key and depth limits but repairs nothing. The two must agree, or a value
 * accepted on write would be refused when read back.
 */
#include "rtdb/ValueCheck.h"

#include <cmath>

namespace velkoda::rtdb {
namespace {

struct Checker {
    std::int64_t nowMs;
    std::string error;
    bool tooBig = false;

    // Returns false so that callers can write "return Fail(...)". The first reason is kept, and
    // tooBig belongs to that reason.
    bool Fail(std::string why, bool forSize = false) {
        if (error.empty()) {
            error = std::move(why);
            tooBig = forSize;
        }
        return false;
    }

    // Returns a reference, so the null for a missing child is a static that outlives the call. A
    // stored leaf or null has no children: everything written below it sees null as its current
    // value.
    static const nlohmann::json& ChildOf(const nlohmann::json& current, const std::string& key) {
        static const nlohmann::json kNull = nullptr;
        if (!current.is_object()) return kNull;
        auto it = current.find(key);
        return it == current.end() ? kNull : *it;
    }

    bool ServerValue(const nlohmann::json& sv, const nlohmann::json& current, nlohmann::json& out) {
        if (sv.is_string() && sv.get_ref<const std::string&>() == "timestamp") {
            out = nowMs;
            return true;
        }
        // An integer delta stays an integer where it can: 5 plus 3 is stored as 8. If the 64-bit
        // sum overflows, the addition is redone in double and loses exactness.
        if (sv.is_object() && sv.size() == 1 && sv.contains("increment") && sv["increment"].is_number()) {
            const auto& delta = sv["increment"];
            std::int64_t sum = 0;
            if (current.is_number_integer() && delta.is_number_integer() &&
                !__builtin_add_overflow(current.get<std::int64_t>(), delta.get<std::int64_t>(), &sum)) {
                out = sum;
            } else {
                double base = current.is_number() ? current.get<double>() : 0.0;
                // With no number stored the base counts as zero, and an integer delta is kept as
                // it is: 3 on null gives 3, not 3.0.
                if (!current.is_number() && delta.is_number_integer())
                    out = delta.get<std::int64_t>();
                else
                    out = base + delta.get<double>();
            }
            return true;
        }
        return Fail("unknown server value");
    }

    // Fills out with the stored form of in; out stays null for "no data".
    bool Walk(const nlohmann::json& in, std::size_t depth, const nlohmann::json& current,
              nlohmann::json& out) {
        switch (in.type()) {
        case nlohmann::json::value_t::null:
            out = nullptr;
            return true;
        case nlohmann::json::value_t::string:
            if (in.get_ref<const std::string&>().size() > kMaxStringBytes)
                return Fail("string too long", true);
            out = in;
            return true;
        case nlohmann::json::value_t::number_float:
            if (!std::isfinite(in.get<double>())) return Fail("number not finite");
            out = in;
            return true;
        case nlohmann::json::value_t::boolean:
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            out = in;
            return true;
        // The array is rewritten as an object and walked at the same depth, so its elements get
        // the usual key, depth and null handling: ["a",null,"b"] becomes {"0":"a","2":"b"}, and an
        // empty array becomes null.
        case nlohmann::json::value_t::array: {
            nlohmann::json obj = nlohmann::json::object();
            for (std::size_t i = 0; i < in.size(); ++i)
                obj[std::to_string(i)] = in[i];
            return Walk(obj, depth, current, out);
        }
        case nlohmann::json::value_t::object:
            break;
        default:
            return Fail("unsupported value");
        }
        if (in.contains(".sv")) {
            if (in.size() != 1) return Fail("server value with other keys");
            return ServerValue(in[".sv"], current, out);
        }
        // The wrapper is replaced by what it holds, and keys beside it are ignored. It still costs
        // one level of depth, which bounds the recursion for wrappers inside wrappers.
        if (in.contains(".value")) {
            if (depth + 1 > kMaxDepth) return Fail("too deep");
            return Walk(in[".value"], depth + 1, current, out);
        }
        nlohmann::json obj = nlohmann::json::object();
        for (auto it = in.begin(); it != in.end(); ++it) {
            // Skipped before the key check and the descent, so its content is neither checked nor
            // stored.
            if (it.key() == ".priority") continue;
            if (!Path::IsValidKey(it.key())) return Fail("invalid key");
            // A leaf may sit at exactly kMaxDepth, but an object there may not have children. The
            // check comes before the child is walked, so even a null child is refused at that
            // point.
            if (depth + 1 > kMaxDepth) return Fail("too deep");
            nlohmann::json child;
            if (!Walk(it.value(), depth + 1, ChildOf(current, it.key()), child)) return false;
            // Pruning works from the bottom up: in {"a":{"b":null}} b is dropped, which leaves a
            // empty and therefore null, so the whole value ends as null.
            if (!child.is_null()) obj[it.key()] = std::move(child);
        }
        if (obj.empty())
            out = nullptr;
        else
            out = std::move(obj);
        return true;
    }
};

std::string StoredError(const nlohmann::json& v, std::size_t depth) {
    switch (v.type()) {
    case nlohmann::json::value_t::string:
        return v.get_ref<const std::string&>().size() > kMaxStringBytes ? "string too long" : "";
    case nlohmann::json::value_t::number_float:
        return std::isfinite(v.get<double>()) ? "" : "number not finite";
    case nlohmann::json::value_t::boolean:
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return "";
    case nlohmann::json::value_t::object:
        break;
    // Nulls and arrays land here, since Walk leaves neither inside a stored value.
    default:
        return std::string("a JSON ") + v.type_name() + " inside the value";
    }
    if (v.empty()) return "an empty object inside the value";
    if (depth + 1 > kMaxDepth) return "too deep";
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (!Path::IsValidKey(it.key())) return "invalid key";
        std::string why = StoredError(it.value(), depth + 1);
        if (!why.empty()) return why;
    }
    return "";
}

} // namespace

// Looks only for the key, not for a well-formed server value, so it can be true for input that
// CheckValue then rejects.
bool HasServerValue(const nlohmann::json& in) {
    if (in.is_array()) {
        for (const auto& v : in)
            if (HasServerValue(v)) return true;
        return false;
    }
    if (!in.is_object()) return false;
    if (in.contains(".sv")) return true;
    for (const auto& v : in)
        if (HasServerValue(v)) return true;
    return false;
}

// Null is accepted only here at the top; StoredError reports it anywhere below.
std::string StoredFormError(const nlohmann::json& value, std::size_t depthAbove) {
    return value.is_null() ? "" : StoredError(value, depthAbove);
}

CheckedValue CheckValue(const nlohmann::json& in, std::size_t depthAbove, const nlohmann::json& current,
                        std::int64_t nowMs) {
    Checker checker{nowMs, {}};
    CheckedValue result;
    result.ok = checker.Walk(in, depthAbove, current, result.value);
    if (!result.ok) {
        result.value = nullptr;
        result.error = checker.error;
        result.tooBig = checker.tooBig;
    }
    return result;
}

} // namespace velkoda::rtdb
