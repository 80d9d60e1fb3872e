// The compiled-script container (.qxe): a chain of little-endian blocks
// {size with the 8-byte head, padded to 4; type}, written in the order version,
// key, date, comment, code, source (optional), end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum ScBlockType : uint32_t {
    kBlockVersion = 1,
    kBlockComment = 2,
    kBlockDate = 3,
    kBlockSource = 4,
    kBlockCode = 5,
    kBlockKey = 6,
    kBlockEnd = 255,
};

constexpr uint32_t kContainerMagic = 0xEBA7ACA4;
constexpr size_t kVersionBlockSize = 36;
constexpr size_t kDateBlockSize = 32;
constexpr size_t kEndBlockSize = 16;
constexpr size_t kDataBlockHeadSize = 16; // comment, code and source blocks
constexpr uint32_t kChecksumCrc32 = 1;

// The bytes of a code or source block: size (payload + 19 rounded down to a
// multiple of 4), type, checksum type 1, the CRC-32 of payload and zero
// padding, payload, padding. With a key (the padded symmetric key) everything
// after the first 12 bytes is enciphered: payload and padding, then the
// checksum word, each block with a freshly keyed cipher.
std::string ScDataBlock(uint32_t type, std::string_view payload, const uint8_t* key = nullptr,
                        size_t keyLength = 0);

// Writes the container from the temporary code image, which it always deletes.
// The container is written under a temporary name and renamed into place only
// when complete, so a failure never replaces or leaves a container.
// Results: 0; 1 for a key failure or a file that cannot be opened; -1 when
// memory ran out; -2 when a block could not be written completely or the
// image could not be read completely.
int ScWriteContainer(const std::string& imagePath, const std::string& containerPath, bool encipher,
                     const std::string& comment, std::string_view sourceImage, int publicKey,
                     const std::string& keyText, int verbosity);

// The name the container is written under before it is renamed into place.
std::string ScContainerWorkName(const std::string& containerPath);
