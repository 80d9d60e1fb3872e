#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MessageCapture.h"
#include "ScKeys.h"
#include "TestRsa.h"
#include "zplat/random.h"

namespace {

std::string hexKey(const std::vector<uint8_t>& key) {
    return toHex(key.data(), key.size());
}

std::string ascii(const std::string& text) {
    return "'" + text + "'";
}

} // namespace

TEST(KeyText, Table) {
    const std::string digits56 = "00112233445566778899AABBCCDDEEFF0011223344556677889900AB";
    const std::string az26 = "abcdefghijklmnopqrstuvwxyz";
    const struct {
        std::string text;
        int result;
        std::string key; // hex of the key bytes when accepted
        std::string messages;
    } cases[] = {
        {"ABC", 1, "", "Error: Uneven key size\n"},
        {digits56 + "1", 1, "", "Error: Uneven key size\n"},
        {digits56 + "12", 1, "", "Error: Too large key\n"},
        {digits56, 0, digits56, "Symmetric key length: 28 bytes\nUsing public key: 2\n"},
        {"5e9d07B6C1A83F", 0, "5E9D07B6C1A83F",
         "Symmetric key length: 7 bytes\nUsing public key: 2\n"},
        {"00A0", 0, "00A0", "Symmetric key length: 2 bytes\nUsing public key: 2\n"},
        {"5G", 1, "", "Symmetric key in hex format contains bad character.\n"},
        {ascii(az26), 0, hexKey({az26.begin(), az26.end()}),
         "Symmetric key length: 26 bytes\nUsing public key: 2\n"},
        {ascii(az26 + "A"), 1, "", "Error: Too large key\n"},
        {ascii("0x"), 0, "3078", "Symmetric key length: 2 bytes\nUsing public key: 2\n"},
        {"'hazel", 1, "", "Error: No ending ' in key string\n"},
        {"'", 1, "", "Error: No ending ' in key string\n"},
        // Empty and all-zero keys would key RC4 with nothing or zeros only.
        {ascii(""), 1, "", "Error: Empty or all-zero symmetric key\n"},
        {"0000", 1, "", "Error: Empty or all-zero symmetric key\n"},
        {std::string(56, '0'), 1, "", "Error: Empty or all-zero symmetric key\n"},
    };
    MessageCapture capture;
    for (const auto& c : cases) {
        std::vector<uint8_t> key = {0xEE};
        EXPECT_EQ(ScDeriveKey(c.text, 2, key), c.result) << c.text;
        EXPECT_EQ(capture.take(), c.messages) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(hexKey(key), c.key) << c.text;
        }
    }
}

TEST(KeyText, PaddedKeyIsRightAlignedInWholeWords) {
    const struct {
        size_t keyLength;
        size_t padded;
    } cases[] = {{0, 0}, {1, 4}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {26, 28}, {28, 28}};
    for (const auto& c : cases)
        EXPECT_EQ(ScPaddedKeyLength(c.keyLength), c.padded) << c.keyLength;

    const std::vector<uint8_t> five = {'h', 'a', 'z', 'e', 'l'};
    EXPECT_EQ(hexKey(ScPadKey(five.data(), five.size())), "00000068617A656C");
    const std::vector<uint8_t> full(28, 0x5A);
    EXPECT_EQ(ScPadKey(full.data(), full.size()), full);
    EXPECT_TRUE(ScPadKey(nullptr, 0).empty());
}

class GeneratedKey : public ::testing::Test {
  protected:
    void TearDown() override { zplat::setRandomSource({}); }
};

TEST_F(GeneratedKey, TwentyEightBytesAreReportedInHex) {
    zplat::setRandomSource([](void* buffer, size_t length) {
        auto* p = static_cast<uint8_t*>(buffer);
        for (size_t k = 0; k < length; ++k)
            p[k] = uint8_t(0xE5 + k);
        return true;
    });
    MessageCapture capture;
    std::vector<uint8_t> key;
    ASSERT_EQ(ScDeriveKey("", 4, key), 0);
    EXPECT_EQ(hexKey(key), "E5E6E7E8E9EAEBECEDEEEFF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF00");
    // No length line for a generated key; the key itself is shown once.
    EXPECT_EQ(capture.take(), "Using public key: 4\nUsing symmetric key: "
                              "0xE5E6E7E8E9EAEBECEDEEEFF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF00\n");
}

TEST_F(GeneratedKey, FailureOfTheRandomSourceIsReported) {
    zplat::setRandomSource([](void*, size_t) { return false; });
    MessageCapture capture;
    std::vector<uint8_t> key;
    EXPECT_EQ(ScDeriveKey("", 2, key), 1);
    EXPECT_EQ(capture.take(), "Error during CryptGenRandom.\n");
    EXPECT_TRUE(key.empty());
}
