// The compiler's ciphers and digests: RC4 with a dropped keystream prefix (the
// container's code and source blocks), the CRC-32 of the data blocks and MD5,
// which also gives names their 32-bit identifiers. Free of compiler state, so
// the container inspector can use the same code to decipher.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// Keystream bytes that the container cipher discards after the key schedule.
constexpr size_t kRc4ContainerDrop = 768;

struct Rc4State {
    uint8_t s[256];
    uint8_t i;
    uint8_t j;
};

// Key schedule over key[0..keyLength), then dropCount keystream bytes
// discarded. An empty key cannot key the cipher: the result is then false and
// the state is left as the identity permutation.
[[nodiscard]] bool rc4InitDrop(Rc4State& state, const uint8_t* key, size_t keyLength,
                               size_t dropCount);
// XORs buffer with the next keystream bytes in place; the same call
// deciphers. The state carries over, so several calls equal one over the
// concatenated data.
void rc4Crypt(Rc4State& state, uint8_t* buffer, size_t length);

// CRC-32 (reflected polynomial 0xEDB88320): crc32Final(crc32Update(crc32Init(), ...)).
uint32_t crc32Init();
uint32_t crc32Update(uint32_t state, const void* bytes, size_t length);
uint32_t crc32Final(uint32_t state);

using Md5Digest = std::array<uint8_t, 16>;
Md5Digest md5(const void* bytes, size_t length);

// The first four bytes of the MD5 digest of the text (without its NUL), read
// as a little-endian word; 0 for a null text.
uint32_t nameIdentifier(const char* text);
