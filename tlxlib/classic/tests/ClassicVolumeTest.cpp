#include <cstring>
#include <string>

#include "ClassicTestSupport.h"
#include "HostProcess.h"
#include "zplat/dynlib.h"
#include "zplat/files.h"

using namespace tlxtest;

namespace {

// Collects the trace lines of a test that has no file-set fixture.
class TraceLines {
  public:
    TraceLines() {
        zplat::setDebugOutputSink([this](const char* line) { lines_.push_back(line); });
    }
    ~TraceLines() { zplat::setDebugOutputSink(nullptr); }
    size_t count(const std::string& text) const {
        size_t n = 0;
        for (const auto& line : lines_)
            n += line == text;
        return n;
    }

  private:
    std::vector<std::string> lines_;
};

} // namespace

TEST(ClassicOpen, DeviceTypesOfTheOlderGeneration) {
    TraceLines trace;
    for (int32_t type : {8, 9, 5, -1}) {
        int32_t status = 0;
        EXPECT_EQ(tlxOpen(&status, 0, 0, type), nullptr) << type;
        EXPECT_EQ(status, -3) << type;
    }
    // No logger: nine attempts, a pause, nine more; each failure and each
    // round's end traced.
    int32_t status = 0;
    EXPECT_EQ(tlxOpen(&status, 0, 0, tlx_VEXA), nullptr);
    EXPECT_EQ(status, -37);
    EXPECT_EQ(trace.count("Open '\\\\.\\zcany0a.1' -> 2\n"), 20u);
    // The claim stayed free through all of that.
    TlxHandle h = tlxOpen(&status, 0, 0, tlx_VDISK);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(tlxClose(h), 0);
    EXPECT_EQ(trace.count("tlxClose mvexa\n"), 1u);
    EXPECT_EQ(tlxClose(nullptr), -3);
}

TEST(ClassicOpen, OneOpenLoggerAtATime) {
    int32_t status = 1;
    TlxHandle first = tlxOpen(&status, 0, 0, tlx_VDISK);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tlxOpen(&status, 0, 0, tlx_VDISK), nullptr);
    EXPECT_EQ(status, -38);
    // Another process is refused too, and gets the claim once it is free.
    EXPECT_EQ(runHost("zmatlxlib0600 open 0 7"), "open -38 0\n");
    EXPECT_EQ(tlxClose(first), 0);
    EXPECT_EQ(runHost("zmatlxlib0600 open 0 7 close"), "open 0 1\nclose 0\n");
    TlxHandle again = tlxOpen(nullptr, 0, 0, tlx_VDISK);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(tlxClose(again), 0);
}

TEST(ClassicOpen, TheGenerationsClaimSeparately) {
    int32_t status = 1;
    TlxHandle older = tlxOpen(&status, 0, 0, tlx_VDISK);
    ASSERT_NE(older, nullptr);
    // The newer generation's library in this process...
    void* newer = zplat::loadLibrary("zmatlxlib0700");
    ASSERT_NE(newer, nullptr);
    auto open = reinterpret_cast<TlxFn_tlxOpen>(zplat::findSymbol(newer, "tlxOpen"));
    auto close = reinterpret_cast<TlxFn_tlxClose>(zplat::findSymbol(newer, "tlxClose"));
    ASSERT_TRUE(open && close);
    TlxHandle h = open(&status, 0, 0, tlx_DISK5);
    EXPECT_EQ(status, 0);
    ASSERT_NE(h, nullptr);
    // ...and in another one, while this one holds both claims.
    EXPECT_EQ(runHost("zmatlxlib0700 open 0 9"), "open -38 0\n");
    EXPECT_EQ(runHost("zmatlxlib0600 open 0 7"), "open -38 0\n");
    EXPECT_EQ(close(h), 0);
    EXPECT_EQ(runHost("zmatlxlib0700 open 0 9"), "open 0 1\n");
    zplat::freeLibrary(newer);
    EXPECT_EQ(tlxClose(older), 0);
}

TEST_F(ClassicFileSetTest, PartitionWritesPlainVersionNumbers) {
    VolumeBuilder volume(30000, "LOG00000.ZTF", 3);
    EXPECT_EQ(open(volume), 0x0300u);
    ASSERT_EQ(tlxPartitionDisk(handle_, nullptr, 2), 0);
    EXPECT_TRUE(traced("writeCleanTrack: 4"));
    const uint32_t tracks[2][2] = {{0, 15000}, {15001, 30000}};
    for (const auto& track : tracks) {
        Sector vdb = volume.get(track[0]);
        EXPECT_EQ(tlx::le16(vdb.data()), 4);
        EXPECT_EQ(tlx::le16(vdb.data() + 18), 4);
        EXPECT_EQ(tlx::le16(vdb.data() + 20), 2);
        EXPECT_EQ(tlx::le32(vdb.data() + 26), 15000u);
        EXPECT_EQ(tlx::le32(vdb.data() + 30), 15001u);
    }
    uint32_t count = 0;
    EXPECT_EQ(tlxGetTrackCount(handle_, &count), 0);
    EXPECT_EQ(count, 2u);
    uint32_t version = 0;
    EXPECT_EQ(tlxReopenDisk(handle_, &version), 0);
    EXPECT_EQ(version, 0x0400u);
    // Clearing a track of a multi-track volume keeps the word 4.
    EXPECT_EQ(tlxClearDataTrack(handle_, 1), 0);
    EXPECT_EQ(tlx::le16(volume.get(15001).data()), 4);

    ASSERT_EQ(tlxPartitionDisk(handle_, nullptr, 1), 0);
    EXPECT_TRUE(traced("writeCleanTrack: 3"));
    Sector vdb = volume.get(0);
    EXPECT_EQ(tlx::le16(vdb.data()), 3);
    EXPECT_EQ(tlx::le16(vdb.data() + 18), 0);
    EXPECT_EQ(tlx::le16(vdb.data() + 20), 0);
    EXPECT_EQ(tlxClearDataTrack(handle_, 0), 0);
    EXPECT_EQ(tlx::le16(volume.get(0).data()), 3);
    EXPECT_EQ(tlxValidateDisk(handle_, 0, 0), 0);
}

TEST_F(ClassicFileSetTest, ClearDataDiskOnAFileSetMakesOneTrack) {
    VolumeBuilder volume(30000, "LOGDAT00.ZTF", 3);
    open(volume);
    ASSERT_EQ(tlxPartitionDisk(handle_, nullptr, 3), 0);
    uint32_t result = 0;
    EXPECT_EQ(tlxClearDataDisk(handle_, &result), 0);
    EXPECT_EQ(tlx::le16(volume.get(0).data()), 3);
    uint32_t count = 0;
    EXPECT_EQ(tlxGetTrackCount(handle_, &count), 0);
    EXPECT_EQ(count, 1u);
    uint32_t t = 0;
    EXPECT_EQ(tlxGetRTC(handle_, &t), -37);
    EXPECT_TRUE(traced("tlxGetRTC failed with error 6: The handle is invalid.\n"));
    EXPECT_EQ(tlxConfigModeGetInterval(handle_, nullptr), -1);
}

TEST(ClassicProbe, VersionsOfAFileSetAndTheDeviceType) {
    TraceLines trace;
    struct Case {
        uint16_t word;
        uint32_t ztf, lif;
    } cases[] = {{3, 0x0300, 0x0500}, {4, 0x0400, 0x0500}, {0x0500, 0x0500, 0x0600}};
    for (const auto& c : cases) {
        VolumeBuilder volume(4, "LOGDAT00.ZTF", c.word);
        uint32_t ztf = 1, lif = 1;
        EXPECT_EQ(tlxProbeFileVersion((volume.dir() + "/").c_str(), &ztf, &lif), 0);
        EXPECT_EQ(ztf, c.ztf);
        EXPECT_EQ(lif, c.lif);
        EXPECT_EQ(trace.count("vol.version = " + std::to_string(c.word) + "\n"), 1u);
    }
    // The probe of a logger takes the older generation's type only.
    EXPECT_EQ(tlxProbeDeviceVersion(8, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(tlxProbeDeviceVersion(tlx_VEXA, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(trace.count("Open '\\\\.\\zcany0a.1' -> 2\n"), 10u);
}

TEST_F(ClassicFileSetTest, DatabaseFileOfTheOlderGeneration) {
    VolumeBuilder volume(64, "LOG00000.ZTF", 3);
    open(volume);
    const std::string area = volume.dir() + "/DATABASE.BIN";
    std::string src = zplat::makeTempDirectory("tlxdb");
    std::string out = zplat::makeTempDirectory("tlxdbout");
    const std::string file = src + "/network_configuration.dbc";
    ASSERT_TRUE(zplat::writeFile(file, std::string(600, 'q')));
    char name[13];
    // An empty area file counts as one whose size cannot be read.
    ASSERT_TRUE(zplat::writeFile(area, ""));
    EXPECT_EQ(tlxPutDbaseFile(handle_, 0, file.c_str()), -23);
    EXPECT_TRUE(traced("Could not get the size of the file.\n"));
    EXPECT_EQ(tlxGetDbaseFile(handle_, 0, out.c_str(), name), -23);
    EXPECT_EQ(tlxEraseDbaseFile(handle_, 0), -23);

    ASSERT_TRUE(zplat::writeFile(area, std::string(4 * 512, '\0')));
    ASSERT_EQ(tlxPutDbaseFile(handle_, 0, file.c_str()), 0);
    EXPECT_TRUE(traced(file + " contains 600 bytes.\n"));
    // Cut after the file's last byte: the partial last sector reads as far as
    // it goes.
    std::string bytes;
    ASSERT_TRUE(zplat::readFile(area, bytes));
    ASSERT_TRUE(zplat::writeFile(area, bytes.substr(0, 512 + 104)));
    std::memset(name, 0x7F, sizeof name);
    ASSERT_EQ(tlxGetDbaseFile(handle_, 0, out.c_str(), name), 0);
    // The twelve stored name bytes, nothing after them.
    EXPECT_EQ(std::string(name, 12), "network_.dbc");
    EXPECT_EQ(name[12], 0x7F);
    std::string back;
    ASSERT_TRUE(zplat::readFile(out + "/network_.dbc", back));
    EXPECT_EQ(back, std::string(600, 'q'));
    zplat::removeTree(src);
    zplat::removeTree(out);
}
