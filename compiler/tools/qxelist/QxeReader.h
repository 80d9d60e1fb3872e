// A reader of compiled-script containers for tests and bench work: the block
// chain, the words of a block, and the payload of a code or source block with
// its checksum verdict, deciphered when a key is given.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxe {

struct Block {
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t type = 0;
    std::string bytes; // the whole block, head included
};

struct Container {
    uint64_t fileSize = 0;
    std::vector<Block> blocks; // in file order, the end block included
    bool complete = false;     // the chain reached an end block
    std::string error;         // why the walk stopped early
};

// Walks the block chain of a file. False when the file cannot be read, the
// first block is no version block with the magic number, or the chain breaks
// (a block shorter than its head or running past the end, no end block).
bool readContainer(const std::string& path, Container& out);
bool parseContainer(std::string_view data, Container& out);

// The little-endian word at a byte offset of a block (0 beyond its end).
uint32_t word(const Block& block, size_t offset);
// The first block of a type, or null.
const Block* findBlock(const Container& container, uint32_t type);

struct Payload {
    std::string bytes;     // size - 16 bytes: image and padding
    uint32_t checksum = 0; // the stored CRC-32 (deciphered)
    uint32_t computed = 0; // the CRC-32 of bytes
    bool checksumOk = false;
};

// The payload of a code or source block. key is the padded key the writer
// keys the cipher with; empty for a block in the clear.
Payload payload(const Block& block, const std::vector<uint8_t>& key = {});

// The cipher key for a key as given to the compiler: "0x" and hexadecimal
// digits, or ASCII text; right-aligned in a whole number of words as the
// container writer pads it.
std::vector<uint8_t> paddedKey(std::string_view keyText);

// Plain bitwise CRC-32 and RC4 with a dropped keystream prefix.
uint32_t crc32(std::string_view data);
void rc4(const std::vector<uint8_t>& key, size_t drop, uint8_t* data, size_t length,
         size_t skip = 0);

} // namespace qxe
