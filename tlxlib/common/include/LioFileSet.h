// The ZTF file set: a logger volume of 512-byte sectors kept on the PC disk in
// up to 2048 files ("LOG%05d.ZTF", older "LOGDAT%02d.ZTF") of 2^21 sectors
// each. Every sector carries a CRC-16 at byte 510. The functions return volume
// statuses (LioStatus): 0, 2 CRC mismatch, 4 open failed, 8 past the end,
// 10 I/O or state error.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "zplat/files.h"

namespace tlx {

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kLioMaxFiles = 2048;
constexpr uint32_t kLioSectorsPerFileShift = 21;
constexpr uint32_t kLioReadAheadSectors = 16;

// CRC-16 with the reflected polynomial 0x1021 (0x8408), no final XOR; a sector's
// CRC runs over bytes 0..509 from 0xFFFF.
uint16_t lioCrc16(const uint8_t* data, size_t length, uint16_t start);
uint16_t lioSectorCrc(const uint8_t* sector);
void lioStampSectorCrc(uint8_t* sector);

class LioFileSet {
  public:
    LioFileSet();
    ~LioFileSet();
    LioFileSet(const LioFileSet&) = delete;
    LioFileSet& operator=(const LioFileSet&) = delete;

    // Null arguments keep the stored value; the folder is cut to 1023 characters,
    // the mode ("rb", "rb+") to 15.
    int32_t lioSetPath(const char* folder, const char* mode);
    void lioSetInitialValues();
    int32_t lioInitialize();
    int32_t lioAllocDataBlock();
    int32_t lioFreeDataBlock();
    uint8_t* lioGetDataBlock() { return dataBlock_.get(); }
    void lioGetVersion(uint8_t* major, uint8_t* minor) const;
    int32_t lioOpenLogfile(uint32_t* totalSectors);
    int32_t lioReadVolumeDataBlock();
    int32_t lioReadDataBlock(uint32_t n);
    int32_t lioWriteDataBlock(uint32_t n);
    int32_t lioFlushAll();
    int32_t lioShutdown();

    const std::string& folder() const { return folder_; }
    const std::string& mode() const { return mode_; }
    uint32_t volumeSize() const { return volumeSize_; }
    uint16_t fileCount() const { return fileCount_; }
    bool isOpen() const { return (opened_ & 1) != 0; }

  private:
    bool openSlot(uint32_t index, const std::string& path);
    void closeSlots();

    std::string folder_;
    std::string mode_ = "rb";
    std::array<std::unique_ptr<zplat::File>, kLioMaxFiles> files_;
    uint32_t opened_ = 0;
    std::unique_ptr<uint8_t[]> dataBlock_;
    uint32_t payload_ = 0;
    uint8_t major_ = 0;
    uint8_t minor_ = 0;
    uint16_t fileCount_ = 0;
    uint32_t volumeSize_ = 0;
    uint32_t cacheFirst_ = 0;
    uint32_t cacheCount_ = 0;
    std::unique_ptr<uint8_t[]> cache_;
};

} // namespace tlx
