// The installed public keys. The moduli and the exponent are the public halves
// of the devices' key pairs; they are data the user installs, read from a small
// text file on every run that wraps a key (see README.md for its format).
#include <string>

#include "ScKeys.h"
#include "ScMessages.h"
#include "zplat/dynlib.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace {

constexpr size_t kModulusLength[kMaxPublicKeyNumber + 1] = {0, 256, 128, 128, 64, 32, 32};

bool parseHex(std::string_view text, std::vector<uint8_t>& bytes) {
    if (text.empty() || text.size() % 2)
        return false;
    bytes.clear();
    for (size_t k = 0; k < text.size(); k += 2) {
        const int hi = ScHexDigit(text[k]);
        const int lo = ScHexDigit(text[k + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes.push_back(uint8_t(hi << 4 | lo));
    }
    return true;
}

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t k = 0;
    while (k < line.size()) {
        while (k < line.size() && (line[k] == ' ' || line[k] == '\t'))
            ++k;
        const size_t start = k;
        while (k < line.size() && line[k] != ' ' && line[k] != '\t')
            ++k;
        if (k > start)
            words.push_back(line.substr(start, k - start));
    }
    return words;
}

struct KeyFile {
    bool hasExponent = false;
    uint8_t exponent = 0;
    std::vector<uint8_t> moduli[kMaxPublicKeyNumber + 1];
    bool present[kMaxPublicKeyNumber + 1] = {};
};

// One line: blank, "# comment", "exponent <hex>" or "key <n> <hex>"; a comment
// may also follow the words. False for anything else.
bool parseLine(std::string_view line, KeyFile& file) {
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos)
        line = line.substr(0, hash);
    const auto words = splitWords(line);
    if (words.empty())
        return true;

    std::vector<uint8_t> bytes;
    if (words[0] == "exponent" && words.size() == 2) {
        // One byte: an odd exponent of at least 3 (1 would leave the key in the clear).
        if (file.hasExponent || words[1].size() > 2)
            return false;
        int value = 0;
        for (char c : words[1]) {
            const int digit = ScHexDigit(c);
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
        if (value < 3 || !(value & 1))
            return false;
        file.hasExponent = true;
        file.exponent = uint8_t(value);
        return true;
    }
    if (words[0] == "key" && words.size() == 3) {
        if (words[1].size() != 1 || words[1][0] < '1' || words[1][0] > '0' + kMaxPublicKeyNumber) {
            return false;
        }
        const int number = words[1][0] - '0';
        if (file.present[number] || !parseHex(words[2], bytes))
            return false;
        file.present[number] = true;
        file.moduli[number] = std::move(bytes);
        return true;
    }
    return false;
}

} // namespace

size_t ScModulusLength(int keyNumber) {
    return keyNumber >= 1 && keyNumber <= kMaxPublicKeyNumber ? kModulusLength[keyNumber] : 0;
}

std::string ScPublicKeyFilePath() {
    if (auto path = zplat::getEnv(kPublicKeyFileVariable); path && !path->empty())
        return *path;
    const std::string dir =
        zplat::moduleDirectory(reinterpret_cast<const void*>(&ScPublicKeyFilePath));
    return zplat::joinPath(dir, kPublicKeyFileName);
}

int ScLoadPublicKey(int keyNumber, ScPublicKey& key) {
    return ScLoadPublicKeyFile(ScPublicKeyFilePath(), keyNumber, key);
}

int ScLoadPublicKeyFile(const std::string& path, int keyNumber, ScPublicKey& key) {
    const size_t length = ScModulusLength(keyNumber);
    if (!length) {
        callback_printf("Too large pkey number!\n");
        return 1;
    }
    std::string text;
    if (!zplat::readFile(path, text, true)) {
        callback_printf("Error: Public key %d is not installed (no key file %s)\n", keyNumber,
                        path.c_str());
        return 1;
    }

    KeyFile file;
    int lineNumber = 0;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++lineNumber;
        if (!parseLine(std::string_view(text).substr(start, end - start), file)) {
            callback_printf("Error: Bad line %d in public key file %s\n", lineNumber, path.c_str());
            return 1;
        }
        start = end + 1;
    }
    if (!file.hasExponent) {
        callback_printf("Error: No exponent in public key file %s\n", path.c_str());
        return 1;
    }
    if (!file.present[keyNumber]) {
        callback_printf("Error: Public key %d is not installed (not in %s)\n", keyNumber,
                        path.c_str());
        return 1;
    }
    if (file.moduli[keyNumber].size() != length) {
        callback_printf("Error: Public key %d is not installed (%s gives %d bytes, %d needed)\n",
                        keyNumber, path.c_str(), int(file.moduli[keyNumber].size()), int(length));
        return 1;
    }
    key.number = keyNumber;
    key.exponent = file.exponent;
    key.modulus = std::move(file.moduli[keyNumber]);
    return 0;
}
