#pragma once
// The message envelope around every text the online game sends out: room
// records in the database and requests to and replies from the game server.
// Two phones and the game server must produce and open envelopes bit for bit
// alike:
//   key   = SHA-256 of the password's ASCII bytes (AES-256 key, derived once)
//   iv    = 16 zero bytes, for every envelope in both directions
//   plain = the text as 7-bit ASCII, one byte per UTF-16 code unit; every unit
//           above 0x7F becomes "?" (a character outside the basic plane is two
//           units, so two "?")
//   text  = Base64 of AES-256-CBC with PKCS#7 padding; nothing else prepended
// Equal texts therefore always give equal envelopes.
//
// The password is not kept after the key is derived, and nothing here logs.
#include "platform/crypto/Crypto.h"

#include <optional>
#include <string>
#include <string_view>

namespace velkoda::online {

class Envelope {
  public:
    // What Open answers for any envelope that cannot be opened. A
    // plain text that is itself "100" cannot be told from it; callers drop both.
    static constexpr std::string_view kFailure = "100";

    explicit Envelope(std::string_view password);

    std::string Seal(std::string_view plainText) const;

    // The plain text, or "100" for an absent text, bad Base64, a cut or foreign
    // envelope (wrong length or padding). Never throws.
    std::string Open(std::optional<std::string_view> cipherText) const;

    // UTF-8 in, one byte per UTF-16 code unit out: ASCII stays, every other
    // code unit becomes "?". A byte that is not valid UTF-8 is one "?".
    static std::string ToAscii(std::string_view utf8);

  private:
    crypto::Aes256Key key_{}; // the key: SHA-256 of the password
    crypto::AesBlock iv_{};   // all zero, never written
};

} // namespace velkoda::online
