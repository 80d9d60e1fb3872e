#include <cstring>

#include "FdTestSupport.h"
#include "zplat/files.h"

using namespace tlxtest;

TEST(TlxOpen, OneOpenLoggerAtATime) {
    int32_t status = 1;
    TlxHandle first = tlxOpen(&status, 0, 0, tlx_DISK5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(status, 0);
    TlxHandle second = tlxOpen(&status, 0, 0, tlx_DISK5);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(status, -38);
    EXPECT_EQ(tlxClose(first), 0);
    TlxHandle third = tlxOpen(nullptr, 0, 0, tlx_DISK5);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(tlxClose(third), 0);
}

TEST(TlxOpen, OtherDeviceTypesAreRefusedAndLeaveTheClaimFree) {
    for (int32_t type : {6, 7, 5, 10, -1}) {
        int32_t status = 0;
        EXPECT_EQ(tlxOpen(&status, 0, 0, type), nullptr) << type;
        EXPECT_EQ(status, -3) << type;
    }
    int32_t status = 1;
    TlxHandle h = tlxOpen(&status, 0, 0, tlx_DISK5);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(tlxClose(h), 0);
}

TEST(TlxOpen, NullHandlesAndLibraryStart) {
    EXPECT_EQ(tlxInitializeLibrary(), 0);
    EXPECT_EQ(tlxInitializeLibrary(), 0);
    EXPECT_EQ(tlxClose(nullptr), -3);
    uint32_t v;
    EXPECT_EQ(tlxOpenDiskFile(nullptr, "x", &v), -3);
    EXPECT_EQ(tlxGetLogFileCountEx(nullptr, &v), -3);
    EXPECT_EQ(tlxSetCallbackEx(nullptr, nullptr), -3);
}

TEST_F(FileSetTest, OpensBySetFolderOrAnyFileInIt) {
    VolumeBuilder volume(64);
    EXPECT_EQ(open(volume), 0x0500u);
    EXPECT_EQ(tlxCloseDisk(handle_), 0);
    uint32_t version = 0;
    std::string folder = volume.dir() + "/";
    EXPECT_EQ(tlxOpenDiskFile(handle_, folder.c_str(), &version), 0);
    EXPECT_EQ(version, 0x0500u);
    // Opening again without closing works too: the earlier set is released.
    EXPECT_EQ(tlxOpenDiskFile(handle_, volume.path().c_str(), &version), 0);
    EXPECT_EQ(tlxReopenDisk(handle_, &version), 0);
    EXPECT_EQ(version, 0x0500u);
}

TEST_F(FileSetTest, OlderFileNamesOpenToo) {
    VolumeBuilder volume(64, "LOGDAT00.ZTF");
    EXPECT_EQ(open(volume), 0x0500u);
}

TEST_F(FileSetTest, MissingSetAndBadArguments) {
    uint32_t version = 0;
    std::string dir = zplat::makeTempDirectory("tlxnone");
    EXPECT_EQ(tlxOpenDiskFile(handle_, (dir + "/").c_str(), &version), -23);
    EXPECT_EQ(tlxOpenDiskFile(handle_, nullptr, &version), -3);
    EXPECT_EQ(tlxOpenDiskFile(handle_, dir.c_str(), nullptr), -3);
    zplat::removeTree(dir);
    uint8_t buffer[512];
    EXPECT_EQ(tlxDiskReadPhysicalSector(handle_, 0, buffer, 511), -3);
    EXPECT_EQ(tlxDiskReadPhysicalSector(handle_, 0, buffer, 513), -3);
    // Raw sector requests go to the driver, which a file set does not have.
    EXPECT_EQ(tlxDiskReadPhysicalSector(handle_, 0, buffer, 512), -37);
    uint32_t t;
    EXPECT_EQ(tlxGetRTC(handle_, &t), -37);
    TlxHardwareInfo hw;
    EXPECT_EQ(tlxGetHardwareInfo(handle_, &hw), -3);
    TlxDiskInfo disk;
    EXPECT_EQ(tlxReadDiskInfo(handle_, &disk), -3);
    uint32_t result;
    EXPECT_EQ(tlxFormatDisk(handle_, &result), -3);
    EXPECT_EQ(tlxConfigModeSetAutomatic(handle_, 1), -30);
    EXPECT_EQ(tlxConfigModeGetInterval(handle_, nullptr), -1);
}

TEST_F(FileSetTest, PartitionIntoOneTrackWritesVersionFiveWithoutTable) {
    VolumeBuilder volume(4096);
    open(volume);
    EXPECT_EQ(tlxPartitionDisk(handle_, nullptr, 1), 0);
    Sector vdb = volume.get(0);
    EXPECT_EQ(tlx::le16(vdb.data()), 0x0500);
    EXPECT_EQ(tlx::le32(vdb.data() + 8), 0xEA1DADDEu);
    EXPECT_EQ(tlx::le32(vdb.data() + 12), 4096u);
    EXPECT_EQ(tlx::le16(vdb.data() + 16), 1);
    EXPECT_EQ(tlx::le16(vdb.data() + 18), 0);
    EXPECT_EQ(tlx::le16(vdb.data() + 20), 0);
    EXPECT_EQ(tlx::le16(vdb.data() + 510), tlx::lioSectorCrc(vdb.data()));
    for (uint32_t n : {1u, 2u}) {
        Sector cb = volume.get(n);
        EXPECT_EQ(tlx::le32(cb.data()), 0u);
        EXPECT_EQ(tlx::le32(cb.data() + 12), 8u);
    }
    uint32_t count = 0;
    EXPECT_EQ(tlxGetTrackCount(handle_, &count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(tlxValidateDisk(handle_, 0, 0), 0);
    EXPECT_EQ(tlxPartitionDisk(handle_, nullptr, 0), -3);
    EXPECT_EQ(tlxPartitionDisk(handle_, nullptr, 51), -3);
}

TEST_F(FileSetTest, PartitionIntoThreeTracksWritesTheTableIntoEveryTrack) {
    VolumeBuilder volume(3000000);
    open(volume);
    ASSERT_EQ(tlxPartitionDisk(handle_, nullptr, 3), 0);
    const uint32_t tracks[3][2] = {{0, 1000000}, {1000001, 2000001}, {2000002, 3000000}};
    for (const auto& track : tracks) {
        Sector vdb = volume.get(track[0]);
        EXPECT_EQ(tlx::le16(vdb.data()), 0x0400);
        EXPECT_EQ(tlx::le16(vdb.data() + 18), 4);
        EXPECT_EQ(tlx::le16(vdb.data() + 20), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(tlx::le32(vdb.data() + 22 + 8 * i), tracks[i][0]);
            EXPECT_EQ(tlx::le32(vdb.data() + 26 + 8 * i), tracks[i][1]);
        }
        Sector cb = volume.get(track[0] + 2);
        EXPECT_EQ(tlx::le32(cb.data()), track[0]);
        EXPECT_EQ(tlx::le32(cb.data() + 12), track[0] + 8);
    }
    uint32_t count = 0;
    EXPECT_EQ(tlxGetTrackCount(handle_, &count), 0);
    EXPECT_EQ(count, 3u);
    TlxFileSystemUsage usage;
    EXPECT_EQ(tlxGetFileTrackUsage(handle_, 1, &usage), 0);
    EXPECT_EQ(usage.magic, 10000u);
    EXPECT_EQ(usage.capacity, 2000001u - 1000001u - 8u);
    EXPECT_EQ(usage.usedSectors, 0u);
    EXPECT_EQ(tlxGetFileTrackUsage(handle_, 3, &usage), -3);
    uint32_t files = 0;
    EXPECT_EQ(tlxGetLogFileCountTrack(handle_, -1, &files), -3);
    EXPECT_EQ(tlxGetLogFileCountTrack(handle_, 3, &files), -3);
    EXPECT_EQ(tlxGetLogFileCountTrack(handle_, 2, &files), 0);
    EXPECT_EQ(files, 0u);
    // Clearing a track data rewrites its blocks in place.
    volume.put(1000002, controlBlock({5000, 0, 0, 1500000, 1}));
    reopen();
    EXPECT_EQ(tlxClearDataTrack(handle_, 1), 0);
    EXPECT_EQ(tlx::le32(volume.get(1000002).data() + 12), 1000009u);
    EXPECT_EQ(tlxClearDataTrack(handle_, 3), -3);
}

TEST_F(FileSetTest, ClearDataDiskOnAFileSetMakesOneTrack) {
    VolumeBuilder volume(30000);
    open(volume);
    ASSERT_EQ(tlxPartitionDisk(handle_, nullptr, 2), 0);
    uint32_t result = 77;
    EXPECT_EQ(tlxClearDataDisk(handle_, &result), 0);
    EXPECT_EQ(tlx::le16(volume.get(0).data()), 0x0500);
    uint32_t count = 0;
    EXPECT_EQ(tlxGetTrackCount(handle_, &count), 0);
    EXPECT_EQ(count, 1u);
}

// A volume data block with a hand-made track table.
static void writeTrackTable(VolumeBuilder& volume, std::vector<std::pair<uint32_t, uint32_t>> t) {
    Sector vdb = blankSector();
    tlx::putLe16(vdb.data(), 0x0400);
    tlx::putLe32(vdb.data() + 8, 0xEA1DADDE);
    tlx::putLe32(vdb.data() + 12, volume.sectors());
    tlx::putLe16(vdb.data() + 16, 1);
    tlx::putLe16(vdb.data() + 18, 4);
    tlx::putLe16(vdb.data() + 20, static_cast<uint16_t>(t.size()));
    for (size_t i = 0; i < t.size(); ++i) {
        tlx::putLe32(vdb.data() + 22 + 8 * i, t[i].first);
        tlx::putLe32(vdb.data() + 26 + 8 * i, t[i].second);
    }
    volume.put(0, vdb);
}

TEST_F(FileSetTest, TrackLayoutIsChecked) {
    VolumeBuilder volume(1000);
    open(volume);
    struct Case {
        std::vector<std::pair<uint32_t, uint32_t>> tracks;
        int32_t expected;
    } cases[] = {
        {{{0, 500}, {501, 1000}}, 0},
        {{{0, 500}, {500, 1000}}, -28}, // the second starts at the first's end
        {{{0, 10}, {11, 1000}}, -28},   // 10 sectors
        {{{0, 11}, {12, 1000}}, 0},     // 11 sectors
        {{{0, 500}, {501, 1001}}, -28}, // beyond the volume
        {{{600, 500}}, -28},            // start above end
        {{}, -28},                      // no track
    };
    for (const auto& c : cases) {
        writeTrackTable(volume, c.tracks);
        reopen();
        uint32_t count = 0;
        EXPECT_EQ(tlxGetTrackCount(handle_, &count), c.expected) << c.tracks.size();
        EXPECT_EQ(count, c.tracks.size());
    }
    // A count that would read the table beyond the sector is refused.
    Sector vdb = volume.get(0);
    tlx::putLe16(vdb.data() + 20, 200);
    volume.put(0, vdb);
    reopen();
    uint32_t count = 0;
    EXPECT_EQ(tlxGetTrackCount(handle_, &count), -28);
}

TEST_F(FileSetTest, ValidateComparesAndRepairsControlBlocks) {
    struct Case {
        ControlFields one, two;
        int winner; // 0: none, 1 or 2: the copy written over the other
    } cases[] = {
        {{7, 0, 0, 100}, {7, 0, 0, 200}, 2},
        {{7, 0, 0, 300}, {7, 0, 0, 200}, 1},
        {{7, 0, 0, 100, 0, 0, 0, 255}, {7, 0, 0, 100, 0, 0, 0, 0}, 2},
        {{7, 0, 0, 100, 0, 0, 0, 4}, {7, 0, 0, 100, 0, 0, 0, 9}, 1},
    };
    for (const auto& c : cases) {
        VolumeBuilder volume(4096);
        open(volume);
        volume.put(1, controlBlock(c.one));
        volume.put(2, controlBlock(c.two));
        reopen();
        EXPECT_EQ(tlxValidateDisk(handle_, 0, 0), -28);
        EXPECT_TRUE(traced("Mismatching in Lio Volume Control Blocks\n"));
        EXPECT_EQ(tlxValidateDisk(handle_, 0, 1), 0);
        Sector expected = controlBlock(c.winner == 2 ? c.two : c.one);
        tlx::lioStampSectorCrc(expected.data());
        EXPECT_EQ(volume.get(1), expected);
        EXPECT_EQ(volume.get(2), expected);
        tlxCloseDisk(handle_);
    }
}

TEST_F(FileSetTest, ValidateRefusesAVolumeWithoutDataBlock) {
    VolumeBuilder volume(64);
    open(volume);
    Sector vdb = volume.get(0);
    tlx::putLe32(vdb.data() + 8, 0);
    volume.put(0, vdb);
    reopen();
    EXPECT_EQ(tlxValidateDisk(handle_, 0, 0), -34);
    volume.put(0, vdb, false); // CRC no longer matches
    tlxCloseDisk(handle_);
    uint32_t version = 0;
    tlxOpenDiskFile(handle_, volume.path().c_str(), &version);
    EXPECT_EQ(tlxValidateDisk(handle_, 0, 0), -24);
}

TEST(LioFileSet, SectorsAcrossFilesAndReadAhead) {
    // Two files: the first holds 2^21 sectors (sparse), the second 20.
    std::string dir = zplat::makeTempDirectory("tlxlio");
    const uint32_t perFile = 1u << 21;
    auto sectorWith = [](uint32_t tag) {
        Sector s = blankSector();
        tlx::putLe32(s.data() + 100, tag);
        tlx::lioStampSectorCrc(s.data());
        return s;
    };
    {
        zplat::File f;
        ASSERT_TRUE(f.open(dir + "/LOG00000.ZTF", zplat::OpenMode::Write));
        Sector vdb = blankSector();
        tlx::putLe16(vdb.data(), 0x0500);
        tlx::putLe32(vdb.data() + 8, 0xEA1DADDE);
        tlx::putLe32(vdb.data() + 12, perFile + 20);
        tlx::putLe16(vdb.data() + 16, 2);
        tlx::lioStampSectorCrc(vdb.data());
        f.write(vdb.data(), 512);
        f.seek(static_cast<int64_t>(perFile - 1) * 512);
        f.write(sectorWith(0xAAAA).data(), 512);
        f.close();
        // The second file under the older name: names may be mixed.
        ASSERT_TRUE(f.open(dir + "/LOGDAT01.ZTF", zplat::OpenMode::Write));
        for (uint32_t i = 0; i < 20; ++i)
            f.write(sectorWith(0xB000 + i).data(), 512);
        f.close();
    }
    tlx::LioFileSet lio;
    lio.lioSetPath((dir + "/").c_str(), "rb");
    lio.lioInitialize();
    ASSERT_EQ(lio.lioAllocDataBlock(), 0);
    uint32_t total = 0;
    ASSERT_EQ(lio.lioOpenLogfile(&total), 0);
    EXPECT_EQ(total, perFile + 20);
    EXPECT_EQ(lio.fileCount(), 2);
    ASSERT_EQ(lio.lioReadDataBlock(perFile - 1), 0);
    EXPECT_EQ(tlx::le32(lio.lioGetDataBlock() + 100), 0xAAAAu);
    ASSERT_EQ(lio.lioReadDataBlock(perFile), 0);
    EXPECT_EQ(tlx::le32(lio.lioGetDataBlock() + 100), 0xB000u);
    // Read-ahead stops at the end of the last file.
    ASSERT_EQ(lio.lioReadDataBlock(perFile + 10), 0);
    EXPECT_EQ(tlx::le32(lio.lioGetDataBlock() + 100), 0xB00Au);
    ASSERT_EQ(lio.lioReadDataBlock(perFile + 19), 0);
    EXPECT_EQ(tlx::le32(lio.lioGetDataBlock() + 100), 0xB013u);
    EXPECT_EQ(lio.lioReadDataBlock(perFile + 20), 8);
    EXPECT_EQ(lio.lioReadDataBlock(perFile + 21), 8);
    // A sector whose CRC does not match.
    EXPECT_EQ(lio.lioReadDataBlock(5), 2);
    lio.lioShutdown();
    zplat::removeTree(dir);
}

TEST(LioFileSet, FileCountOfTheDataBlockIsBounded) {
    for (uint16_t announced : {0, 5000}) {
        VolumeBuilder volume(16);
        Sector vdb = volume.get(0);
        tlx::putLe16(vdb.data() + 16, announced);
        volume.put(0, vdb);
        tlx::LioFileSet lio;
        lio.lioSetPath((volume.dir() + "/").c_str(), "rb");
        lio.lioInitialize();
        lio.lioAllocDataBlock();
        uint32_t total = 0;
        int32_t s = lio.lioOpenLogfile(&total);
        if (announced == 0) {
            EXPECT_EQ(s, 0);
            EXPECT_EQ(lio.fileCount(), 1);
        } else {
            // Cut to 2048; the second file is missing.
            EXPECT_EQ(lio.fileCount(), 2048);
            EXPECT_EQ(s, 4);
        }
        lio.lioShutdown();
    }
}
