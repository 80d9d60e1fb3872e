#include "LioFileSet.h"

#include <cstring>

#include "TlxDriver.h"
#include "TlxOs.h"
#include "TlxStatus.h"
#include "zplat/lasterror.h"

namespace tlx {

namespace {

struct Crc16Table {
    uint16_t v[256];
    Crc16Table() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint16_t c = static_cast<uint16_t>(i);
            for (int b = 0; b < 8; ++b)
                c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0x8408) : c >> 1;
            v[i] = c;
        }
    }
};

const Crc16Table kCrcTable;

uint64_t fileLimit(uint32_t file) {
    return (static_cast<uint64_t>(file) + 1) << kLioSectorsPerFileShift;
}

} // namespace

uint16_t lioCrc16(const uint8_t* data, size_t length, uint16_t crc) {
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable.v[(crc ^ data[i]) & 0xFF]);
    return crc;
}

uint16_t lioSectorCrc(const uint8_t* sector) {
    return lioCrc16(sector, 510, 0xFFFF);
}

void lioStampSectorCrc(uint8_t* sector) {
    putLe16(sector + 510, lioSectorCrc(sector));
}

LioFileSet::LioFileSet() : cache_(new uint8_t[kLioReadAheadSectors * kSectorSize]) {}

LioFileSet::~LioFileSet() {
    closeSlots();
}

int32_t LioFileSet::lioSetPath(const char* folder, const char* mode) {
    if (folder)
        folder_ = std::string(folder).substr(0, 1023);
    if (mode)
        mode_ = std::string(mode).substr(0, 15);
    return LioOK;
}

void LioFileSet::lioSetInitialValues() {
    fileCount_ = 0;
    volumeSize_ = 0;
    major_ = 0;
    minor_ = 0;
    // A data block left from an earlier open is released here rather than
    // forgotten, so opening a set again does not leak it.
    dataBlock_.reset();
    dbg_printf("lioSetInitialValues()\n");
}

void LioFileSet::closeSlots() {
    for (auto& slot : files_) {
        if (slot) {
            slot->close();
            slot.reset();
        }
    }
}

int32_t LioFileSet::lioInitialize() {
    lioSetInitialValues();
    // Streams still open from an earlier set are closed, not forgotten: a set
    // opened again without lioShutdown would otherwise keep them open and find
    // its slots taken.
    closeSlots();
    opened_ &= ~1u;
    cacheFirst_ = 0;
    cacheCount_ = 0;
    return LioOK;
}

int32_t LioFileSet::lioAllocDataBlock() {
    if (dataBlock_) {
        dbg_printf("lioAllocDataBlock, already allocated\n");
        return LioIoError;
    }
    dataBlock_.reset(new (std::nothrow) uint8_t[kSectorSize]);
    if (!dataBlock_)
        return LioIoError;
    std::memset(dataBlock_.get(), 0, kSectorSize);
    payload_ = 0;
    return LioOK;
}

int32_t LioFileSet::lioFreeDataBlock() {
    if (!dataBlock_) {
        dbg_printf("lioFreeDataBlock(%d), not allocated\n", 0);
        return LioIoError;
    }
    dataBlock_.reset();
    return LioOK;
}

void LioFileSet::lioGetVersion(uint8_t* major, uint8_t* minor) const {
    if (major)
        *major = major_;
    if (minor)
        *minor = minor_;
}

bool LioFileSet::openSlot(uint32_t index, const std::string& path) {
    auto file = std::make_unique<zplat::File>();
    bool update = mode_.find('+') != std::string::npos;
    if (!file->open(path, update ? zplat::OpenMode::Update : zplat::OpenMode::Read))
        return false;
    files_[index] = std::move(file);
    return true;
}

int32_t LioFileSet::lioOpenLogfile(uint32_t* totalSectors) {
    uint32_t total = 0;
    if (totalSectors)
        *totalSectors = 0;
    fileCount_ = static_cast<uint16_t>(kLioMaxFiles);
    int32_t vdbStatus = LioOK;
    for (uint32_t i = 0; i < fileCount_; ++i) {
        std::string path = folder_ + zplat::cformat("LOG%05d.ZTF", static_cast<int>(i));
        dbg_printf("fopen: (%s) %s\n", mode_.c_str(), path.c_str());
        if (!(opened_ & 1) && !files_[i]) {
            if (!openSlot(i, path)) {
                path = folder_ + zplat::cformat("LOGDAT%02d.ZTF", static_cast<int>(i));
                openSlot(i, path);
            }
        }
        if (!files_[i]) {
            dbg_printf("Unable to open file '%s' in mode %s, line = %d\n", path.c_str(),
                       mode_.c_str(), __LINE__);
            return LioOpenFailed;
        }
        int64_t size = files_[i]->size();
        uint32_t sectors = size > 0 ? static_cast<uint32_t>(size / kSectorSize) : 0;
        total += sectors;
        if (totalSectors)
            *totalSectors = total;
        dbg_printf("Sectors read: %u\n", total);
        dbg_printf("Open: '%s', which is %u sectors\n", path.c_str(), sectors);
        if (i == 0) {
            volumeSize_ = total;
            vdbStatus = lioReadVolumeDataBlock();
            if (vdbStatus != LioOK) {
                dbg_printf("lioReadVolumeDataBlock failed, stat = %d\n", vdbStatus);
            } else {
                uint16_t word = le16(dataBlock_.get());
                if ((word >> 8) == 0) {
                    major_ = static_cast<uint8_t>(word);
                    minor_ = 0;
                } else {
                    major_ = static_cast<uint8_t>(word >> 8);
                    minor_ = static_cast<uint8_t>(word);
                }
            }
            if (fileCount_ == 0) {
                fileCount_ = 1;
            } else if (fileCount_ > kLioMaxFiles) {
                dbg_printf("VDB: totalNumberOfZTFfiles wrong, %u\n", fileCount_);
                fileCount_ = static_cast<uint16_t>(kLioMaxFiles);
            }
        }
    }
    if (total != volumeSize_) {
        dbg_printf("gfileSize (%u) != *numSectors (%u)\n", volumeSize_, total);
        volumeSize_ = total;
    }
    opened_ |= 1;
    return vdbStatus;
}

int32_t LioFileSet::lioReadVolumeDataBlock() {
    if (!dataBlock_) {
        dbg_printf("curDataBlock has to be allocated to be reused, line == %d\n", __LINE__);
        return LioIoError;
    }
    if (payload_ != 0) {
        dbg_printf("curPayload has to be zero, line == %d\n", __LINE__);
        return LioIoError;
    }
    std::memset(dataBlock_.get(), 0, kSectorSize);
    int32_t status = lioReadDataBlock(0);
    volumeSize_ = le32(dataBlock_.get() + 12);
    fileCount_ = le16(dataBlock_.get() + 16);
    return status;
}

int32_t LioFileSet::lioReadDataBlock(uint32_t n) {
    if (n > volumeSize_) {
        dbg_printf("sectorNum too big (or reached EOF), %u >= %u, line = %d\n", n, volumeSize_,
                   __LINE__);
        return LioPastEnd;
    }
    if (n == volumeSize_) {
        dbg_printf("(EOF %u, line = %d)\n", n, __LINE__);
        return LioPastEnd;
    }
    const uint8_t* sector = nullptr;
    if (cacheCount_ != 0 && cacheFirst_ <= n && n <= cacheFirst_ + cacheCount_ - 1) {
        sector = cache_.get() + static_cast<size_t>(n - cacheFirst_) * kSectorSize;
    } else {
        uint32_t file = n >> kLioSectorsPerFileShift;
        if (!files_[file]) {
            dbg_printf("lioFiles[%d] == NULL, line = %d\n", static_cast<int>(file), __LINE__);
            return LioIoError;
        }
        if (!dataBlock_) {
            dbg_printf("buf == NULL, line = %d\n", __LINE__);
            return LioIoError;
        }
        cacheCount_ = 0;
        uint64_t offset =
            static_cast<uint64_t>(n & ((1u << kLioSectorsPerFileShift) - 1)) * kSectorSize;
        if (!files_[file]->seek(static_cast<int64_t>(offset))) {
            dbg_printf("fseek failed, GLE = %d, line = %d\n",
                       static_cast<int>(zplat::getLastError()), __LINE__);
            return LioIoError;
        }
        uint64_t limit = file + 1u == fileCount_ ? volumeSize_ : fileLimit(file);
        uint32_t want = kLioReadAheadSectors;
        if (volumeSize_ != 0 && limit > n && limit - n < want)
            want = static_cast<uint32_t>(limit - n);
        size_t got = 0;
        size_t bytes = static_cast<size_t>(want) * kSectorSize;
        while (got < bytes) {
            size_t r = files_[file]->read(cache_.get() + got, bytes - got);
            if (r == 0)
                break;
            got += r;
        }
        uint32_t sectors = static_cast<uint32_t>(got / kSectorSize);
        if (sectors < want) {
            dbg_printf("Warning: Requested %u sectors at sector %u(%u), got %u.\n", want, n,
                       static_cast<uint32_t>(offset / kSectorSize), sectors);
        }
        if (sectors == 0) {
            dbg_printf("ReadFile failed, GLE = %d, line = %d\n",
                       static_cast<int>(zplat::getLastError()), __LINE__);
            return LioIoError;
        }
        files_[file]->flush();
        cacheFirst_ = n;
        cacheCount_ = sectors;
        sector = cache_.get();
    }
    std::memcpy(dataBlock_.get(), sector, kSectorSize);
    uint16_t crc = lioSectorCrc(dataBlock_.get());
    uint16_t stored = le16(dataBlock_.get() + 510);
    if (crc != stored) {
        dbg_printf("crc error (%04x != %04x), line = %d\n", crc, stored, __LINE__);
        return LioCrcMismatch;
    }
    return LioOK;
}

int32_t LioFileSet::lioWriteDataBlock(uint32_t n) {
    uint32_t file = n >> kLioSectorsPerFileShift;
    if (!files_[file]) {
        dbg_printf("lioFiles[%d] == NULL, line = %d\n", static_cast<int>(file), __LINE__);
        return LioIoError;
    }
    if (!dataBlock_) {
        dbg_printf("lb == NULL, line = %d\n", __LINE__);
        return LioIoError;
    }
    lioStampSectorCrc(dataBlock_.get());
    uint64_t offset =
        static_cast<uint64_t>(n & ((1u << kLioSectorsPerFileShift) - 1)) * kSectorSize;
    if (!files_[file]->seek(static_cast<int64_t>(offset))) {
        dbg_printf("fseek failed, GLE = %d, line = %d\n", static_cast<int>(zplat::getLastError()),
                   __LINE__);
        return LioIoError;
    }
    if (files_[file]->write(dataBlock_.get(), kSectorSize) != kSectorSize) {
        dbg_printf("WriteFile failed, GLE = %d, line = %d\n",
                   static_cast<int>(zplat::getLastError()), __LINE__);
        return LioIoError;
    }
    cacheCount_ = 0;
    return LioOK;
}

int32_t LioFileSet::lioFlushAll() {
    for (auto& slot : files_) {
        if (slot)
            slot->flush();
    }
    return LioOK;
}

int32_t LioFileSet::lioShutdown() {
    dbg_printf("lioShutdown [%d] 0x%02x\n", static_cast<int>(fileCount_), opened_);
    opened_ &= ~1u;
    if (opened_ == 0) {
        for (uint32_t i = 0; i < kLioMaxFiles; ++i) {
            if (files_[i]) {
                dbg_printf("Close: (%s)'%s'\n", mode_.c_str(),
                           (folder_ + zplat::cformat("LOG%05d.ZTF", static_cast<int>(i))).c_str());
                files_[i]->close();
                files_[i].reset();
            }
        }
    }
    payload_ = 0;
    return LioOK;
}

} // namespace tlx
