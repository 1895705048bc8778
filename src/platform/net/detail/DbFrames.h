#pragma once
// The database protocol's framing over WebSocket text frames: a message
// longer than one segment goes as a frame holding the segment count, then
// the segments; a short all-digit frame announces segments; "0" is the
// keepalive. For the net module's .cpp files.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velkoda::net::dbframes {

inline constexpr std::size_t kMaxSegment = 16384;

// The frames of one outbound message. Segments end on UTF-8 code point
// boundaries and hold at most maxSegment bytes, so a character is never cut.
std::vector<std::string> Split(const std::string& message, std::size_t maxSegment = kMaxSegment);

// Joins counted segments; gives back each whole message.
class Assembler {
  public:
    // A whole message, or nothing yet (a count frame, a segment, a keepalive).
    std::optional<std::string> Add(std::string frame);

  private:
    std::size_t remaining_ = 0;
    std::string buffer_;
};

} // namespace velkoda::net::dbframes
