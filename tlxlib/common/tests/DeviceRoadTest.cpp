// Both generation libraries on the device road: each loaded by name, as a
// host application loads it, working with a simulated logger of its
// generation through the logger's driver requests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ClassicRecords.h"
#include "LoadedLibrary.h"
#include "TestLoggers.h"
#include "VolumeBuilder.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"

using namespace tlxtest;

namespace {

struct Generation {
    const char* library;
    int32_t loggerType;
    int32_t card;
    const char* device; // the simulated logger's name
    uint32_t serial;
    uint32_t firmware[3];
    uint16_t singleTrack, multiTrack; // version words of the volume data block
    uint32_t ztf, lif;
    bool older;
};

const Generation kOlder{"zmatlxlib0600",
                        tlx_VEXA,
                        kOlderLoggerCard,
                        "older",
                        kOlderLoggerSerial,
                        {4, 5, 31},
                        3,
                        4,
                        0x0300,
                        0x0500,
                        true};
const Generation kNewer{
    "zmatlxlib0700", tlx_TLX5, kNewerLoggerCard, "newer", kNewerLoggerSerial, {3, 2, 7}, 0x0500,
    0x0400,          0x0500,   0x0600,           false};

std::string simFile(const Generation& g, const std::string& file) {
    return simDeviceFile(g.device, file);
}

// A sector of the logger's image, as the card holds it.
Sector imageSector(const Generation& g, uint32_t n) {
    std::string image;
    EXPECT_TRUE(zplat::readFile(simFile(g, "volume.img"), image));
    Sector s(512, 0);
    if (image.size() >= (n + 1) * 512ull)
        std::memcpy(s.data(), image.data() + n * 512ull, 512);
    return s;
}

class DeviceRoad : public ::testing::TestWithParam<Generation> {
  protected:
    void SetUp() override {
        ASSERT_NE(lib_.module, nullptr);
        int32_t status = 1;
        handle_ = lib_.tlxOpen(&status, g().card, 0, g().loggerType);
        ASSERT_EQ(status, 0);
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override {
        if (handle_) {
            EXPECT_EQ(lib_.tlxClose(handle_), 0);
        }
    }
    const Generation& g() const { return GetParam(); }
    void put(uint32_t n, const Sector& s) {
        ASSERT_EQ(lib_.tlxDiskWriteLogicalSector(handle_, n, s.data(), 512), 0) << n;
    }
    // Formats the card; the volume then has one clean track.
    void format() {
        uint32_t result = 99;
        ASSERT_EQ(lib_.tlxFormatDisk(handle_, &result), 0);
        EXPECT_EQ(result, 0u);
        uint32_t version = 0;
        ASSERT_EQ(lib_.tlxOpenDisk(handle_, &version), 0);
        EXPECT_EQ(version, g().ztf);
    }

    LoadedLibrary lib_{GetParam().library};
    TlxHandle handle_ = nullptr;
};

TEST_P(DeviceRoad, ServicesOfTheLogger) {
    uint32_t serial = 0;
    EXPECT_EQ(lib_.tlxGetSerialNumber(handle_, &serial), 0);
    EXPECT_EQ(serial, g().serial);
    uint32_t major = 0, minor = 0, build = 0, flag = 9;
    EXPECT_EQ(lib_.tlxGetSoftwareVersionInfo(handle_, 3, &major, &minor, &build, &flag), 0);
    EXPECT_EQ(major, g().firmware[0]);
    EXPECT_EQ(minor, g().firmware[1]);
    EXPECT_EQ(build, g().firmware[2]);
    EXPECT_EQ(flag, 0u);
    EXPECT_EQ(lib_.tlxGetSoftwareVersionInfo(handle_, 2, &major, &minor, &build, nullptr), 0);
    EXPECT_EQ(major * 10000 + minor * 1000 + build, 5u * 10000 + 41 * 1000 + 311);
    TlxHardwareInfo hw;
    EXPECT_EQ(lib_.tlxGetHardwareInfo(handle_, &hw), 0);
    EXPECT_EQ(hw.temperature, 25);
    EXPECT_EQ(hw.stateFlags, 0x1u);
    EXPECT_EQ(hw.featureFlags, 0x5u);
    TlxDiskInfo disk;
    EXPECT_EQ(lib_.tlxReadDiskInfo(handle_, &disk), 0);
    EXPECT_EQ(disk.serial_number, g().serial);
    EXPECT_EQ(disk.data_size, 1048576u);
    EXPECT_EQ(std::string(disk.product_name, 10), "SIMCARD 01");
    TlxFilesystemInfo fs;
    EXPECT_EQ(lib_.tlxReadFilesystemInfo(handle_, &fs), 0);
    EXPECT_EQ(fs.fat_type, 2u);
    // The clock, against a fixed host time.
    ASSERT_TRUE(zplat::setEnv("ZELMAR_FIXED_UTC", "2024-05-01 12:00:00"));
    uint32_t now = 0;
    EXPECT_EQ(lib_.tlxGetRTC(handle_, &now), 0);
    EXPECT_EQ(now, 1714564800u);
    EXPECT_EQ(lib_.tlxSetRTC(handle_, 1700000000), 0);
    EXPECT_EQ(lib_.tlxGetRTC(handle_, &now), 0);
    EXPECT_EQ(now, 1700000000u);
    zplat::unsetEnv("ZELMAR_FIXED_UTC");
}

TEST_P(DeviceRoad, ProbeOfTheLoggerBeforeItIsOpened) {
    EXPECT_EQ(lib_.tlxClose(handle_), 0);
    handle_ = nullptr;
    uint32_t firmware = 0, ztf = 0, lif = 0;
    EXPECT_EQ(lib_.tlxProbeDeviceVersion(g().loggerType, g().card, &firmware, &ztf, &lif), 0);
    EXPECT_EQ(firmware, (g().firmware[0] << 24) + (g().firmware[1] << 16));
    EXPECT_EQ(ztf, g().ztf);
    EXPECT_EQ(lif, g().lif);
    EXPECT_EQ(lib_.tlxProbeDeviceVersion(g().loggerType, 0, &firmware, &ztf, &lif), -1);
}

TEST_P(DeviceRoad, ConfigurationModeGoesOffWithTheContext) {
    const uint32_t before = loggerConfigMode(g().device).second;
    EXPECT_EQ(lib_.tlxConfigModeSetInterval(handle_, 500), 0);
    uint32_t mode = 0, status = 0;
    EXPECT_EQ(lib_.tlxConfigModeGetMode(handle_, &mode), 0);
    EXPECT_EQ(mode, 1u);
    EXPECT_EQ(lib_.tlxConfigModeRefresh(handle_), 0);
    EXPECT_EQ(lib_.tlxConfigModeGetDiskStatus(handle_, &status), 0);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(loggerConfigMode(g().device), std::make_pair(16u, before + 2));
    EXPECT_EQ(lib_.tlxClose(handle_), 0);
    handle_ = nullptr;
    EXPECT_EQ(loggerConfigMode(g().device), std::make_pair(0u, before + 3));
}

TEST_P(DeviceRoad, FormatPartitionAndClear) {
    format();
    Sector vdb = imageSector(g(), 0);
    EXPECT_EQ(tlx::le16(vdb.data()), g().singleTrack);
    EXPECT_EQ(tlx::le32(vdb.data() + 12), kLoggerVolumeSectors);
    EXPECT_EQ(tlx::le16(vdb.data() + 510), tlx::lioSectorCrc(vdb.data()));
    ASSERT_EQ(lib_.tlxPartitionDisk(handle_, nullptr, 3), 0);
    uint32_t count = 0;
    EXPECT_EQ(lib_.tlxGetTrackCount(handle_, &count), 0);
    EXPECT_EQ(count, 3u);
    const uint32_t third = kLoggerVolumeSectors / 3;
    for (uint32_t start : {0u, third + 1}) {
        Sector s = imageSector(g(), start);
        EXPECT_EQ(tlx::le16(s.data()), g().multiTrack) << start;
        EXPECT_EQ(tlx::le16(s.data() + 20), 3u) << start;
    }
    // Clearing a multi-track card leaves two tracks. (The volume status is
    // added to the result word.)
    uint32_t result = 0;
    EXPECT_EQ(lib_.tlxClearDataDisk(handle_, &result), 0);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(lib_.tlxGetTrackCount(handle_, &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(lib_.tlxValidateDisk(handle_, 0, 1), 0);
    TlxFileSystemUsage usage;
    EXPECT_EQ(lib_.tlxGetFileTrackUsage(handle_, 1, &usage), 0);
    EXPECT_EQ(usage.capacity, kLoggerVolumeSectors - (kLoggerVolumeSectors / 2 + 1) - 8);
}

TEST_P(DeviceRoad, ARecordingWrittenToTheCardReadsBack) {
    format();
    TriggerFields f;
    f.latest = 10;
    f.serial = g().serial;
    f.fwMajor = static_cast<uint8_t>(g().firmware[0]);
    f.clockMHz = 1;
    f.start = 1600000000;
    f.ticks56 = f.ticks64 = 1000;
    put(8, triggerBlock(f));
    for (uint32_t i = 0; i < 2; ++i) {
        const uint64_t ticks = 2000000 + 100000 * i;
        std::vector<uint8_t> record = g().older ? classicCan(0, 0x100 + i, ticks, {1, 2})
                                                : canRecord(0, 0x100 + i, ticks, {1, 2});
        put(9 + i, dataSector(100 + i, 1600000010 + i, {record}));
    }
    ControlFields cb;
    cb.writePointer = 10;
    cb.lastTrigger = 8;
    cb.highWater = 11;
    put(1, controlBlock(cb));
    put(2, controlBlock(cb));
    uint32_t files = 0;
    ASSERT_EQ(lib_.tlxGetLogFileCountEx(handle_, &files), 0);
    ASSERT_EQ(files, 1u);
    ASSERT_EQ(lib_.tlxLogOpenFile(handle_, 0, nullptr), 0);
    uint64_t end = 0;
    EXPECT_EQ(lib_.tlxLogGetEndTime(handle_, &end), 0);
    EXPECT_EQ(end, 1600000011u);
    std::vector<uint32_t> kinds, ids;
    for (int n = 0; n < 20; ++n) {
        TlxLogEvent e;
        std::memset(&e, 0, sizeof e);
        int32_t s = lib_.tlxLogReadEventEx(handle_, &e);
        if (s != 0) {
            EXPECT_EQ(s, -10);
            break;
        }
        kinds.push_back(e.kind);
        if (e.kind == TLX_EVENT_CAN)
            ids.push_back(e.can.id);
    }
    if (g().older) {
        EXPECT_EQ(kinds, (std::vector<uint32_t>{1, 2, 1, 2, 1}));
    } else {
        EXPECT_EQ(kinds, (std::vector<uint32_t>{4, 1, 2, 2}));
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{0x100, 0x101}));
    EXPECT_EQ(lib_.tlxValidateDisk(handle_, 0, 0), 0);
}

TEST_P(DeviceRoad, ConfigurationAndDatabaseAreas) {
    std::vector<uint8_t> blob(24, 0);
    tlx::putLe32(blob.data(), 1);
    tlx::putLe32(blob.data() + 4, 16);
    for (int i = 0; i < 8; ++i)
        blob[8 + i] = static_cast<uint8_t>(0xA0 + i);
    tlx::putLe32(blob.data() + 16, 0x72648AC5);
    EXPECT_EQ(lib_.tlxWriteConfig(handle_, blob.data(), blob.size()), 0);
    std::vector<uint8_t> back(100, 0xEE);
    size_t length = 0;
    EXPECT_EQ(lib_.tlxReadConfig(handle_, back.data(), back.size(), &length), 0);
    EXPECT_EQ(length, 24u);
    EXPECT_EQ(std::memcmp(back.data(), blob.data(), 24), 0);
    // The blob went to the configuration area, behind the volume.
    EXPECT_EQ(tlx::le32(imageSector(g(), kLoggerVolumeSectors).data()), 1u);

    const std::string dir = zplat::makeTempDirectory("tlxdbdev");
    const std::string file = zplat::joinPath(dir, "vehicle.dbc");
    std::string content;
    for (int i = 0; i < 1300; ++i)
        content += static_cast<char>('A' + i % 23);
    ASSERT_TRUE(zplat::writeFile(file, content));
    EXPECT_EQ(lib_.tlxPutDbaseFile(handle_, 0, file.c_str()), 0);
    const std::string out = zplat::joinPath(dir, "out");
    ASSERT_TRUE(zplat::makeDirectory(out));
    char name[13] = {};
    EXPECT_EQ(lib_.tlxGetDbaseFile(handle_, 0, out.c_str(), name), 0);
    EXPECT_EQ(std::string(name, 11), "vehicle.dbc");
    std::string got;
    EXPECT_TRUE(zplat::readFile(zplat::joinPath(out, "vehicle.dbc"), got));
    EXPECT_EQ(got, content);
    EXPECT_EQ(lib_.tlxEraseDbaseFile(handle_, 0), 0);
    EXPECT_EQ(lib_.tlxGetDbaseFile(handle_, 0, out.c_str(), name), -33);
    zplat::removeTree(dir);
}

TEST_P(DeviceRoad, RawSectorsOfBothKinds) {
    Sector s = blankSector();
    s[0] = 0x5A;
    s[511] = 0x77;
    // A physical sector is written as it is; a logical one gets its CRC.
    EXPECT_EQ(lib_.tlxDiskWritePhysicalSector(handle_, 2000, s.data(), 512), 0);
    EXPECT_EQ(imageSector(g(), 2000), s);
    EXPECT_EQ(lib_.tlxDiskWriteLogicalSector(handle_, 100, s.data(), 512), 0);
    Sector logical = imageSector(g(), 100);
    EXPECT_EQ(tlx::le16(logical.data() + 510), tlx::lioSectorCrc(s.data()));
    Sector back(512, 0);
    EXPECT_EQ(lib_.tlxDiskReadLogicalSector(handle_, 100, back.data(), 512), 0);
    EXPECT_EQ(back, logical);
    EXPECT_EQ(lib_.tlxDiskEraseLogicalSector(handle_, 100, 1), 0);
    EXPECT_EQ(imageSector(g(), 100), blankSector());
    // Beyond the volume, or beyond the card: the driver's error status.
    EXPECT_EQ(lib_.tlxDiskReadLogicalSector(handle_, kLoggerVolumeSectors, back.data(), 512), -1);
    EXPECT_EQ(lib_.tlxDiskReadPhysicalSector(handle_, 2048, back.data(), 512), -1);
    uint8_t many[16 * 512];
    EXPECT_EQ(lib_.tlxDiskReadMultipleSectors(handle_, 99, 2, many, sizeof many), -3);
    EXPECT_EQ(lib_.tlxDiskReadMultipleSectors(handle_, 99, 2, many, 1024), 0);
    EXPECT_EQ(std::memcmp(many + 512, blankSector().data(), 512), 0);
}

void PrintTo(const Generation& g, std::ostream* os) {
    *os << g.library;
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, DeviceRoad, ::testing::Values(kOlder, kNewer),
                         [](const auto& info) { return std::string(info.param.device); });

TEST(DeviceRoadClaims, OneOpenerOfALoggerWhateverItsGeneration) {
    LoadedLibrary older("zmatlxlib0600"), newer("zmatlxlib0700");
    ASSERT_TRUE(older.module && newer.module);
    int32_t status = 1;
    TlxHandle h = older.tlxOpen(&status, kOlderLoggerCard, 0, tlx_VEXA);
    ASSERT_NE(h, nullptr);
    // The logger's device is open without sharing.
    EXPECT_EQ(newer.tlxOpen(&status, kOlderLoggerCard, 0, tlx_TLX5), nullptr);
    EXPECT_EQ(status, -37);
    EXPECT_EQ(older.tlxClose(h), 0);
    h = newer.tlxOpen(&status, kOlderLoggerCard, 0, tlx_TLX5);
    EXPECT_EQ(status, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(newer.tlxClose(h), 0);
}

TEST(DeviceRoadLeds, FlashingEndsWithTheLedsOn) {
    LoadedLibrary newer("zmatlxlib0700");
    ASSERT_TRUE(newer.module);
    int32_t status = 1;
    TlxHandle h = newer.tlxOpen(&status, kNewerLoggerCard, 0, tlx_TLX5);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(newer.tlxFlashAllLeds(h), 0);
    std::string state;
    EXPECT_TRUE(zplat::readFile(simFile(kNewer, "state.txt"), state));
    EXPECT_NE(state.find("leds = 1\n"), std::string::npos) << state;
    EXPECT_EQ(newer.tlxClose(h), 0);
}

} // namespace
