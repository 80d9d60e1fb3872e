#include "ScImageSink.h"

#include <cstdint>
#include <cstdio>

#include "ScByteOrder.h"
#include "ScCodeImage.h"

size_t ScImageSink::codePieceSize() const {
    return kCodePieceSize;
}

size_t SimHwBinary::codePieceSize() const {
    return SIZE_MAX;
}

int SimHwBinary::open(const std::string& fileName) {
    if (!file_.open(fileName, zplat::OpenMode::ReadWrite))
        return -1;
    uint8_t header[kImageHeaderSize];
    for (size_t i = 0; i < 6; ++i)
        putLe32(header + 4 * i, kImageHeader[i]);
    // An image without its header is no image: report it like a file that
    // could not be created.
    if (file_.write(header, sizeof header) != sizeof header) {
        file_.close();
        return -1;
    }
    return 0;
}

int SimHwBinary::close() {
    if (!file_.isOpen())
        return 0;
    return file_.close() ? 0 : -1;
}

int SimHwBinary::write(const void* bytes, size_t length) {
    if (!file_.isOpen())
        return -1;
    return file_.write(bytes, length) == length ? 0 : -1;
}

int SimHw::open(const std::string& fileName) {
    address_ = 0;
    const std::string& name = fileName.empty() ? std::string(kDefaultFileName) : fileName;
    return file_.open(name, zplat::OpenMode::Write) ? 0 : -1;
}

int SimHw::close() {
    if (!file_.isOpen())
        return 0;
    bool ok = file_.write(std::string_view(":00000001ff\n"));
    return file_.close() && ok ? 0 : -1;
}

int SimHw::write(const void* bytes, size_t length) {
    if (!file_.isOpen())
        return -1;
    const auto* in = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        size_t count = length < kMaxRecordBytes ? length : kMaxRecordBytes;
        // ":" count, address, record type 00, data, checksum; about 520 characters.
        char line[16 + 2 * kMaxRecordBytes];
        int n = std::snprintf(line, sizeof line, ":%02x%04x00", static_cast<unsigned>(count),
                              static_cast<unsigned>(address_));
        unsigned sum = static_cast<unsigned>(count) + ((address_ >> 8) & 0xFF) + (address_ & 0xFF);
        for (size_t i = 0; i < count; ++i) {
            n += std::snprintf(line + n, sizeof line - n, "%02x", in[i]);
            sum += in[i];
        }
        n += std::snprintf(line + n, sizeof line - n, "%02x\n", (0x100 - (sum & 0xFF)) & 0xFF);
        if (!file_.write(std::string_view(line, static_cast<size_t>(n))))
            return -1;
        address_ += static_cast<uint32_t>(count);
        in += count;
        length -= count;
    }
    return 0;
}
