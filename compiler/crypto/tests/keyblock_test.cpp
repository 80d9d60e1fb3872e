#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BigNum.h"
#include "MessageCapture.h"
#include "ScKeys.h"
#include "TestRsa.h"
#include "zplat/dynlib.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace {

uint32_t word(const std::string& block, size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = v << 8 | uint8_t(block[at + k]);
    return v;
}

std::string modulusHex(int number) {
    const auto n = testKeyPair(number).n.toBytes();
    return toHex(n.data(), n.size());
}

// A key file in a fresh folder, found through the environment variable.
class KeyFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = zplat::makeTempDirectory("zccrypto_keys_");
        path_ = zplat::joinPath(dir_, kPublicKeyFileName);
        zplat::setEnv(kPublicKeyFileVariable, path_);
    }
    void TearDown() override {
        zplat::unsetEnv(kPublicKeyFileVariable);
        zplat::removeTree(dir_);
    }
    void install(const std::string& text) { ASSERT_TRUE(zplat::writeFile(path_, text)); }
    void installTestKeys() {
        std::string text = "# test keys\nexponent 11\n";
        for (int k = 1; k <= 6; ++k) {
            text += "key " + std::to_string(k) + " " + modulusHex(k) + "  # " +
                    std::to_string(testKeyPair(k).bits) + " bits\n";
        }
        install(text);
    }
    std::string dir_;
    std::string path_;
    MessageCapture capture_;
};

} // namespace

TEST(KeyBlock, WithoutEncipheringIsTheBareHead) {
    std::string block;
    const uint8_t padded[4] = {0, 0, 0, 1};
    MessageCapture capture;
    ASSERT_EQ(ScBuildKeyBlock(false, 2, padded, 4, block), 0);
    EXPECT_EQ(block, std::string("\x10\0\0\0\x06\0\0\0\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(capture.take(), "");
}

// The test pairs match what the generator (Miller-Rabin prime search) makes
// from their seeds; the large ones are only checked in size, for speed.
TEST(KeyBlock, TestKeyPairsComeFromTheGenerator) {
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(testKeyPair(k).n.bitLength(), size_t(kTestKeyBits[k])) << k;
        EXPECT_EQ(testKeyPair(k).n.toBytes().size(), ScModulusLength(k)) << k;
    }
    for (int k : {4, 5, 6}) {
        const TestRsaKey made = makeTestRsaKey(kTestKeyBits[k], kTestExponent, kTestSeedBase + k);
        EXPECT_EQ(formatTestKeyPair(k, made), formatTestKeyPair(k, testKeyPair(k))) << k;
    }
}

// Wrap with the public half, unwrap with the private half: m = c^d mod n.
TEST_F(KeyFile, WrappedKeyUnwrapsToThePaddedKey) {
    installTestKeys();
    const std::vector<std::vector<uint8_t>> keys = {
        std::vector<uint8_t>(28, 0xFF), // largest key: 224 bits, below every modulus
        {'h', 'a', 'z', 'e', 'l'},
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x01},
    };
    for (int number = 1; number <= 6; ++number) {
        const TestRsaKey& pair = testKeyPair(number);
        for (const auto& key : keys) {
            const std::vector<uint8_t> padded = ScPadKey(key.data(), key.size());
            std::string block;
            ASSERT_EQ(ScBuildKeyBlock(true, number, padded.data(), padded.size(), block), 0)
                << capture_.take();
            ASSERT_GE(block.size(), 16u);
            EXPECT_EQ(word(block, 0), block.size());
            EXPECT_EQ(block.size() % 4, 0u);
            EXPECT_EQ(word(block, 4), 6u);
            EXPECT_EQ(word(block, 8), uint32_t(number));
            EXPECT_EQ(word(block, 12), 1u);

            // The wrapped key is right-aligned: only the rounding up to whole
            // words may put zero bytes in front of it.
            const auto* wrapped = reinterpret_cast<const uint8_t*>(block.data()) + 16;
            const size_t room = block.size() - 16;
            const BigNum c = BigNum::fromBytes(wrapped, room);
            EXPECT_EQ(room, (c.toBytes().size() + 3) / 4 * 4);
            EXPECT_LT(c, pair.n);

            BigNum m;
            ASSERT_TRUE(BigNum::modExp(c, pair.d, pair.n, m));
            EXPECT_EQ(m, BigNum::fromBytes(padded.data(), padded.size())) << number;
        }
    }
    EXPECT_EQ(capture_.take(), "");
}

TEST_F(KeyFile, ResultIsTheBlockWrittenToTheContainer) {
    installTestKeys();
    const uint8_t padded[8] = {0, 0, 0, 'h', 'a', 'z', 'e', 'l'};
    std::string expected;
    ASSERT_EQ(ScBuildKeyBlock(true, 5, padded, 8, expected), 0);

    const std::string file = zplat::joinPath(dir_, "k.bin");
    zplat::File out;
    ASSERT_TRUE(out.open(file, zplat::OpenMode::Write));
    ASSERT_EQ(ScWriteKeyBlock(out, true, 5, padded, 8), 0);
    ASSERT_TRUE(out.close());
    std::string written;
    ASSERT_TRUE(zplat::readFile(file, written));
    EXPECT_EQ(written, expected);

    zplat::File closed;
    EXPECT_EQ(ScWriteKeyBlock(closed, true, 5, padded, 8), -2);
    EXPECT_EQ(ScWriteKeyBlock(closed, true, 7, padded, 8), 1);
}

TEST_F(KeyFile, KeyNumberOutsideOneToSix) {
    installTestKeys();
    const uint8_t padded[4] = {0, 0, 0, 1};
    for (int number : {0, 7, -1}) {
        std::string block;
        EXPECT_EQ(ScBuildKeyBlock(true, number, padded, 4, block), 1) << number;
        EXPECT_EQ(capture_.take(), "Too large pkey number!\n") << number;
    }
}

TEST_F(KeyFile, MissingOrWrongKeysAreReported) {
    const uint8_t padded[4] = {0, 0, 0, 1};
    const std::string key2 = modulusHex(2);
    const struct {
        const char* name;
        std::string file; // "-" for no file at all
        std::string message;
    } cases[] = {
        {"no file", "-", "Error: Public key 2 is not installed (no key file " + path_ + ")\n"},
        {"no line", "exponent 11\nkey 3 " + modulusHex(3) + "\n",
         "Error: Public key 2 is not installed (not in " + path_ + ")\n"},
        {"short modulus", "exponent 11\nkey 2 " + key2.substr(2) + "\n",
         "Error: Public key 2 is not installed (" + path_ + " gives 127 bytes, 128 needed)\n"},
        {"no exponent", "key 2 " + key2 + "\n",
         "Error: No exponent in public key file " + path_ + "\n"},
        {"odd digits", "exponent 11\n\nkey 2 " + key2 + "0\n",
         "Error: Bad line 3 in public key file " + path_ + "\n"},
        {"even exponent", "exponent 10\nkey 2 " + key2 + "\n",
         "Error: Bad line 1 in public key file " + path_ + "\n"},
        {"exponent 1", "exponent 1\nkey 2 " + key2 + "\n",
         "Error: Bad line 1 in public key file " + path_ + "\n"},
        {"key 7", "exponent 11\nkey 7 " + key2 + "\n",
         "Error: Bad line 2 in public key file " + path_ + "\n"},
        {"twice", "exponent 11\nkey 2 " + key2 + "\nkey 2 " + key2 + "\n",
         "Error: Bad line 3 in public key file " + path_ + "\n"},
        {"unknown word", "exponent 11\nmodulus 2 " + key2 + "\n",
         "Error: Bad line 2 in public key file " + path_ + "\n"},
    };
    for (const auto& c : cases) {
        zplat::removeFile(path_);
        if (c.file != "-")
            install(c.file);
        std::string block;
        EXPECT_EQ(ScBuildKeyBlock(true, 2, padded, 4, block), 1) << c.name;
        EXPECT_EQ(capture_.take(), c.message) << c.name;
    }
}

TEST_F(KeyFile, FormatAllowsCommentsBlanksAndWindowsLineEnds) {
    install("# keys\r\n\r\n  exponent\t3   # e\r\nkey 6 " + modulusHex(6) + "\r\n");
    ScPublicKey key;
    ASSERT_EQ(ScLoadPublicKey(6, key), 0) << capture_.take();
    EXPECT_EQ(key.number, 6);
    EXPECT_EQ(key.exponent, 3);
    EXPECT_EQ(BigNum::fromBytes(key.modulus.data(), key.modulus.size()), testKeyPair(6).n);
}

// Plain RSA only recovers 0 < m < n: anything else must not pass as wrapped.
TEST_F(KeyFile, KeyThatCannotBeUnwrappedFails) {
    install("exponent 3\nkey 6 " + std::string(60, '0') + "0101\n");
    const uint8_t padded[4] = {0, 0, 1, 1};
    const uint8_t zero[4] = {0, 0, 0, 0};
    for (const uint8_t* key : {padded, zero}) {
        std::string block;
        EXPECT_EQ(ScBuildKeyBlock(true, 6, key, 4, block), 1);
        EXPECT_EQ(capture_.take(), "Encryption of skey failed\n");
    }
}

// The test program is the module that holds the library here, as qsc or
// zmasco is in use.
TEST(KeyFilePath, EnvironmentOverridesTheFileBesideTheModule) {
    static const int anchor = 0;
    const std::string beside = zplat::joinPath(zplat::moduleDirectory(&anchor), kPublicKeyFileName);
    zplat::unsetEnv(kPublicKeyFileVariable);
    EXPECT_EQ(ScPublicKeyFilePath(), beside);
    zplat::setEnv(kPublicKeyFileVariable, "/somewhere/keys.txt");
    EXPECT_EQ(ScPublicKeyFilePath(), "/somewhere/keys.txt");
    zplat::setEnv(kPublicKeyFileVariable, "");
    EXPECT_EQ(ScPublicKeyFilePath(), beside);
    zplat::unsetEnv(kPublicKeyFileVariable);
}
