#include "rtdb/FrameAssembler.h"

#include <algorithm>

namespace velkoda::rtdb {
namespace {

// Six digits keep n at 999999 or less, so the sum can't overflow.
bool IsCount(std::string_view frame, std::size_t& count) {
    if (frame.empty() || frame.size() > 6) return false;
    std::size_t n = 0;
    for (char c : frame) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    count = n;
    return true;
}

} // namespace

FrameAssembler::Result FrameAssembler::Feed(std::string_view frame) {
    message_.clear();
    if (remaining_ > 0) {
        if (buffered_ + frame.size() > max_) {
            remaining_ = 0;
            Drop();
            return Result::TooBig;
        }
        parts_.emplace_back(frame);
        buffered_ += frame.size();
        if (--remaining_ > 0) return Result::Pending;
        message_.reserve(buffered_);
        for (const auto& part : parts_)
            message_ += part;
        std::vector<std::string>().swap(parts_);
        buffered_ = 0;
        return Result::Message;
    }
    std::size_t count = 0;
    if (IsCount(frame, count)) {
        // A count of 1 still means "the next frame is the message".
        remaining_ = count;
        return Result::Pending;
    }
    if (frame.size() > max_) return Result::TooBig;
    message_.assign(frame);
    return Result::Message;
}

void FrameAssembler::Drop() {
    std::string().swap(message_);
    if (remaining_ == 0) {
        std::vector<std::string>().swap(parts_);
        buffered_ = 0;
    }
}

void FrameAssembler::Reset() {
    remaining_ = 0;
    Drop();
}

std::vector<std::string> SplitFrames(std::string message, std::size_t maxSegment) {
    std::vector<std::string> frames;
    if (message.size() <= maxSegment) {
        frames.push_back(std::move(message));
        return frames;
    }
    frames.emplace_back(); // the count, filled in below
    std::size_t pos = 0;
    while (pos < message.size()) {
        // With maxSegment 4 and a two-byte character at bytes 3 and 4, end moves back to 3 and the
        // character goes whole into the next segment.
        std::size_t end = std::min(message.size(), pos + maxSegment);
        // Back up to the start of a code point (continuation bytes are 10xxxxxx).
        if (end < message.size())
            while (end > pos + 1 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80)
                --end;
        frames.push_back(message.substr(pos, end - pos));
        pos = end;
    }
    frames.front() = std::to_string(frames.size() - 1);
    return frames;
}

} // namespace velkoda::rtdb
