#include "TestRsa.h"

#include <array>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// splitmix64: a small deterministic generator for candidates and witnesses.
struct Random {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    BigNum bits(int count) {
        std::vector<uint8_t> bytes((count + 7) / 8);
        for (auto& b : bytes)
            b = uint8_t(next());
        return BigNum::fromBytes(bytes.data(), bytes.size()) >> (bytes.size() * 8 - count);
    }
};

const std::vector<uint32_t>& smallPrimes() {
    static const std::vector<uint32_t> primes = [] {
        std::vector<uint32_t> out;
        for (uint32_t c = 3; c < 2000; c += 2) {
            bool prime = true;
            for (uint32_t p : out) {
                if (p * p > c)
                    break;
                if (c % p == 0)
                    prime = false;
            }
            if (prime)
                out.push_back(c);
        }
        return out;
    }();
    return primes;
}

bool millerRabin(const BigNum& n, Random& random, int rounds) {
    const BigNum one(1);
    const BigNum nMinus1 = n - one;
    size_t s = 0;
    while (!nMinus1.testBit(s))
        ++s;
    const BigNum d = nMinus1 >> s;
    for (int round = 0; round < rounds; ++round) {
        // Witness in [2, n - 2].
        const BigNum a = random.bits(int(n.bitLength()) - 1) % (n - BigNum(3)) + BigNum(2);
        BigNum x;
        BigNum::modExp(a, d, n, x);
        if (x == one || x == nMinus1)
            continue;
        bool composite = true;
        for (size_t k = 1; k < s && composite; ++k) {
            x = (x * x) % n;
            if (x == nMinus1)
                composite = false;
        }
        if (composite)
            return false;
    }
    return true;
}

BigNum makePrime(int bits, uint8_t exponent, Random& random) {
    const BigNum e(exponent);
    const BigNum top = BigNum(3) << (bits - 2); // two top bits: p * q has 2 * bits bits
    for (;;) {
        BigNum c = random.bits(bits - 2) + top;
        if (!c.isOdd())
            c = c + BigNum(1);
        bool divisible = false;
        for (uint32_t p : smallPrimes()) {
            if ((c % BigNum(p)).isZero()) {
                divisible = true;
                break;
            }
        }
        // p - 1 must be prime to e so that e has an inverse.
        if (divisible || ((c - BigNum(1)) % e).isZero())
            continue;
        if (millerRabin(c, random, 8))
            return c;
    }
}

} // namespace

TestRsaKey makeTestRsaKey(int bits, uint8_t exponent, uint64_t seed) {
    Random random{seed};
    TestRsaKey key;
    key.bits = bits;
    key.e = exponent;
    BigNum p, q;
    do {
        p = makePrime(bits / 2, exponent, random);
        q = makePrime(bits / 2, exponent, random);
    } while (p == q);
    key.n = p * q;
    const BigNum phi = (p - BigNum(1)) * (q - BigNum(1));
    // d = (k * phi + 1) / e for the k in 1..e-1 that makes it whole.
    for (uint32_t k = 1; k < exponent; ++k) {
        const BigNum t = BigNum(k) * phi + BigNum(1);
        if ((t % BigNum(exponent)).isZero()) {
            key.d = t / BigNum(exponent);
            break;
        }
    }
    return key;
}

namespace {

BigNum fromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k + 1 < hex.size(); k += 2) {
        bytes.push_back(uint8_t(std::stoi(hex.substr(k, 2), nullptr, 16)));
    }
    return BigNum::fromBytes(bytes.data(), bytes.size());
}

} // namespace

const TestRsaKey& testKeyPair(int keyNumber) {
    static const std::array<TestRsaKey, 7> keys = [] {
        std::array<TestRsaKey, 7> out;
        std::ifstream in("data/rsa_test_pairs.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            int number = 0;
            std::string n, d;
            if (line.empty() || line[0] == '#' || !(words >> number >> n >> d))
                continue;
            if (number < 1 || number > 6)
                continue;
            out[number] = {kTestKeyBits[number], fromHex(n), fromHex(d), kTestExponent};
        }
        return out;
    }();
    return keys.at(keyNumber);
}

std::string formatTestKeyPair(int keyNumber, const TestRsaKey& key) {
    const auto n = key.n.toBytes();
    const auto d = key.d.toBytes();
    return std::to_string(keyNumber) + " " + toHex(n.data(), n.size()) + " " +
           toHex(d.data(), d.size());
}

std::string toHex(const uint8_t* bytes, size_t length) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t k = 0; k < length; ++k) {
        out += kDigits[bytes[k] >> 4];
        out += kDigits[bytes[k] & 15];
    }
    return out;
}
