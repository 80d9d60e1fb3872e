// Containers built block by block for the reader's tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ScCrypto.h"
#include "ScKeys.h"

class QxeBuilder {
  public:
    QxeBuilder& words(std::initializer_list<uint32_t> ws) {
        for (uint32_t w : ws)
            for (int b = 0; b < 4; ++b)
                bytes += static_cast<char>((w >> (8 * b)) & 0xFF);
        return *this;
    }
    QxeBuilder& version(uint32_t magic = 0xEBA7ACA4u) {
        return words({36, 1, magic, 1, 0, 0, 3, 13, 305});
    }
    QxeBuilder& key(uint32_t encryption = 0) {
        return words({16, 6, encryption ? 2u : 0u, encryption});
    }
    QxeBuilder& date(uint32_t y, uint32_t mo, uint32_t d, uint32_t h, uint32_t mi, uint32_t s) {
        return words({32, 3, y, mo, d, h, mi, s});
    }
    // A block with the 16-byte head and the payload padded to 4 bytes.
    QxeBuilder& data(uint32_t type, const std::string& payload) {
        uint32_t size = static_cast<uint32_t>((payload.size() + 19) & ~size_t(3));
        words({size, type, 0, 0});
        bytes += payload;
        bytes.append(size - 16 - payload.size(), '\0');
        return *this;
    }
    // A source block enciphered as the compiler does: RC4 keyed with the
    // padded key, 768 keystream bytes dropped, the image in clear words only
    // from offset 16 on.
    QxeBuilder& encipheredSource(const std::string& source, const std::string& keyBytes) {
        std::vector<uint8_t> padded =
            ScPadKey(reinterpret_cast<const uint8_t*>(keyBytes.data()), keyBytes.size());
        Rc4State st;
        (void)rc4InitDrop(st, padded.data(), padded.size(), kRc4ContainerDrop);
        std::string image = source;
        image.append((4 - image.size() % 4) % 4, '\0'); // the padding is enciphered too
        rc4Crypt(st, reinterpret_cast<uint8_t*>(image.data()), image.size());
        return data(4, image);
    }
    QxeBuilder& end() { return words({16, 255, 0, 0}); }

    std::string bytes;
};
