#pragma once
// The few file operations of the journal store, with errno kept for the caller.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velkoda::store {

// All of text, retrying short writes; false (errno set) on failure.
bool WriteAll(int fd, std::string_view text);
// fsync of the folder itself, so renames and new files are durable.
bool SyncDir(const std::filesystem::path& dir);
// The whole file; false when it does not exist. Throws when it cannot be read.
bool ReadFile(const std::filesystem::path& file, std::string& out);

// A journal set aside by a compaction: rtdb.journal.<its last sequence number, 20 digits>.
std::string SegmentName(std::uint64_t seq);
// The sequence number of a segment's file name; false for any other name.
bool ParseSegmentName(std::string_view name, std::uint64_t& seq);

} // namespace velkoda::store
