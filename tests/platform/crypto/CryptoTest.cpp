/*
 * Checks SHA-256, AES-256 in CBC mode with PKCS#7 padding, and Base64 against known answers and by
 * round trips. Texts go in as byte views and come back as optional byte strings, where an empty
 * optional means the input was refused. Much of the work is on refusals: bad lengths, a foreign
 * key, malformed padding and malformed Base64. The tests share no state and can run in any order.
 */
#include "platform/crypto/Crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

using namespace velkoda::crypto;

namespace {
// A view, not a copy: the text must live until the call that uses it returns. A temporary string
// passed within the same expression does.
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
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 100u}) {
        const std::string plain(n, 'x');
        const auto cipher = Aes256CbcEncrypt(key, iv, B(plain));
        // Padding adds 1 to 16 bytes, never none: 0 and 15 bytes give 16, 16 gives 32, and 100
        // gives 112.
        EXPECT_EQ(cipher.size(), 16 * (n / 16 + 1)) << n;
        const auto back = Aes256CbcDecrypt(key, iv, cipher);
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(S(*back), plain);
    }
}

TEST(Crypto, AesRejectsBadLengthAndForeignKey) {
    Aes256Key key{}, other{};
    // The keys differ in the last byte alone, so a key cut short would be noticed.
    other[31] = 1;
    const AesBlock iv{};
    const auto cipher = Aes256CbcEncrypt(key, iv, B("some text of the game"));
    // The 21 bytes of text become 32 of cipher; 31 is not a whole number of blocks.
    EXPECT_FALSE(Aes256CbcDecrypt(key, iv, std::span(cipher).first(cipher.size() - 1)));
    // Even an empty text encrypts to one block, so no cipher at all is refused too.
    EXPECT_FALSE(Aes256CbcDecrypt(key, iv, {}));
    // A wrong key almost always leaves invalid padding; over many texts at most a rare one passes.
    int opened = 0;
    // Random bytes end in valid padding about once in 256, so 64 texts give roughly a quarter of a
    // hit. Keys and texts are fixed, so the count is the same on each run.
    for (int i = 0; i < 64; ++i) {
        const auto c = Aes256CbcEncrypt(key, iv, B("text " + std::to_string(i)));
        opened += Aes256CbcDecrypt(other, iv, c).has_value();
    }
    EXPECT_LE(opened, 3);
}

// NIST SP 800-38A, F.2.5 (CBC-AES256.Encrypt): the four blocks, then the
// block of sixteen 16s that PKCS#7 adds to a whole number of blocks.
TEST(Crypto, AesMatchesTheNistVectorAndPads) {
    auto bytes = [](std::string_view hex) {
        Bytes out;
        // Two digits make one byte, so "6b" gives 0x6b; an odd digit at the end would be dropped.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
        return out;
    };
    Aes256Key key{};
    AesBlock iv{};
    const Bytes k = bytes("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const Bytes v = bytes("000102030405060708090a0b0c0d0e0f");
    // The copy does not check the room in `key`: the 64 digits must make exactly its 32 bytes.
    std::copy(k.begin(), k.end(), key.begin());
    std::copy(v.begin(), v.end(), iv.begin());
    const Bytes plain = bytes("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const Bytes expected = bytes("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                                 "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
    const Bytes cipher = Aes256CbcEncrypt(key, iv, plain);
    // This must stop the test on a mismatch, because the next line steps 64 bytes into the result.
    ASSERT_EQ(cipher.size(), 80u);
    EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 64), expected);
    const auto back = Aes256CbcDecrypt(key, iv, cipher);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, plain);
}

// The first block of a longer text, decrypted alone, ends in whatever the
// text had there: only a well-formed PKCS#7 tail is taken for padding.
TEST(Crypto, AesTakesOnlyWellFormedPadding) {
    Aes256Key key{};
    key[5] = 42;
    const AesBlock iv{};
    struct Case {
        std::string block; // the 16 bytes of the first block
        std::optional<std::string> opened;
    };
    // The block of sixteen 0x10 bytes is all padding and opens to an empty text, which is a
    // success and differs from nullopt. An 'x' is 120, far more than a block.
    const Case cases[] = {
        {std::string(14, 'a') + "\x02\x02", std::string(14, 'a')},
        {std::string(15, 'a') + "\x01", std::string(15, 'a')},
        {std::string(16, '\x10'), std::string()},
        {std::string(15, 'a') + "\x02", std::nullopt},               // the byte before is not 2
        {std::string(15, 'a') + std::string(1, '\0'), std::nullopt}, // no padding is not padding
        {std::string(15, 'a') + "\x11", std::nullopt},               // more than a block
        {std::string(16, 'x'), std::nullopt},
    };
    for (const Case& c : cases) {
        // In CBC the first cipher block depends only on the key, the IV and the first 16 bytes of
        // text, so it can be decrypted without the rest.
        const Bytes cipher = Aes256CbcEncrypt(key, iv, B(c.block + "and the rest of it"));
        const auto first = Aes256CbcDecrypt(key, iv, std::span(cipher).first(16));
        ASSERT_EQ(first.has_value(), c.opened.has_value()) << c.block;
        if (first) {
            EXPECT_EQ(S(*first), *c.opened);
        }
    }
}

TEST(Crypto, Base64EncodeMatchesRfc4648) {
    // The last pair reaches the two signs of the alphabet: 0xfb 0xff splits into 62, 63 and 60,
    // written "+/8" and one "=".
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
    // These are wrong lengths, a foreign sign, padding that is misplaced or followed by more data,
    // a vertical tab, which is not among the skipped blanks, and the URL alphabet's "-" and "_".
    for (const char* bad :
         {"Zm9", "Zm9vY", "Zm9v!mFy", "Zg=a", "Z===", "=Zg=", "Zg==Zg==", "Zm9v\vYmFy", "Zm-_"})
        EXPECT_FALSE(Base64Decode(bad)) << bad;
}
