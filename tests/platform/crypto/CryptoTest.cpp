/*
 * Checks hashing, encryption and Base64 on plain byte buffers; the tests share no state and can
 * run in any order. Fixed digests and encodings tie SHA-256 and Base64 to their standards. The AES
 * tests instead encrypt and decrypt with the same code, so a change made alike on both sides would
 * go unnoticed by them. Decryption and decoding report bad input through an empty result, which is
 * tested before the value is used.
 */
#include "platform/crypto/Crypto.h"

#include <gtest/gtest.h>

#include <string>

using namespace velkoda::crypto;

namespace {
// The span does not own its bytes. A temporary string may be passed within one call, as it lives
// until the end of the full expression, but the span must not be kept longer.
std::span<const std::uint8_t> B(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
std::string S(const Bytes& b) {
    return std::string(b.begin(), b.end());
}
} // namespace

TEST(Crypto, Sha256KnownVectors) {
    auto hex = [](const Sha256Digest& d) {
        static const char* k = "0123456789abcdef";
        std::string s;
        // High four bits first: the byte 0xba becomes "ba".
        for (auto b : d)
            s += {k[b >> 4], k[b & 15]};
        return s;
    };
    EXPECT_EQ(hex(Sha256(B(""))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(Sha256(B("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Crypto, AesRoundTripAndPaddingLengths) {
    Aes256Key key{};
    key[0] = 7;
    const AesBlock iv{};
    // The lengths lie on and around the 16 byte block border, where padding changes.
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 100u}) {
        const std::string plain(n, 'x');
        const auto cipher = Aes256CbcEncrypt(key, iv, B(plain));
        // Padding adds at least one byte, so a full block gains another: 15 bytes give 16, but 16
        // bytes give 32 and empty text gives 16.
        EXPECT_EQ(cipher.size(), 16 * (n / 16 + 1)) << n;
        const auto back = Aes256CbcDecrypt(key, iv, cipher);
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(S(*back), plain);
    }
}

TEST(Crypto, AesRejectsBadLengthAndForeignKey) {
    Aes256Key key{}, other{};
    other[31] = 1;
    const AesBlock iv{};
    const auto cipher = Aes256CbcEncrypt(key, iv, B("some text of the game"));
    // A length that is not a multiple of 16 cannot be whole blocks. Empty input is refused as
    // well, because even empty text encrypts to one block.
    EXPECT_FALSE(Aes256CbcDecrypt(key, iv, std::span(cipher).first(cipher.size() - 1)));
    EXPECT_FALSE(Aes256CbcDecrypt(key, iv, {}));
    // A wrong key almost always leaves invalid padding; over many texts at most a rare one passes.
    int opened = 0;
    for (int i = 0; i < 64; ++i) {
        const auto c = Aes256CbcEncrypt(key, iv, B("text " + std::to_string(i)));
        opened += Aes256CbcDecrypt(other, iv, c).has_value();
    }
    // Random bytes end in valid padding about once in 256 tries, so 64 texts give about a quarter
    // of a hit on average. Keys and texts are fixed, so the count is the same on every run.
    EXPECT_LE(opened, 3);
}

TEST(Crypto, Base64EncodeMatchesRfc4648) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff", "+/8="},
    };
    // The last pair has the six-bit groups 62 and 63, which pins "+" and "/" as the final two
    // characters of the alphabet.
    for (auto [plain, text] : cases) {
        EXPECT_EQ(Base64Encode(B(plain)), text);
        const auto back = Base64Decode(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(S(*back), plain);
    }
}

TEST(Crypto, Base64DecodeSkipsOnlyBlanksAndIsStrictOtherwise) {
    EXPECT_EQ(S(*Base64Decode("Zm9v\nYmFy\r\n")), "foobar");
    EXPECT_EQ(S(*Base64Decode(" Zm 9v\tYg= = ")), "foob");
    // These cover lengths that are not a multiple of four, characters outside the alphabet,
    // misplaced or surplus padding, data after padding, a vertical tab, which is not a skipped
    // blank, and the URL-safe alphabet.
    for (const char* bad :
         {"Zm9", "Zm9vY", "Zm9v!mFy", "Zg=a", "Z===", "=Zg=", "Zg==Zg==", "Zm9v\vYmFy", "Zm-_"})
        EXPECT_FALSE(Base64Decode(bad)) << bad;
}
