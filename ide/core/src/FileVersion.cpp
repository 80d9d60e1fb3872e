#include "zide/FileVersion.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <vector>

#include "zide/Global.h"
#include "zplat/files.h"

namespace zide {

namespace {

constexpr uint32_t kRtVersion = 16;

struct Image {
    std::string_view bytes;

    bool has(uint64_t offset, uint64_t length) const {
        return offset <= bytes.size() && length <= bytes.size() - offset;
    }
    uint16_t u16(uint64_t o) const {
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[o]) |
                                     (static_cast<uint8_t>(bytes[o + 1]) << 8));
    }
    uint32_t u32(uint64_t o) const { return u16(o) | (static_cast<uint32_t>(u16(o + 2)) << 16); }
};

struct Section {
    uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

// File offset of a relative virtual address through the section table.
std::optional<uint64_t> rvaToOffset(const std::vector<Section>& sections, uint32_t rva) {
    for (const Section& s : sections) {
        uint32_t span = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
        if (rva >= s.virtualAddress && rva - s.virtualAddress < span) {
            uint32_t delta = rva - s.virtualAddress;
            if (delta >= s.rawSize)
                return std::nullopt;
            return static_cast<uint64_t>(s.rawOffset) + delta;
        }
    }
    return std::nullopt;
}

// The first entry of a resource directory (with id when id != 0); the
// entry's OffsetToData word, or nothing.
std::optional<uint32_t> directoryEntry(const Image& img, uint64_t dir, uint32_t id) {
    if (!img.has(dir, 16))
        return std::nullopt;
    uint32_t named = img.u16(dir + 12), ids = img.u16(dir + 14);
    uint64_t count = static_cast<uint64_t>(named) + ids;
    if (!img.has(dir + 16, count * 8))
        return std::nullopt;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t e = dir + 16 + i * 8;
        uint32_t name = img.u32(e);
        if (id == 0 || (!(name & 0x80000000u) && name == id))
            return img.u32(e + 4);
    }
    return std::nullopt;
}

// The data of the first version resource: type, name and language
// directories down to the data entry.
std::optional<std::string_view> versionBlock(const Image& img) {
    if (!img.has(0, 64) || img.bytes.substr(0, 2) != "MZ")
        return std::nullopt;
    uint64_t pe = img.u32(0x3C);
    if (!img.has(pe, 24) || img.bytes.substr(pe, 4) != std::string_view("PE\0\0", 4))
        return std::nullopt;
    uint32_t sectionCount = img.u16(pe + 6);
    uint32_t optionalSize = img.u16(pe + 20);
    uint64_t opt = pe + 24;
    if (optionalSize < 2 || !img.has(opt, optionalSize))
        return std::nullopt;
    uint16_t magic = img.u16(opt);
    uint64_t dirCountAt = magic == 0x20b ? 108 : magic == 0x10b ? 92 : 0;
    if (!dirCountAt || optionalSize < dirCountAt + 4 + 3 * 8)
        return std::nullopt;
    if (img.u32(opt + dirCountAt) < 3)
        return std::nullopt;
    uint32_t resourceRva = img.u32(opt + dirCountAt + 4 + 2 * 8);
    if (resourceRva == 0)
        return std::nullopt;

    std::vector<Section> sections;
    uint64_t table = opt + optionalSize;
    if (!img.has(table, static_cast<uint64_t>(sectionCount) * 40))
        return std::nullopt;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        uint64_t s = table + i * 40ull;
        sections.push_back({img.u32(s + 12), img.u32(s + 8), img.u32(s + 16), img.u32(s + 20)});
    }
    std::optional<uint64_t> root = rvaToOffset(sections, resourceRva);
    if (!root)
        return std::nullopt;

    uint64_t at = *root;
    const uint32_t wanted[3] = {kRtVersion, 0, 0};
    for (int level = 0; level < 3; ++level) {
        std::optional<uint32_t> next = directoryEntry(img, at, wanted[level]);
        if (!next)
            return std::nullopt;
        bool subdirectory = (*next & 0x80000000u) != 0;
        if (subdirectory != (level < 2))
            return std::nullopt;
        at = *root + (*next & 0x7FFFFFFFu);
    }
    if (!img.has(at, 16))
        return std::nullopt;
    uint32_t dataRva = img.u32(at), dataSize = img.u32(at + 4);
    std::optional<uint64_t> data = rvaToOffset(sections, dataRva);
    if (!data || !img.has(*data, dataSize))
        return std::nullopt;
    return img.bytes.substr(*data, dataSize);
}

// One node of the version data: {wLength, wValueLength, wType, key, value,
// children}, each part aligned to 4 bytes from the start of the block.
struct Node {
    std::u16string key;
    size_t valueOffset = 0, valueBytes = 0;
    size_t childrenOffset = 0, end = 0;
};

size_t align4(size_t v) {
    return (v + 3) & ~size_t(3);
}

std::optional<Node> readNode(const Image& block, size_t offset, size_t limit) {
    if (offset + 6 > limit)
        return std::nullopt;
    size_t length = block.u16(offset);
    size_t valueLength = block.u16(offset + 2);
    uint16_t type = block.u16(offset + 4);
    if (length < 6 || offset + length > limit)
        return std::nullopt;
    Node n;
    n.end = offset + length;
    size_t p = offset + 6;
    while (true) {
        if (p + 2 > n.end)
            return std::nullopt;
        char16_t c = static_cast<char16_t>(block.u16(p));
        p += 2;
        if (c == 0)
            break;
        n.key += c;
    }
    p = align4(p);
    n.valueOffset = p;
    // Text values count their length in characters, binary ones in bytes.
    n.valueBytes = type == 1 ? valueLength * 2 : valueLength;
    if (n.valueOffset + n.valueBytes > n.end)
        n.valueBytes = n.end > n.valueOffset ? n.end - n.valueOffset : 0;
    n.childrenOffset = align4(n.valueOffset + n.valueBytes);
    return n;
}

bool sameKey(const std::u16string& key, std::string_view name) {
    if (key.size() != name.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char16_t a = key[i];
        char b = name[i];
        if (a > 0x7F)
            return false;
        if (std::tolower(static_cast<unsigned char>(a)) !=
            std::tolower(static_cast<unsigned char>(b)))
            return false;
    }
    return true;
}

std::optional<Node> child(const Image& block, const Node& parent, std::string_view name) {
    size_t p = parent.childrenOffset;
    while (p + 6 <= parent.end) {
        std::optional<Node> n = readNode(block, p, parent.end);
        if (!n)
            return std::nullopt;
        if (sameKey(n->key, name))
            return n;
        p = align4(n->end);
    }
    return std::nullopt;
}

std::string utf16ToUtf8(const Image& block, size_t offset, size_t bytes) {
    std::string out;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        uint32_t c = block.u16(offset + i);
        if (c == 0)
            break;
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes) {
            uint32_t lo = block.u16(offset + i + 2);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

std::string ReadFileVersionFromImage(std::string_view image) {
    const std::string kNotAvailable = "N/A";
    Image img{image};
    std::optional<std::string_view> data = versionBlock(img);
    if (!data)
        return kNotAvailable;
    Image block{*data};
    std::optional<Node> root = readNode(block, 0, data->size());
    if (!root || !sameKey(root->key, "VS_VERSION_INFO"))
        return kNotAvailable;
    std::optional<Node> info = child(block, *root, "StringFileInfo");
    if (!info)
        return kNotAvailable;
    std::optional<Node> table = child(block, *info, "040904B0");
    if (!table)
        return kNotAvailable;
    std::optional<Node> value = child(block, *table, "FileVersion");
    if (!value || value->valueBytes == 0)
        return kNotAvailable;
    return utf16ToUtf8(block, value->valueOffset, value->valueBytes);
}

std::string ReadFileVersion(const std::string& path) {
    std::string image;
    if (!zplat::readFile(path, image))
        return "N/A";
    return ReadFileVersionFromImage(image);
}

} // namespace zide
