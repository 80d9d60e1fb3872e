#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "ScCrypto.h"
#include "TestRsa.h"

namespace {

std::string md5Hex(const std::string& text) {
    const Md5Digest d = md5(text.data(), text.size());
    std::string hex = toHex(d.data(), d.size());
    for (char& c : hex)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

std::vector<uint8_t> bytesOf(const char* text) {
    return {text, text + std::strlen(text)};
}

std::vector<uint8_t> keystream(const std::vector<uint8_t>& key, size_t drop, size_t length) {
    Rc4State state;
    EXPECT_TRUE(rc4InitDrop(state, key.data(), key.size(), drop));
    std::vector<uint8_t> out(length, 0);
    rc4Crypt(state, out.data(), out.size());
    return out;
}

} // namespace

TEST(Md5, Rfc1321Suite) {
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890"
         "1234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(md5Hex(c.text), c.digest) << '"' << c.text << '"';
}

// Lengths around the 56-byte point where the bit count no longer fits in the
// last block, and around whole blocks.
TEST(Md5, PaddingAtBlockBoundaries) {
    const struct {
        size_t length;
        const char* digest;
    } cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},  {56, "3b0c8ac703f828b04c6c197006d17218"},
        {63, "b06521f39153d618550606be297466d5"},  {64, "014842d480b571495a4a0363793f7367"},
        {65, "c743a45e0d2e6a95cb859adae0248435"},  {119, "8a7bd0732ed6a28ce75f6dabc90e1613"},
        {120, "5f61c0ccad4cac44c75ff505e1f1e537"}, {128, "e510683b3f5ffe4093d021808bc6ff70"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(md5Hex(std::string(c.length, 'a')), c.digest) << c.length;
}

TEST(Md5, NameIdentifierIsFirstDigestWordLittleEndian) {
    EXPECT_EQ(nameIdentifier(nullptr), 0u);
    EXPECT_EQ(nameIdentifier(""), 0xd98c1dd4u);    // d4 1d 8c d9 ...
    EXPECT_EQ(nameIdentifier("abc"), 0x98500190u); // 90 01 50 98 ...
}

TEST(Crc32, KnownValuesAndSplitUpdates) {
    const struct {
        const char* text;
        uint32_t crc;
    } cases[] = {{"", 0x00000000u},
                 {"a", 0xE8B7BE43u},
                 {"123456789", 0xCBF43926u},
                 {"The quick brown fox jumps over the lazy dog", 0x414FA339u}};
    for (const auto& c : cases) {
        const size_t n = std::strlen(c.text);
        EXPECT_EQ(crc32Final(crc32Update(crc32Init(), c.text, n)), c.crc) << c.text;
        // Image first, then padding, as the writer feeds it: same result.
        uint32_t state = crc32Init();
        state = crc32Update(state, c.text, n / 3);
        state = crc32Update(state, c.text + n / 3, n - n / 3);
        EXPECT_EQ(crc32Final(state), c.crc) << c.text;
    }
}

// The CRC bit by bit, as the polynomial defines it.
uint32_t bitwiseCrc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

TEST(Crc32, LongBuffersAtEverySplitAndOffset) {
    std::vector<uint8_t> data(1000);
    uint32_t x = 12345;
    for (uint8_t& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    for (size_t offset = 0; offset < 9; ++offset) {
        const uint8_t* p = data.data() + offset;
        const size_t n = data.size() - offset;
        const uint32_t want = bitwiseCrc32(p, n);
        EXPECT_EQ(crc32Final(crc32Update(crc32Init(), p, n)), want) << offset;
        for (size_t split : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{500}, n - 3}) {
            uint32_t state = crc32Update(crc32Init(), p, split);
            state = crc32Update(state, p + split, n - split);
            EXPECT_EQ(crc32Final(state), want) << offset << " " << split;
        }
    }
}

TEST(Rc4, PublishedVectors) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {{"Key", "Plaintext", "BBF316E8D940AF0AD3"},
                 {"Wiki", "pedia", "1021BF0420"},
                 {"Secret", "Attack at dawn", "45A01F645FC35B383552544B9BF5"}};
    for (const auto& c : cases) {
        auto data = bytesOf(c.plain);
        Rc4State state;
        const auto key = bytesOf(c.key);
        ASSERT_TRUE(rc4InitDrop(state, key.data(), key.size(), 0));
        rc4Crypt(state, data.data(), data.size());
        EXPECT_EQ(toHex(data.data(), data.size()), c.cipher) << c.key;
    }

    // RFC 6229, 40-bit key 0x0102030405: keystream at offsets 0 and 768.
    const std::vector<uint8_t> key = {1, 2, 3, 4, 5};
    const auto stream = keystream(key, 0, 784);
    EXPECT_EQ(toHex(stream.data(), 16), "B2396305F03DC027CCC3524A0A1118A8");
    EXPECT_EQ(toHex(stream.data() + 768, 16), "EB62638D4F0BA1FE9FCA20E05BF8FF2B");
    // With 768 bytes dropped the cipher starts at keystream byte 769.
    const auto dropped = keystream(key, kRc4ContainerDrop, 16);
    EXPECT_EQ(toHex(dropped.data(), 16), "EB62638D4F0BA1FE9FCA20E05BF8FF2B");
}

TEST(Rc4, DroppedStreamContinuesStandardStream) {
    for (const auto& key : {std::vector<uint8_t>{0, 0, 0, 1, 2, 3, 4, 5}, bytesOf("wordofhazel"),
                            std::vector<uint8_t>(28, 0xA5)}) {
        const auto full = keystream(key, 0, kRc4ContainerDrop + 600);
        const auto dropped = keystream(key, kRc4ContainerDrop, 600);
        EXPECT_TRUE(std::equal(dropped.begin(), dropped.end(), full.begin() + kRc4ContainerDrop));
    }
}

// Image, padding and checksum enciphered in three calls equal one call over
// the three in a row; the same calls decipher.
TEST(Rc4, StateCarriesOverBetweenCalls) {
    const std::vector<uint8_t> key = {0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
    std::vector<uint8_t> data(37 + 3 + 4);
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = uint8_t(k * 7 + 1);
    const auto clear = data;

    Rc4State whole;
    ASSERT_TRUE(rc4InitDrop(whole, key.data(), key.size(), kRc4ContainerDrop));
    auto once = data;
    rc4Crypt(whole, once.data(), once.size());

    Rc4State parts;
    ASSERT_TRUE(rc4InitDrop(parts, key.data(), key.size(), kRc4ContainerDrop));
    rc4Crypt(parts, data.data(), 37);
    rc4Crypt(parts, data.data() + 37, 3);
    rc4Crypt(parts, data.data() + 40, 4);
    EXPECT_EQ(data, once);
    EXPECT_NE(data, clear);

    Rc4State back;
    ASSERT_TRUE(rc4InitDrop(back, key.data(), key.size(), kRc4ContainerDrop));
    rc4Crypt(back, data.data(), data.size());
    EXPECT_EQ(data, clear);

    // The unpadded key gives another keystream: reader and writer must agree on padding.
    EXPECT_NE(keystream(key, kRc4ContainerDrop, 16),
              keystream({'h', 'e', 'l', 'l', 'o'}, kRc4ContainerDrop, 16));
}

TEST(Rc4, EmptyKeyIsRefused) {
    Rc4State state;
    const uint8_t key[1] = {0x42};
    EXPECT_FALSE(rc4InitDrop(state, key, 0, kRc4ContainerDrop));
    EXPECT_FALSE(rc4InitDrop(state, nullptr, 5, kRc4ContainerDrop));
}
