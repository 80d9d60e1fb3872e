#include <cstring>

#include "FdTestSupport.h"
#include "zplat/files.h"

using namespace tlxtest;

namespace {

std::vector<uint8_t> blob(std::vector<std::pair<uint32_t, uint32_t>> blocks, bool end = true) {
    std::vector<uint8_t> b;
    for (auto [id, len] : blocks) {
        size_t at = b.size();
        b.resize(at + std::max<uint32_t>(len, 8), 0xA5);
        tlx::putLe32(b.data() + at, id);
        tlx::putLe32(b.data() + at + 4, len);
    }
    if (end) {
        size_t at = b.size();
        b.resize(at + 8, 0);
        tlx::putLe32(b.data() + at, 0x72648AC5);
    }
    return b;
}

} // namespace

TEST_F(FileSetTest, ConfigurationInParamLif) {
    VolumeBuilder volume(64);
    open(volume);
    struct Case {
        std::vector<uint8_t> data;
        int32_t write, read;
        size_t length, fileSize;
    } cases[] = {
        {blob({{1, 16}}), 0, 0, 24, 24 + 1000},       {blob({{1, 504}}), 0, 0, 512, 512 + 1024},
        {blob({{0, 16}}, false), 0, 0, 0, 16 + 1008}, {blob({{1, 0}}), -41, 0, 0, 0},
        {blob({{1, 16}}, false), -41, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tlxWriteConfig(handle_, c.data.data(), c.data.size()), c.write);
        if (c.write != 0)
            continue;
        zplat::FileStatus st;
        ASSERT_TRUE(zplat::fileStatus(volume.dir() + "/PARAM.LIF", &st));
        EXPECT_EQ(static_cast<size_t>(st.size), c.fileSize);
        std::vector<uint8_t> back(4096, 0);
        size_t length = 99;
        EXPECT_EQ(tlxReadConfig(handle_, back.data(), back.size(), &length), c.read);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(std::memcmp(back.data(), c.data.data(), c.length), 0);
    }
    // A buffer shorter than the blob reads only its bytes: incomplete.
    auto b = blob({{1, 16}});
    ASSERT_EQ(tlxWriteConfig(handle_, b.data(), b.size()), 0);
    uint8_t small[10];
    size_t length = 0;
    EXPECT_EQ(tlxReadConfig(handle_, small, sizeof small, &length), -41);
    EXPECT_EQ(tlxReadConfig(handle_, nullptr, 10, &length), -3);
}

TEST_F(FileSetTest, DatabaseFileRoundTrip) {
    VolumeBuilder volume(64);
    open(volume);
    ASSERT_TRUE(zplat::writeFile(volume.dir() + "/DATABASE.BIN", std::string(8 * 512, '\0')));
    std::string src = zplat::makeTempDirectory("tlxdb");
    for (size_t size : {1u, 496u, 497u, 2000u}) {
        std::string content;
        for (size_t i = 0; i < size; ++i)
            content += static_cast<char>('a' + i % 26);
        std::string file = src + "/network_configuration.dbc";
        ASSERT_TRUE(zplat::writeFile(file, content));
        ASSERT_EQ(tlxPutDbaseFile(handle_, 0, file.c_str()), 0) << size;
        char name[13] = {};
        std::string out = zplat::makeTempDirectory("tlxdbout");
        ASSERT_EQ(tlxGetDbaseFile(handle_, 0, out.c_str(), name), 0);
        EXPECT_STREQ(name, "network_.dbc");
        std::string back;
        ASSERT_TRUE(zplat::readFile(out + "/network_.dbc", back));
        EXPECT_EQ(back, content) << size;
        zplat::removeTree(out);
    }
    // The header sector alone holds 496 bytes; 497 need the next sector.
    std::string area;
    ASSERT_TRUE(zplat::readFile(volume.dir() + "/DATABASE.BIN", area));
    EXPECT_EQ(tlx::le32(reinterpret_cast<const uint8_t*>(area.data())), 2000u);
    EXPECT_EQ(tlxPutDbaseFile(handle_, 1, src.c_str()), -33);
    char name[13];
    EXPECT_EQ(tlxGetDbaseFile(handle_, 1, src.c_str(), name), -33);
    EXPECT_EQ(tlxEraseDbaseFile(handle_, 0), 0);
    EXPECT_EQ(tlxGetDbaseFile(handle_, 0, src.c_str(), name), -33);
    // A file larger than the area.
    ASSERT_TRUE(zplat::writeFile(src + "/big.dbc", std::string(20000, 'x')));
    EXPECT_EQ(tlxPutDbaseFile(handle_, 0, (src + "/big.dbc").c_str()), -32);
    zplat::removeTree(src);
}

TEST_F(FileSetTest, DatabaseNameThatWouldLeaveTheFolderIsRefused) {
    VolumeBuilder volume(64);
    open(volume);
    std::string area(4 * 512, '\0');
    tlx::putLe32(reinterpret_cast<uint8_t*>(area.data()), 5);
    std::memcpy(area.data() + 4, "..\\evil.txt", 11);
    ASSERT_TRUE(zplat::writeFile(volume.dir() + "/DATABASE.BIN", area));
    std::string out = zplat::makeTempDirectory("tlxdbout");
    char name[13];
    EXPECT_EQ(tlxGetDbaseFile(handle_, 0, out.c_str(), name), -33);
    zplat::removeTree(out);
}

TEST(TlxProbeFileVersion, VersionsFromTheFirstVolumeFile) {
    struct Case {
        uint16_t word;
        uint32_t ztf, lif;
    } cases[] = {{0x0400, 0x0400, 0x0500}, {5, 0x0500, 0x0600}, {0x0500, 0x0500, 0x0600}};
    for (const auto& c : cases) {
        VolumeBuilder volume(4);
        Sector vdb = volume.get(0);
        tlx::putLe16(vdb.data(), c.word);
        volume.put(0, vdb);
        uint32_t ztf = 1, lif = 1;
        EXPECT_EQ(tlxProbeFileVersion((volume.dir() + "/").c_str(), &ztf, &lif), 0);
        EXPECT_EQ(ztf, c.ztf);
        EXPECT_EQ(lif, c.lif);
        EXPECT_EQ(tlxProbeFileVersion(volume.path().c_str(), &ztf, &lif), 0);
        EXPECT_EQ(ztf, c.ztf);
    }
    uint32_t ztf = 1, lif = 1;
    std::string empty = zplat::makeTempDirectory("tlxprobe");
    EXPECT_EQ(tlxProbeFileVersion((empty + "/").c_str(), &ztf, &lif), -1);
    EXPECT_EQ(ztf, 0u);
    zplat::removeTree(empty);
    EXPECT_EQ(tlxProbeDeviceVersion(9, 0, nullptr, nullptr, nullptr), -1);
}
