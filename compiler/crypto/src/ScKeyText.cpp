// The symmetric key of an enciphered container: from the -skey text, or drawn
// from the system's key container when no key was given.
#include <algorithm>

#include "ScKeys.h"
#include "ScMessages.h"
#include "zplat/random.h"

int ScHexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

int parseKeyText(std::string_view text, std::vector<uint8_t>& key) {
    key.clear();
    if (text.front() == '\'') {
        if (text.size() < 2 || text.back() != '\'') {
            callback_printf("Error: No ending ' in key string\n");
            return 1;
        }
        // The limit counts the quotes: an ASCII key has at most 26 characters.
        if (text.size() > kMaxSymmetricKey) {
            callback_printf("Error: Too large key\n");
            return 1;
        }
        key.assign(text.begin() + 1, text.end() - 1);
    } else {
        if (text.size() % 2) {
            callback_printf("Error: Uneven key size\n");
            return 1;
        }
        if (text.size() > kMaxSymmetricKey * 2) {
            callback_printf("Error: Too large key\n");
            return 1;
        }
        for (size_t k = 0; k < text.size(); k += 2) {
            const int hi = ScHexDigit(text[k]);
            const int lo = ScHexDigit(text[k + 1]);
            if (hi < 0 || lo < 0) {
                // The command line refuses such text before it gets here.
                callback_printf("Symmetric key in hex format contains bad character.\n");
                return 1;
            }
            key.push_back(uint8_t(hi << 4 | lo));
        }
    }
    // A key without a nonzero byte would key RC4 with nothing or with zeros
    // only and wrap to an empty number: the container could not be read back.
    if (std::all_of(key.begin(), key.end(), [](uint8_t b) { return b == 0; })) {
        callback_printf("Error: Empty or all-zero symmetric key\n");
        return 1;
    }
    callback_printf("Symmetric key length: %d bytes\n", int(key.size()));
    return 0;
}

int generateKey(std::vector<uint8_t>& key) {
    key.assign(kMaxSymmetricKey, 0);
    switch (zplat::keyContainerRandom(kKeyContainerName, key.data(), key.size())) {
    case zplat::RandomFailure::None:
        return 0;
    case zplat::RandomFailure::Acquire:
        callback_printf("A cryptographic service handle could not be acquired.\n");
        break;
    case zplat::RandomFailure::CreateContainer:
        callback_printf("Could not create a new key container.\n");
        break;
    case zplat::RandomFailure::Generate:
        callback_printf("Error during CryptGenRandom.\n");
        break;
    case zplat::RandomFailure::Release:
        callback_printf("CryptReleaseContext failed!\n");
        break;
    }
    key.clear();
    return 1;
}

} // namespace

int ScDeriveKey(std::string_view keyText, int keyNumber, std::vector<uint8_t>& key) {
    const bool generated = keyText.empty();
    if (generated ? generateKey(key) : parseKeyText(keyText, key))
        return 1;

    callback_printf("Using public key: %d\n", keyNumber);
    if (generated) {
        // The only place where the user learns the key that reads the sources back.
        static const char kDigits[] = "0123456789ABCDEF";
        std::string line = "Using symmetric key: 0x";
        for (uint8_t b : key) {
            line += kDigits[b >> 4];
            line += kDigits[b & 15];
        }
        line += '\n';
        callback_printf("%s", line.c_str());
    }
    return 0;
}

std::vector<uint8_t> ScPadKey(const uint8_t* key, size_t length) {
    std::vector<uint8_t> padded(ScPaddedKeyLength(length), 0);
    // The rounding wraps for a length near the top of size_t: nothing is copied then.
    if (length && length <= padded.size())
        std::copy(key, key + length, padded.end() - ptrdiff_t(length));
    return padded;
}
