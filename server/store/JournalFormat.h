#pragma once
// The bytes of the journal and the snapshot.
//
// A journal record is one line: its CRC-32C in eight hex digits, a blank, its
// sequence number, a blank and the record as JSON; the check covers everything
// after the first blank. Journals written before records carried a check hold
// bare JSON lines with the number inside ("seq"); they are still read.
//
// A snapshot is {"seq":N,"state":STATE,"crc32c":"xxxxxxxx"} with the check
// over the bytes of STATE; older snapshots are the bare state object with
// "seq" among its keys.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace velkoda::store {

std::string EncodeRecord(std::uint64_t seq, const nlohmann::json& record);

struct DecodedLine {
    enum class Kind { Blank, Record, Legacy, Damaged } kind = Kind::Blank;
    std::uint64_t seq = 0;
    nlohmann::json record; // without its sequence number
    std::string why;       // for Damaged
};
// line without its newline.
DecodedLine DecodeLine(std::string_view line);

// The bytes before and after the state, so a large state is never copied.
struct SnapshotFrame {
    std::string head, tail;
};
SnapshotFrame EncodeSnapshot(std::uint64_t seq, std::string_view stateText);

struct DecodedSnapshot {
    bool ok = false;
    std::uint64_t seq = 0;
    nlohmann::json state;
    std::string why;
};
DecodedSnapshot DecodeSnapshot(std::string_view text);

} // namespace velkoda::store
