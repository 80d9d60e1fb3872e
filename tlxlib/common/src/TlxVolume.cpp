#include "TlxVolume.h"

#include <algorithm>
#include <cstring>

#include "TlxStatus.h"

namespace tlx {

bool TlxVolume::isMultitrack(uint16_t versionWord) const {
    if (gen.plainVersionWord)
        return versionWord == 4;
    uint32_t major, minor;
    unpackVersion(versionWord, &major, &minor);
    return major == 4;
}

int32_t TlxVolume::sendCommand(const TlxContextCore& ctx, bool set, TlxCommand& command) {
    if (!os_device_io_control(ctx.device, set ? kIoctlTlxCommandSet : kIoctlTlxCommandGet, &command,
                              sizeof command)) {
        return TlxStatusERR_DEVICE_COMM;
    }
    return checkCommandReply(command);
}

int32_t TlxVolume::sectorRequest(const TlxContextCore& ctx, uint32_t subCommand,
                                 uint32_t sectorNumber, uint32_t count, const void* in, void* out) {
    TlxSectorRequest request;
    std::memset(&request, 0, sizeof request);
    request.subCommand = subCommand;
    request.sector = sectorNumber;
    request.count = count;
    if (in)
        std::memcpy(request.data, in, kSectorSize);
    if (!os_device_io_control(ctx.device, kIoctlTlxSector, &request, sizeof request)) {
        return TlxStatusERR_DEVICE_COMM;
    }
    if (out)
        std::memcpy(out, request.data, kSectorSize);
    if (request.status >= 3) {
        if (subCommand == TLX_SECTOR_READ_PHYSICAL) {
            dbg_printf("tlxDiskReadPhysicalSector ERROR, dio=%d", request.status);
        }
        return statusFromDio(request.status);
    }
    return 0;
}

int32_t TlxVolume::getCardInfo(const TlxContextCore& ctx, CardInfo& info) {
    std::memset(&info, 0, sizeof info);
    return os_device_io_control(ctx.device, kIoctlGetCardInfo, &info, sizeof info)
               ? 0
               : TlxStatusERR_DEVICE_COMM;
}

int32_t TlxVolume::getTransceiverInfo(const TlxContextCore& ctx, TransceiverInfo& info) {
    std::memset(&info, 0, sizeof info);
    return os_device_io_control(ctx.device, kIoctlGetTransceiverInfo, &info, sizeof info)
               ? 0
               : TlxStatusERR_DEVICE_COMM;
}

int32_t TlxVolume::readCachedSector(TlxContextCore& ctx, uint32_t n) {
    if (multiRead.count != 0 && multiRead.firstSector <= n &&
        n <= multiRead.firstSector + multiRead.count - 1) {
        std::memcpy(sector,
                    multiRead.data + static_cast<size_t>(n - multiRead.firstSector) * kSectorSize,
                    kSectorSize);
        return 0;
    }
    uint32_t count = 8;
    if (n + 8 > knownEndSector - 1)
        count = knownEndSector - n;
    std::memset(&multiRead, 0, sizeof multiRead);
    multiRead.subCommand = TLX_SECTOR_READ_MULTIPLE;
    multiRead.firstSector = n;
    multiRead.count = count;
    if (!os_device_io_control(ctx.device, kIoctlTlxMultiRead, &multiRead, sizeof multiRead)) {
        emptyMultiReadCache();
        return TlxStatusERR_GENERIC;
    }
    if (multiRead.status >= 3) {
        int32_t status = multiRead.status;
        emptyMultiReadCache();
        return statusFromDio(status);
    }
    // The driver answers in the same record; what it holds is what was asked.
    multiRead.firstSector = n;
    multiRead.count = count;
    std::memcpy(sector, multiRead.data, kSectorSize);
    return 0;
}

int32_t TlxVolume::tlxReadLioSector(TlxContextCore& ctx, uint32_t n) {
    int32_t result;
    int32_t stat = 0;
    if (isLogger(ctx)) {
        if (transferClass == 2) {
            result = readCachedSector(ctx, n);
        } else {
            result = sectorRequest(ctx, TLX_SECTOR_READ_LOGICAL, n, 1, nullptr, sector);
        }
    } else if (isFileSet(ctx)) {
        stat = lio.lioReadDataBlock(n);
        if (const uint8_t* block = lio.lioGetDataBlock())
            std::memcpy(sector, block, kSectorSize);
        result = statusFromLio(stat);
    } else {
        dbg_printf("tlxReadLioSector: Unknown connection %d\n", ctx.deviceType);
        return TlxStatusERR_GENERIC;
    }
    if (result != 0) {
        if (ctx.openEntry && ctx.openEntry->writePointerSector != 0 &&
            n >= ctx.openEntry->writePointerSector && result == -21) {
            return TlxStatusERR_END_OF_DATA;
        }
        dbg_printf("tlxReadLioSector : lres: %d stat %d", result, stat);
    }
    return result;
}

int32_t TlxVolume::tlxWriteLioSector(TlxContextCore& ctx, uint32_t n) {
    int32_t result;
    int32_t stat = 0;
    if (isLogger(ctx)) {
        result = writeSectorExport(ctx, false, n, sector, kSectorSize);
    } else if (isFileSet(ctx)) {
        uint8_t* block = lio.lioGetDataBlock();
        if (block)
            std::memcpy(block, sector, kSectorSize);
        stat = lio.lioWriteDataBlock(n);
        result = statusFromLio(stat);
    } else {
        dbg_printf("tlxWriteLioSector: Unknown connection %d\n", ctx.deviceType);
        return TlxStatusERR_GENERIC;
    }
    if (result != 0)
        dbg_printf("tlxWriteLioSector : lres: %d stat %d", result, stat);
    return result;
}

namespace {

int32_t reopenFileSet(LioFileSet& lio, const char* mode) {
    int32_t s = lio.lioFlushAll();
    if (s == 0)
        s = lio.lioShutdown();
    if (s == 0)
        s = lio.lioSetPath(nullptr, mode);
    if (s == 0)
        s = lio.lioInitialize();
    if (s == 0)
        s = lio.lioAllocDataBlock();
    uint32_t total = 0;
    if (s == 0)
        s = lio.lioOpenLogfile(&total);
    return statusFromLio(s);
}

} // namespace

int32_t TlxVolume::reopenFileSetReadWrite() {
    return reopenFileSet(lio, "rb+");
}

int32_t TlxVolume::reopenFileSetReadOnly() {
    return reopenFileSet(lio, "rb");
}

int32_t TlxVolume::openDisk(TlxContextCore& ctx, uint32_t* version) {
    if (isLogger(ctx)) {
        TransceiverInfo transceiver;
        if (getTransceiverInfo(ctx, transceiver) != 0)
            return TlxStatusERR_DEVICE_COMM;
        transferClass = transceiver.transferClass;
        TlxDiskInfo disk;
        int32_t s = readDiskInfo(ctx, &disk);
        if (s != 0)
            return s;
        TlxFilesystemInfo fs;
        s = readFilesystemInfo(ctx, &fs);
        if (s != 0)
            return s;
    }
    int32_t s = tlxReadLioSector(ctx, 0);
    if (s != 0)
        return s;
    uint16_t word = le16(sector);
    uint32_t major, minor;
    unpackVersion(word, &major, &minor);
    dbg_printf("version: %u.%u\n", major, minor);
    dbg_printf("magic: 0x%08x\n", le32(sector + 8));
    dbg_printf("sectors: %u\n", le32(sector + 12));
    dbg_printf("files: %u\n", le16(sector + 16));
    dbg_printf("crc: 0x%04x\n", le16(sector + 510));
    if (isMultitrack(word)) {
        uint32_t count = std::min<uint32_t>(le16(sector + 20), kMaxTracks);
        dbg_printf("tracks: %u\n", count);
        for (uint32_t i = 0; i < count; ++i) {
            dbg_printf("track %u: [%u %u]\n", i, le32(sector + 22 + 8 * i),
                       le32(sector + 26 + 8 * i));
        }
    }
    volumeMajor = static_cast<uint8_t>(major);
    volumeMinor = static_cast<uint8_t>(minor);
    if (version)
        *version = packVersion(major, minor);
    return 0;
}

int32_t TlxVolume::openDiskFile(TlxContextCore& ctx, const char* path, uint32_t* version) {
    dbg_printf("tlxOpenDiskFile\n");
    if (!path || !version)
        return TlxStatusERR_PARAM;
    ctx.deviceType = gen.fileSetType;
    SplitPath parts;
    if (!os_split_path(path, parts))
        return TlxStatusERR_PARAM;
    std::string folder = parts.drive + parts.folder;
    int32_t s = lio.lioSetPath(folder.c_str(), "rb");
    if (s != 0) {
        dbg_printf("[%s,%d] lioSetPath failed\n", __FILE__, __LINE__);
        return statusFromLio(s);
    }
    s = lio.lioInitialize();
    if (s != 0) {
        dbg_printf("[%s,%d] lioInitialize failed\n", __FILE__, __LINE__);
        return statusFromLio(s);
    }
    s = lio.lioAllocDataBlock();
    if (s != 0) {
        dbg_printf("Could not allocate memory in logio.\n");
        return statusFromLio(s);
    }
    uint32_t total = 0;
    s = lio.lioOpenLogfile(&total);
    if (s != 0) {
        dbg_printf("lioOpenLogfile -> %d\n", s);
        return statusFromLio(s);
    }
    uint8_t major = 0, minor = 0;
    lio.lioGetVersion(&major, &minor);
    *version = packVersion(major, minor);
    volumeMajor = major;
    volumeMinor = minor;
    ctx.path = path;
    return 0;
}

int32_t TlxVolume::closeDisk(TlxContextCore& ctx) {
    dbg_printf("tlxCloseDisk\n");
    int32_t result = statusFromLio(lio.lioFlushAll());
    int32_t freed = lio.lioFreeDataBlock();
    lio.lioShutdown();
    if (freed != 0)
        dbg_printf("Could not free logio memory.\n");
    ctx.path.clear();
    knownEndSector = 0;
    return result;
}

int32_t TlxVolume::reopenDisk(TlxContextCore& ctx, uint32_t* version) {
    if (isLogger(ctx)) {
        closeDisk(ctx);
        return openDisk(ctx, version);
    }
    if (isFileSet(ctx)) {
        if (ctx.path.empty())
            return TlxStatusERR_PARAM;
        std::string copy = ctx.path;
        closeDisk(ctx);
        return openDiskFile(ctx, copy.c_str(), version);
    }
    return TlxStatusERR_PARAM;
}

int32_t TlxVolume::readSectorExport(TlxContextCore& ctx, bool physical, uint32_t n, void* buffer,
                                    size_t size) {
    if (size != kSectorSize || !buffer)
        return TlxStatusERR_PARAM;
    return sectorRequest(ctx, physical ? TLX_SECTOR_READ_PHYSICAL : TLX_SECTOR_READ_LOGICAL, n, 1,
                         nullptr, buffer);
}

int32_t TlxVolume::writeSectorExport(TlxContextCore& ctx, bool physical, uint32_t n,
                                     const void* buffer, size_t size) {
    if (size != kSectorSize || !buffer)
        return TlxStatusERR_PARAM;
    if (!physical)
        emptyMultiReadCache();
    int32_t s = sectorRequest(ctx, physical ? TLX_SECTOR_WRITE_PHYSICAL : TLX_SECTOR_WRITE_LOGICAL,
                              n, 1, buffer, nullptr);
    emptyMultiReadCache();
    return s;
}

int32_t TlxVolume::eraseSectorExport(TlxContextCore& ctx, bool physical, uint32_t first,
                                     uint32_t count) {
    int32_t s = sectorRequest(ctx, physical ? TLX_SECTOR_ERASE_PHYSICAL : TLX_SECTOR_ERASE_LOGICAL,
                              first, count, nullptr, nullptr);
    emptyMultiReadCache();
    return s;
}

int32_t TlxVolume::readMultipleSectors(TlxContextCore& ctx, uint32_t first, uint16_t count,
                                       void* buffer, size_t size) {
    // Only what the request can hold and the driver was asked for is copied.
    size_t available =
        static_cast<size_t>(std::min<uint32_t>(count, kMultiReadMaxSectors)) * kSectorSize;
    if (!buffer || size > available)
        return TlxStatusERR_PARAM;
    TlxMultiReadRequest request;
    std::memset(&request, 0, sizeof request);
    request.subCommand = TLX_SECTOR_READ_MULTIPLE;
    request.firstSector = first;
    request.count = count;
    if (!os_device_io_control(ctx.device, kIoctlTlxMultiRead, &request, sizeof request)) {
        return TlxStatusERR_GENERIC;
    }
    if (request.status > 2)
        return statusFromDio(request.status);
    std::memcpy(buffer, request.data, size);
    return 0;
}

int32_t TlxVolume::readFilesystemInfo(TlxContextCore& ctx, TlxFilesystemInfo* info) {
    if (!info)
        return TlxStatusERR_PARAM;
    TlxCommand command;
    std::memset(&command, 0, sizeof command);
    command.subCommand = TLX_SUBCMD_FS_INFO;
    int32_t s = sendCommand(ctx, false, command);
    if (s != 0)
        return s;
    const uint8_t* p = command.payload;
    if (le16(p + 2) == 0) {
        dbg_printf("fat_type==0\n");
        return TlxStatusERR_NOT_FOUND;
    }
    info->word0 = le16(p);
    info->fat_type = le16(p + 2);
    info->word2 = le16(p + 4);
    info->word3 = le16(p + 6);
    info->word4 = le32(p + 8);
    info->word5 = le32(p + 12);
    info->word6 = le32(p + 16);
    return 0;
}

int32_t TlxVolume::readDiskInfo(TlxContextCore& ctx, TlxDiskInfo* info) {
    if (!info || !isLogger(ctx))
        return TlxStatusERR_PARAM;
    TlxCommand a;
    std::memset(&a, 0, sizeof a);
    a.subCommand = TLX_SUBCMD_GET_DISK_INFO_A;
    if (!os_device_io_control(ctx.device, kIoctlTlxCommandGet, &a, sizeof a)) {
        dbg_printf("TLX_SUBCMD_GET_DISK_INFO_A failed\n");
        return TlxStatusERR_DEVICE_COMM;
    }
    int32_t s = checkCommandReply(a);
    if (s != 0)
        return s;
    TlxCommand b;
    std::memset(&b, 0, sizeof b);
    b.subCommand = TLX_SUBCMD_GET_DISK_INFO_B;
    if (!os_device_io_control(ctx.device, kIoctlTlxCommandGet, &b, sizeof b)) {
        dbg_printf("TLX_SUBCMD_GET_DISK_INFO_B failed\n");
        return TlxStatusERR_DEVICE_COMM;
    }
    s = checkCommandReply(b);
    if (s != 0)
        return s;
    std::memset(info, 0, sizeof *info);
    const uint8_t* pa = a.payload;
    const uint8_t* pb = b.payload;
    info->disk_type = pb[4];
    info->version = pb[5];
    info->data_size = le32(pb + 16);
    info->read_time = pb[6];
    info->wr_factor = pb[7];
    info->read_blk_size = le16(pb + 10);
    info->wr_blk_size = le16(pb + 12);
    info->trans_speed = le16(pb + 14);
    info->file_format = pb[8];
    info->erase_value = pb[9];
    info->serial_number = le32(pb);
    info->date_code = le16(pa + 18);
    info->m_id = le32(pa + 4);
    std::memcpy(info->oem_id, pa + 1, 4);
    std::memcpy(info->product_name, pa + 8, 10);
    info->product_revision = pa[0];
    dbg_printf("disk_type: %u\n", info->disk_type);
    dbg_printf("version: %u\n", info->version);
    dbg_printf("data_size: %u\n", info->data_size);
    dbg_printf("read_time: %u\n", info->read_time);
    dbg_printf("wr_factor: %u\n", info->wr_factor);
    dbg_printf("read_blk_size: %u\n", info->read_blk_size);
    dbg_printf("wr_blk_size: %u\n", info->wr_blk_size);
    dbg_printf("trans_speed: %u\n", info->trans_speed);
    dbg_printf("file_format: %u\n", info->file_format);
    dbg_printf("erase_value: %u\n", info->erase_value);
    dbg_printf("serial_number: %u\n", info->serial_number);
    dbg_printf("date_code: %u\n", info->date_code);
    dbg_printf("m_id: %u\n", info->m_id);
    dbg_printf("oem_id: %.4s\n", reinterpret_cast<const char*>(info->oem_id));
    dbg_printf("product_name: %.10s\n", info->product_name);
    dbg_printf("product_revision: %u\n", info->product_revision);
    return 0;
}

} // namespace tlx
