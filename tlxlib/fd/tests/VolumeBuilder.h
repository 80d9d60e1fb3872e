// Builds logger volumes as ZTF file sets for the tests: sectors with their
// CRC, volume data and control blocks, trigger blocks and data sectors.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "LioFileSet.h"
#include "TlxDriver.h"
#include "TriggerList.h"
#include "zplat/cformat.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace tlxtest {

using Sector = std::vector<uint8_t>;

inline Sector blankSector() {
    return Sector(512, 0);
}

struct TriggerFields {
    uint32_t magic = tlx::kMagicTrig;
    uint32_t latest = 0, previous = 0, pretrigger = 0;
    uint8_t pretriggerWrapped = 0;
    uint32_t word20 = 0, serial = 0, ean1 = 0, ean2 = 0;
    uint16_t build = 0;
    uint8_t fwMajor = 0, fwMinor = 0, clockMHz = 1, word43 = 0;
    uint32_t start = 0, startNs = 0;
    uint64_t ticks56 = 0, ticks64 = 0;
};

inline Sector triggerBlock(const TriggerFields& f) {
    Sector s = blankSector();
    uint8_t* p = s.data();
    tlx::putLe32(p, f.magic);
    tlx::putLe32(p + 4, f.latest);
    tlx::putLe32(p + 8, f.previous);
    tlx::putLe32(p + 12, f.pretrigger);
    p[16] = f.pretriggerWrapped;
    tlx::putLe32(p + 20, f.word20);
    tlx::putLe32(p + 24, f.serial);
    tlx::putLe32(p + 28, f.ean1);
    tlx::putLe32(p + 32, f.ean2);
    tlx::putLe16(p + 36, f.build);
    p[38] = f.fwMajor;
    p[39] = f.fwMinor;
    p[41] = f.clockMHz;
    p[43] = f.word43;
    tlx::putLe32(p + 44, f.start);
    tlx::putLe32(p + 48, f.startNs);
    tlx::putLe64(p + 56, f.ticks56);
    tlx::putLe64(p + 64, f.ticks64);
    // Channel 0: 1 MHz... 16 MHz clock, prescaler 2, segments 5+1+1 => 1 Mbit/s.
    uint8_t* bp = p + 112;
    bp[3] = 0;
    bp[5] = 2;
    bp[6] = 5;
    bp[7] = 1;
    bp[8] = 1;
    tlx::putLe32(bp + 12, 16000000);
    return s;
}

inline std::vector<uint8_t> canRecord(uint8_t channel, uint32_t id, uint64_t ticks,
                                      std::vector<uint8_t> data, uint32_t flags = 0,
                                      int dlcCode = -1) {
    std::vector<uint8_t> r(20 + data.size(), 0);
    r[0] = static_cast<uint8_t>(r.size());
    r[1] = 226;
    r[2] = channel;
    r[3] = static_cast<uint8_t>(dlcCode >= 0 ? dlcCode : static_cast<int>(data.size()));
    tlx::putLe32(r.data() + 4, flags);
    tlx::putLe32(r.data() + 8, id);
    tlx::putLe64(r.data() + 12, ticks);
    if (!data.empty())
        std::memcpy(r.data() + 20, data.data(), data.size());
    return r;
}

inline Sector dataSector(uint32_t sequence, uint32_t unixTime,
                         const std::vector<std::vector<uint8_t>>& records) {
    Sector s = blankSector();
    size_t off = 0;
    for (const auto& r : records) {
        std::memcpy(s.data() + off, r.data(), r.size());
        off += r.size();
    }
    tlx::putLe32(s.data() + 496, unixTime);
    tlx::putLe32(s.data() + 504, sequence);
    return s;
}

struct ControlFields {
    uint32_t writePointer = 0, lastTrigger = 0, sequence = 0, highWater = 8;
    uint8_t wrapped = 0, word507 = 0, clean = 0, writeSeq = 0;
};

inline Sector controlBlock(const ControlFields& f) {
    Sector s = blankSector();
    tlx::putLe32(s.data(), f.writePointer);
    tlx::putLe32(s.data() + 4, f.lastTrigger);
    tlx::putLe32(s.data() + 8, f.sequence);
    tlx::putLe32(s.data() + 12, f.highWater);
    s[16] = f.wrapped;
    s[507] = f.word507;
    s[508] = f.clean;
    s[509] = f.writeSeq;
    return s;
}

// A single-file set of `sectors` sectors in a fresh folder; sector 0 holds a
// one-track volume data block of version 5.0.
class VolumeBuilder {
  public:
    explicit VolumeBuilder(uint32_t sectors, std::string fileName = "LOG00000.ZTF")
        : sectors_(sectors) {
        dir_ = zplat::makeTempDirectory("tlxvol");
        file_ = zplat::joinPath(dir_, fileName);
        zplat::File f;
        f.open(file_, zplat::OpenMode::Write);
        if (sectors > 0) {
            f.seek(static_cast<int64_t>(sectors - 1) * 512);
            uint8_t zero[512] = {};
            f.write(zero, sizeof zero);
        }
        f.close();
        Sector vdb = blankSector();
        tlx::putLe16(vdb.data(), 0x0500);
        tlx::putLe32(vdb.data() + 8, 0xEA1DADDE);
        tlx::putLe32(vdb.data() + 12, sectors);
        tlx::putLe16(vdb.data() + 16, 1);
        put(0, vdb);
        ControlFields clean;
        clean.writePointer = 0;
        clean.highWater = 8;
        put(1, controlBlock(clean));
        put(2, controlBlock(clean));
    }
    ~VolumeBuilder() { zplat::removeTree(dir_); }

    // Writes a sector with its CRC stamped.
    void put(uint32_t n, Sector s, bool stampCrc = true) {
        s.resize(512);
        if (stampCrc)
            tlx::lioStampSectorCrc(s.data());
        zplat::File f;
        f.open(file_, zplat::OpenMode::Update);
        f.seek(static_cast<int64_t>(n) * 512);
        f.write(s.data(), 512);
        f.close();
    }
    Sector get(uint32_t n) const {
        Sector s(512);
        zplat::File f;
        f.open(file_, zplat::OpenMode::Read);
        f.seek(static_cast<int64_t>(n) * 512);
        f.read(s.data(), 512);
        return s;
    }
    void setControl(const ControlFields& f) {
        put(1, controlBlock(f));
        put(2, controlBlock(f));
    }
    // The path given to tlxOpenDiskFile: a file in the set's folder.
    std::string path() const { return file_; }
    const std::string& dir() const { return dir_; }
    uint32_t sectors() const { return sectors_; }

  private:
    uint32_t sectors_;
    std::string dir_;
    std::string file_;
};

} // namespace tlxtest
