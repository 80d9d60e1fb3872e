// RSA key pairs for tests: the keys that the devices hold are not part of the
// kit, so the tests make their own, deterministically from a seed.
#pragma once
#include <cstdint>
#include <string>

#include "BigNum.h"

struct TestRsaKey {
    int bits = 0;
    BigNum n;
    BigNum d;
    uint8_t e = 0;
};

// A key pair whose modulus has exactly `bits` bits (p and q of bits / 2 each).
TestRsaKey makeTestRsaKey(int bits, uint8_t exponent, uint64_t seed);

// The test key pairs of public keys 1 to 6: made by makeTestRsaKey with the
// sizes of the key table, kTestExponent and seed kTestSeedBase + key number.
// Prime search is slow in sanitizer builds, so the tests read the pairs from
// data/rsa_test_pairs.txt, which zccrypto_make_test_keys writes.
constexpr uint8_t kTestExponent = 17;
constexpr uint64_t kTestSeedBase = 1000;
constexpr int kTestKeyBits[7] = {0, 2048, 1024, 1024, 512, 256, 256};
const TestRsaKey& testKeyPair(int keyNumber);

// "<number> <hex n> <hex d>" lines, as in the data file.
std::string formatTestKeyPair(int keyNumber, const TestRsaKey& key);

std::string toHex(const uint8_t* bytes, size_t length);
