#pragma once
// The few file operations of the journal store, with errno kept for the caller.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velkoda::store {

// All of text, retrying short writes; false (errno set) on failure.
bool WriteAll(int fd, std::string_view text);
// All of text written in steps, each step's pages handed to the disk as soon
// as they are written and the one before waited for: a large file goes out
// as a steady trickle instead of one burst at its fsync, so the small flushes
// other files make on the same disk meanwhile (the journal's) never queue
// behind it for long. false (errno set) on failure.
bool WriteSteadily(int fd, std::string_view text, std::uint64_t offset);
// Removes a large file in steps (its end cut off a little at a time, then
// the name): freeing 64 MiB at once holds the file system's journal for tens
// of milliseconds, and every flush of another file waits meanwhile.
void RemoveSteadily(const std::filesystem::path& file);
// fsync of the folder itself, so renames and new files are durable.
bool SyncDir(const std::filesystem::path& dir);
// The whole file; false when it does not exist. Throws when it cannot be read.
bool ReadFile(const std::filesystem::path& file, std::string& out);
// Copies a damaged file beside itself as <name>.damaged-<UTC time>, for the
// operator to look at, and returns the copy's name. Throws when it cannot.
std::filesystem::path KeepDamagedCopy(const std::filesystem::path& file);

// A journal set aside by a compaction: rtdb.journal.<its last sequence number, 20 digits>.
std::string SegmentName(std::uint64_t seq);
// The sequence number of a segment's file name; false for any other name.
bool ParseSegmentName(std::string_view name, std::uint64_t& seq);

} // namespace velkoda::store
