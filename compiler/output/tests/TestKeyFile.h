// Public keys for enciphering tests: the crypto layer's test key pairs (not the
// devices' keys), installed as a key file that ZELMAR_QSC_KEYS points at.
#pragma once
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "BigNum.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"

struct TestKeyPair {
    std::string modulusHex;
    BigNum n, d;
};

inline std::vector<uint8_t> hexBytes(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// The pair of public key 1 to 6, from the crypto layer's test data.
inline TestKeyPair testKeyPairOf(int number) {
    std::string text;
    zplat::readFile(ZK_RSA_TEST_PAIRS, text);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        int n = 0;
        TestKeyPair pair;
        std::string dHex;
        if (line.empty() || line[0] == '#' || !(words >> n >> pair.modulusHex >> dHex))
            continue;
        if (n != number)
            continue;
        std::vector<uint8_t> nb = hexBytes(pair.modulusHex), db = hexBytes(dHex);
        pair.n = BigNum::fromBytes(nb.data(), nb.size());
        pair.d = BigNum::fromBytes(db.data(), db.size());
        return pair;
    }
    return {};
}

// Writes a key file with the given keys into dir and points the compiler at it.
inline void installTestKeys(const std::string& dir, std::vector<int> numbers = {1, 2, 3, 4, 5, 6}) {
    std::string file = "exponent 11\n";
    for (int k : numbers)
        file += "key " + std::to_string(k) + " " + testKeyPairOf(k).modulusHex + "\n";
    std::string path = zplat::joinPath(dir, "keys.txt");
    zplat::writeFile(path, file);
    zplat::setEnv("ZELMAR_QSC_KEYS", path);
}

inline void removeTestKeys() {
    zplat::unsetEnv("ZELMAR_QSC_KEYS");
}

// The padded key that a key block carries, unwrapped with the private half:
// the number in its fewest bytes, or left-filled with zeros to length bytes
// (a key may begin with zero bytes, which the number does not show).
inline std::vector<uint8_t> unwrapKeyBlock(const std::string& block, int number,
                                           size_t length = 0) {
    TestKeyPair pair = testKeyPairOf(number);
    auto* wrapped = reinterpret_cast<const uint8_t*>(block.data() + 16);
    BigNum c = BigNum::fromBytes(wrapped, block.size() - 16), m;
    if (!BigNum::modExp(c, pair.d, pair.n, m))
        return {};
    std::vector<uint8_t> bytes = m.toBytes();
    if (bytes.size() < length)
        bytes.insert(bytes.begin(), length - bytes.size(), 0);
    return bytes;
}
