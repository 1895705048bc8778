/*
 * Encodes and decodes journal lines and snapshots. Decoding picks the checked or the older form
 * from the first bytes, verifies the checksum before parsing, and reports bad content as a reason,
 * not an exception, so the loader can decide whether to stop or skip. Each line is judged alone
 * and no state is kept, which lets the loader decode batches in parallel; gaps and order between
 * sequence numbers are its job.
 */
#include "store/JournalFormat.h"

#include "store/Crc32c.h"

#include <charconv>
#include <cstdio>

namespace velkoda::store {
namespace {

// The encoder and decoder share these pieces, which fix the key order and spacing. Changing one
// makes existing snapshots unreadable in the checked form.
constexpr std::string_view kSnapSeq = R"({"seq":)";
constexpr std::string_view kSnapState = R"(,"state":)";
constexpr std::string_view kSnapCheck = R"(,"crc32c":")";

std::string Hex8(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return std::string(buf, 8);
}

bool ParseHex8(std::string_view s, std::uint32_t& out) {
    if (s.size() != 8) return false;
    out = 0;
    for (char c : s) {
        // Only lowercase digits count, as Hex8 writes them.
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        out = out << 4 | static_cast<std::uint32_t>(d);
    }
    return true;
}

// Far beyond any real count, so that the next number never wraps around.
constexpr std::uint64_t kMaxSeq = std::uint64_t{1} << 62;

bool ParseSeq(std::string_view s, std::uint64_t& out) {
    // Accepts only the form that std::to_string writes: "0" and "70" pass, "007" does not.
    if (s.empty() || s.size() > 20 || (s.size() > 1 && s[0] == '0')) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars stops quietly at the first non-digit, so the end is compared too: "12x" fails.
    return ec == std::errc() && end == s.data() + s.size() && out < kMaxSeq;
}

// Compact output escapes newlines inside strings, so a record stays on one line; the loader splits
// the file at newlines.
std::string Dump(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Starts from a fresh DecodedLine, so nothing half-decoded leaves with the error.
DecodedLine Damaged(std::string why) {
    DecodedLine d;
    d.kind = DecodedLine::Kind::Damaged;
    d.why = std::move(why);
    return d;
}

DecodedLine DecodeLegacy(std::string_view line) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded()) return Damaged("not JSON");
    if (!j.is_object()) return Damaged("not a JSON object");
    DecodedLine d;
    d.kind = DecodedLine::Kind::Legacy;
    auto it = j.find("seq");
    // Without the key seq stays 0, which the loader reports as a missing sequence number.
    if (it != j.end()) {
        // The unsigned test refuses -1 and 1.5 before the conversion.
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() >= kMaxSeq)
            return Damaged("sequence number is not a number in range");
        d.seq = it->get<std::uint64_t>();
        j.erase(it);
    }
    d.record = std::move(j);
    return d;
}

} // namespace

std::string EncodeRecord(std::uint64_t seq, const nlohmann::json& record) {
    std::string body = std::to_string(seq);
    body += ' ';
    body += Dump(record);
    // The check is taken over the final bytes of the body, so they must not change after this
    // point.
    std::string line = Hex8(Crc32c(body));
    line.reserve(line.size() + body.size() + 2);
    line += ' ';
    line += body;
    line += '\n';
    return line;
}

DecodedLine DecodeLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The empty result has kind Blank, which the loader passes over without counting it as a
    // record.
    if (line.find_first_not_of(" \t") == std::string_view::npos) return {};
    // A checked line starts with a hex digit, so a brace is enough to tell the older form.
    if (line.front() == '{') return DecodeLegacy(line);
    std::uint32_t crc = 0;
    // 12 is the shortest possible line: eight hex digits, a blank, one digit, a blank and one byte
    // of JSON.
    if (line.size() < 12 || line[8] != ' ' || !ParseHex8(line.substr(0, 8), crc))
        return Damaged("no check value");
    std::string_view body = line.substr(9);
    if (Crc32c(body) != crc) return Damaged("check value does not match");
    auto blank = body.find(' ');
    DecodedLine d;
    if (blank == std::string_view::npos || !ParseSeq(body.substr(0, blank), d.seq))
        return Damaged("no sequence number");
    d.record = nlohmann::json::parse(body.substr(blank + 1), nullptr, false);
    if (d.record.is_discarded()) return Damaged("not JSON");
    if (!d.record.is_object()) return Damaged("not a JSON object");
    d.kind = DecodedLine::Kind::Record;
    return d;
}

// The caller must write head, the same stateText and tail in that order; the check covers exactly
// those bytes, so the state cannot be dumped anew in between.
SnapshotFrame EncodeSnapshot(std::uint64_t seq, std::string_view stateText) {
    SnapshotFrame f;
    f.head = std::string(kSnapSeq) + std::to_string(seq) + std::string(kSnapState);
    f.tail = std::string(kSnapCheck) + Hex8(Crc32c(stateText)) + "\"}\n";
    return f;
}

DecodedSnapshot DecodeSnapshot(std::string_view text) {
    DecodedSnapshot s;
    // The tail is measured from the end of the text, so line ends have to go first.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    constexpr std::size_t kTail = kSnapCheck.size() + 8 + 2; // ,"crc32c":"xxxxxxxx"}
    if (text.starts_with(kSnapSeq) && text.size() > kSnapSeq.size() + kSnapState.size() + kTail) {
        // The first match is the header's own, since only the number stands before it; the same
        // characters inside the state come later.
        auto stateAt = text.find(kSnapState);
        std::string_view tail = text.substr(text.size() - kTail);
        std::uint32_t crc = 0;
        if (stateAt == std::string_view::npos ||
            !ParseSeq(text.substr(kSnapSeq.size(), stateAt - kSnapSeq.size()), s.seq) ||
            !tail.starts_with(kSnapCheck) || !tail.ends_with("\"}") ||
            !ParseHex8(tail.substr(kSnapCheck.size(), 8), crc)) {
            s.why = "damaged header or check value";
            return s;
        }
        // For seq 42 the state begins at byte 18: 7 for the opening piece, 2 digits and 9 for the
        // state key.
        std::size_t from = stateAt + kSnapState.size();
        std::string_view state = text.substr(from, text.size() - kTail - from);
        if (Crc32c(state) != crc) {
            s.why = "check value does not match";
            return s;
        }
        s.state = nlohmann::json::parse(state, nullptr, false);
        if (s.state.is_discarded()) {
            s.why = "state is not JSON";
            return s;
        }
        s.ok = true;
        return s;
    }
    // Written before snapshots carried a check: the state with "seq" inside.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        s.why = "not JSON";
        return s;
    }
    if (!j.is_object()) {
        s.why = std::string("a JSON ") + j.type_name() + " where an object belongs";
        return s;
    }
    auto it = j.find("seq");
    if (it != j.end()) {
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() >= kMaxSeq) {
            s.why = "sequence number is not a number in range";
            return s;
        }
        s.seq = it->get<std::uint64_t>();
        // Taken out so that the state handed on has no sequence number in it, as in the checked
        // form.
        j.erase(it);
    }
    s.state = std::move(j);
    s.ok = true;
    return s;
}

} // namespace velkoda::store
