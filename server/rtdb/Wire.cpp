/*
 * Screens and decodes one inbound JSON message, and builds the outbound ones as compact text.
 * Parse measures the nesting first and only then hands the text to the JSON parser. Data wraps
 * most replies and pushes in the outer envelope, while the plain ok response and the value push
 * are assembled by hand in the same key order. No state is kept between calls.
 */
#include "rtdb/Wire.h"

namespace velkoda::rtdb::wire {
namespace {

// Counts open brackets in one pass without recursion, ignoring those inside strings. With
// kMaxNesting at 128, the 129th open level returns true. Mismatched brackets are left for the
// parser to refuse.
bool NestsTooDeep(std::string_view text) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped byte, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxNesting) return true;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return false;
}

std::string Data(nlohmann::json d) {
    nlohmann::json msg = {{"t", "d"}, {"d", std::move(d)}};
    // Replace bad UTF-8 rather than throw: stored strings came from valid JSON
    // text, but this is the last line before the socket.
    return msg.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::optional<nlohmann::json> Parse(std::string_view text) {
    if (NestsTooDeep(text)) return std::nullopt;
    // With exceptions off, malformed text comes back as a discarded value.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

std::string Handshake(std::int64_t nowMs, std::string_view host, std::string_view session) {
    nlohmann::json msg = {
        {"t", "c"}, {"d", {{"t", "h"}, {"d", {{"ts", nowMs}, {"v", "5"}, {"h", host}, {"s", session}}}}}};
    return msg.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Pong() {
    return R"({"t":"c","d":{"t":"o","d":null}})";
}

std::string Response(std::int64_t r, std::string_view status, const nlohmann::json& d) {
    // The answer to nearly every write: written out, as the serializer would.
    if (status == "ok" && d.is_object() && d.empty())
        return R"({"d":{"b":{"d":{},"s":"ok"},"r":)" + std::to_string(r) + R"(},"t":"d"})";
    return Data({{"r", r}, {"b", {{"s", status}, {"d", d}}}});
}

std::string DataPushText(const Path& path, std::string_view valueText) {
    // {"d":{"a":"d","b":{"d":VALUE,"p":PATH}},"t":"d"}: the key order the serializer gives the others
    std::string out = R"({"d":{"a":"d","b":{"d":)";
    out.reserve(out.size() + valueText.size() + 64);
    // Spliced in unparsed, so valueText must already be valid JSON.
    out += valueText;
    out += R"(,"p":)";
    out += nlohmann::json(path.ToString()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += R"(}},"t":"d"})";
    return out;
}

std::string MergePush(const Path& path, const nlohmann::json& children) {
    return Data({{"a", "m"}, {"b", {{"p", path.ToString()}, {"d", children}}}});
}

std::string CancelPush(const Path& path) {
    return Data({{"a", "c"}, {"b", {{"p", path.ToString()}}}});
}

} // namespace velkoda::rtdb::wire
