/*
 * Cuts long messages into a count frame followed by that many segments, and joins such a run back
 * into one message, with the assembler holding the partial text between calls.
 */
#include "platform/net/detail/DbFrames.h"

namespace velkoda::net::dbframes {

// With maxSegment 4, ten ASCII bytes become "3" and segments of 4, 4 and 2 bytes. maxSegment must
// be above zero, or the loop never advances.
std::vector<std::string> Split(const std::string& message, std::size_t maxSegment) {
    if (message.size() <= maxSegment) return {message};
    std::vector<std::string> segments;
    std::size_t pos = 0;
    while (pos < message.size()) {
        std::size_t end = std::min(message.size(), pos + maxSegment);
        // Step back over continuation bytes (10xxxxxx) so the cut falls before a lead byte.
        while (end < message.size() && end > pos && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80)
            --end;
        if (end == pos) end = std::min(message.size(), pos + maxSegment); // not UTF-8 at all; cut anyway
        segments.push_back(message.substr(pos, end - pos));
        pos = end;
    }
    std::vector<std::string> frames;
    frames.reserve(segments.size() + 1);
    frames.push_back(std::to_string(segments.size()));
    for (auto& s : segments)
        frames.push_back(std::move(s));
    return frames;
}

std::optional<std::string> Assembler::Add(std::string frame) {
    // Checked before the count test, so a segment that is itself all digits, such as "42", stays
    // text.
    if (remaining_ > 0) {
        buffer_ += frame;
        if (--remaining_ > 0) return std::nullopt;
        std::string whole;
        whole.swap(buffer_);
        return whole;
    }
    // The six-digit limit keeps stoul within range; longer digit runs pass through as messages.
    if (!frame.empty() && frame.size() <= 6 && frame.find_first_not_of("0123456789") == std::string::npos) {
        remaining_ = std::stoul(frame); // 0 is the keepalive: nothing follows
        return std::nullopt;
    }
    return frame;
}

} // namespace velkoda::net::dbframes
