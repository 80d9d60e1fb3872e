#include "QxeReader.h"

#include <algorithm>
#include <utility>

#include "zplat/files.h"

namespace qxe {

namespace {

uint32_t le32(std::string_view data, size_t at) {
    if (at + 4 > data.size())
        return 0;
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(data[at + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool parseContainer(std::string_view data, Container& out) {
    out = Container{};
    out.fileSize = data.size();
    if (le32(data, 4) != 1 || le32(data, 8) != 0xEBA7ACA4) {
        out.error = "no version block with the magic number";
        return false;
    }
    size_t at = 0;
    while (at < data.size()) {
        uint32_t size = le32(data, at);
        if (size < 8 || size % 4 != 0 || at + size > data.size()) {
            out.error = "broken block at offset " + std::to_string(at);
            return false;
        }
        Block b;
        b.offset = static_cast<uint32_t>(at);
        b.size = size;
        b.type = le32(data, at + 4);
        b.bytes = std::string(data.substr(at, size));
        out.blocks.push_back(std::move(b));
        at += size;
        if (out.blocks.back().type == 255) {
            out.complete = true;
            if (at != data.size())
                out.error = "bytes after the end block";
            return at == data.size();
        }
    }
    out.error = "no end block";
    return false;
}

bool readContainer(const std::string& path, Container& out) {
    std::string data;
    if (!zplat::readFile(path, data)) {
        out = Container{};
        out.error = "cannot read " + path;
        return false;
    }
    return parseContainer(data, out);
}

uint32_t word(const Block& block, size_t offset) {
    return le32(block.bytes, offset);
}

const Block* findBlock(const Container& container, uint32_t type) {
    for (const Block& b : container.blocks) {
        if (b.type == type)
            return &b;
    }
    return nullptr;
}

uint32_t crc32(std::string_view data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void rc4(const std::vector<uint8_t>& key, size_t drop, uint8_t* data, size_t length, size_t skip) {
    uint8_t s[256];
    for (int k = 0; k < 256; ++k)
        s[k] = static_cast<uint8_t>(k);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + s[i] + key[i % key.size()]);
        std::swap(s[i], s[j]);
    }
    uint8_t i = 0;
    j = 0;
    auto next = [&] {
        i = static_cast<uint8_t>(i + 1);
        j = static_cast<uint8_t>(j + s[i]);
        std::swap(s[i], s[j]);
        return s[static_cast<uint8_t>(s[i] + s[j])];
    };
    for (size_t k = 0; k < drop + skip; ++k)
        next();
    for (size_t k = 0; k < length; ++k)
        data[k] ^= next();
}

Payload payload(const Block& block, const std::vector<uint8_t>& key) {
    Payload p;
    if (block.bytes.size() < 16)
        return p;
    p.bytes = block.bytes.substr(16);
    std::string checksum = block.bytes.substr(12, 4);
    if (!key.empty()) {
        // Payload first, then the checksum word, from one keystream.
        rc4(key, 768, reinterpret_cast<uint8_t*>(p.bytes.data()), p.bytes.size());
        rc4(key, 768, reinterpret_cast<uint8_t*>(checksum.data()), 4, p.bytes.size());
    }
    p.checksum = le32(checksum, 0);
    p.computed = crc32(p.bytes);
    p.checksumOk = p.checksum == p.computed;
    return p;
}

std::vector<uint8_t> paddedKey(std::string_view keyText) {
    std::vector<uint8_t> key;
    if (keyText.substr(0, 2) == "0x") {
        std::string_view hex = keyText.substr(2);
        for (size_t k = 0; k + 1 < hex.size(); k += 2) {
            key.push_back(static_cast<uint8_t>(hexValue(hex[k]) << 4 | hexValue(hex[k + 1])));
        }
    } else {
        key.assign(keyText.begin(), keyText.end());
    }
    std::vector<uint8_t> padded((key.size() + 3) & ~size_t{3}, 0);
    std::copy(key.begin(), key.end(), padded.end() - static_cast<ptrdiff_t>(key.size()));
    return padded;
}

} // namespace qxe
