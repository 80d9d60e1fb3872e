// Writes the test key pairs (data/rsa_test_pairs.txt) to standard output:
//   zccrypto_make_test_keys > compiler/crypto/tests/data/rsa_test_pairs.txt
#include <cstdio>

#include "TestRsa.h"

int main() {
    std::printf("# Test RSA key pairs for public keys 1 to 6: <number> <hex n> <hex d>, e = %d.\n"
                "# Made by zccrypto_make_test_keys (seed %d + number); not the devices' keys.\n",
                int(kTestExponent), int(kTestSeedBase));
    for (int k = 1; k <= 6; ++k) {
        const TestRsaKey key = makeTestRsaKey(kTestKeyBits[k], kTestExponent, kTestSeedBase + k);
        std::printf("%s\n", formatTestKeyPair(k, key).c_str());
    }
    return 0;
}
