#pragma once
// Inbound framing of the client protocol: a text frame of at most six
// characters that is a decimal number announces that many segments, which are
// joined into one message; "0" is the client's keepalive and means nothing.
// Any other frame is a whole message. The joined size is capped so a hostile
// count cannot make us buffer without end.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velkoda::rtdb {

class FrameAssembler {
  public:
    enum class Result { Pending, Message, TooBig };

    explicit FrameAssembler(std::size_t maxMessageBytes) : max_(maxMessageBytes) {}

    // On Message, the complete text is in Message() until the next Feed.
    Result Feed(std::string_view frame);
    const std::string& Message() const { return message_; }
    bool Collecting() const { return remaining_ > 0; }
    // Bytes held for a message still being joined.
    std::size_t Buffered() const { return buffered_; }
    // Frees the last message and any room kept for the next (a connection
    // that once sent a large message does not keep its memory).
    void Drop();
    // Forgets everything, the message being joined included (the connection is over).
    void Reset();

  private:
    std::size_t max_;
    std::size_t remaining_ = 0;
    // The parts as they came, each its own exact size (a string grown by
    // appending could hold up to twice what it was given), joined at the end.
    std::vector<std::string> parts_;
    std::size_t buffered_ = 0;
    std::string message_;
};

// Outbound framing: one frame when the message fits, else a count frame and
// segments of at most maxSegment bytes, cut on UTF-8 code point boundaries so
// each frame stays valid UTF-8. Never produces "0" or an empty frame.
inline constexpr std::size_t kMaxFrameSegment = 16384;
std::vector<std::string> SplitFrames(std::string message, std::size_t maxSegment = kMaxFrameSegment);

} // namespace velkoda::rtdb
