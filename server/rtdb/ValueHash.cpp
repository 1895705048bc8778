/*
 * Hashes a value from the leaves up. A leaf is hashed as text tagged with its type, an object as
 * the run of ":key:hash" pieces of its children, so a change at any depth alters the hashes above
 * it. KeyLess fixes the order of those pieces; it has to match the client's order exactly, or
 * equal values would hash differently.
 */
#include "rtdb/ValueHash.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <optional>
#include <vector>

namespace velkoda::rtdb {
namespace {

std::string Sha1Base64(const std::string& text) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    EVP_Digest(text.data(), text.size(), digest, nullptr, EVP_sha1(), nullptr);
    // Base64 writes four characters per three bytes begun, plus a terminating NUL: 20 digest bytes
    // need 28 + 1. The returned length leaves out the NUL.
    unsigned char out[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
    int n = EVP_EncodeBlock(out, digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

// Writes the bits of the double as 16 hex digits, highest first: 1.0 gives
// "number:3ff0000000000000". Integers are converted to double by the caller, so 1 and 1.0 hash
// alike.
std::string NumberText(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s = "number:";
    for (int shift = 60; shift >= 0; shift -= 4)
        s += kHex[(bits >> shift) & 0xF];
    return s;
}

// The client's integer keys: optional "-", optional zeros, 1 to 10 digits, in int32 range.
std::optional<std::int64_t> IntKey(const std::string& k) {
    std::size_t i = 0;
    bool neg = !k.empty() && k[0] == '-';
    if (neg) ++i;
    // The last digit is kept even if it is a zero, so "000" reads as 0 and the ten-digit limit
    // counts from the first nonzero digit.
    while (i < k.size() && k[i] == '0' && k.size() - i > 1)
        ++i;
    std::size_t digits = k.size() - i;
    // Ten digits at most also keep the sum below far from int64 overflow; a lone "-" fails here
    // with no digits.
    if (digits < 1 || digits > 10) return std::nullopt;
    std::int64_t v = 0;
    for (; i < k.size(); ++i) {
        if (k[i] < '0' || k[i] > '9') return std::nullopt;
        v = v * 10 + (k[i] - '0');
    }
    if (neg) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return v;
}

// Gives "2", "10", "a", where plain string order would put "10" first; "7" comes before "07".
bool KeyLess(const std::string& a, const std::string& b) {
    auto ia = IntKey(a), ib = IntKey(b);
    if (ia && ib) return *ia != *ib ? *ia < *ib : a.size() < b.size();
    if (ia || ib) return ia.has_value();
    return a < b;
}

} // namespace

std::string ValueHash(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "";
    case nlohmann::json::value_t::boolean:
        return Sha1Base64(value.get<bool>() ? "boolean:true" : "boolean:false");
    case nlohmann::json::value_t::string:
        return Sha1Base64("string:" + value.get<std::string>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        return Sha1Base64(NumberText(value.get<double>()));
    case nlohmann::json::value_t::object: {
        std::vector<std::string> keys;
        for (auto it = value.begin(); it != value.end(); ++it)
            keys.push_back(it.key());
        std::sort(keys.begin(), keys.end(), KeyLess);
        std::string text;
        for (const auto& k : keys) {
            std::string h = ValueHash(value[k]);
            // A null child adds nothing, so it hashes like a missing one, and an object with only
            // such children hashes like null.
            if (!h.empty()) text += ":" + k + ":" + h;
        }
        return text.empty() ? "" : Sha1Base64(text);
    }
    default:
        return "";
    }
}

} // namespace velkoda::rtdb
