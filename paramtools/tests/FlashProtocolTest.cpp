// The flash-programming protocol against the simulated flash devices: the
// requests as sent, the modes and guard words the device insists on, and
// the record lines of the listing.
#include <gtest/gtest.h>

#include <cstring>

#include "ParamTestSupport.h"
#include "paramtools/FlashProtocol.h"
#include "zsim/paramstore.h"

namespace {

using namespace paramtools;
using paramtest::CapturedStreams;
using paramtest::contains;

GuardWords shippedGuards() {
    return flashGuardWords();
}

class Flash : public paramtest::ParamToolTest {
  protected:
    void SetUp() override {
        ParamToolTest::SetUp();
        h_ = fp_.open_device("zcanl", 0, true);
        clearLog();
    }
    void TearDown() override { zplat::closeDevice(h_); }

    CapturedStreams streams_;
    Console con_{streams_};
    FlashProtocol fp_{con_, "hQMVe8", shippedGuards()};
    DeviceHandle h_ = kInvalidDevice;
};

TEST_F(Flash, AChunkAboveSixteenBytesIsNotSent) {
    uint8_t data[17] = {};
    int32_t status = 0;
    EXPECT_EQ(fp_.zcaneio_download(h_, &status, 0xFF8000, 17, data), -1);
    EXPECT_EQ(fp_.zcaneio_upload(h_, &status, 0xFF8000, 17, data), -1);
    EXPECT_TRUE(requests("zcanl0", kIoctlFlashDownload).empty());
    EXPECT_TRUE(requests("zcanl0", kIoctlFlashUpload).empty());
}

TEST_F(Flash, UserDataIsOneRecordAtAddress42) {
    addUser("zcanl0", 100, "pass01");
    ASSERT_EQ(fp_.start_firmware_stub(h_), 0);
    ASSERT_EQ(fp_.parameter_write_mode(h_), 0);
    ASSERT_EQ(fp_.send_password(h_, "pass01", 100), 0);
    const uint8_t data[8] = {0xDE, 0xAD, 0xBE, 0xEF, 0, 1, 2, 3};
    ASSERT_EQ(fp_.set_user_data(h_, data, 8, 100), 0);
    auto sent = requests("zcanl0", kIoctlFlashDownload);
    ASSERT_EQ(sent.size(), 1u);
    std::string expected(32, '\0');
    expected[8] = 42;
    expected[12] = 12;
    expected[16] = 1;
    expected[17] = 8;
    expected[18] = 100;
    std::memcpy(&expected[20], data, 8);
    EXPECT_EQ(sent[0].in, expected);
    // Stored at once, with its CRC over the header and the data.
    auto e = zsim::ParamArea(paramMemory("zcanl0").substr(0, 0x2000)).find(1, 100);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->data, std::string(reinterpret_cast<const char*>(data), 8));
}

TEST_F(Flash, PasswordsNeverReachTheRequestLog) {
    addUser("zcanl0", 100, "pass01");
    ASSERT_EQ(fp_.start_firmware_stub(h_), 0);
    ASSERT_EQ(fp_.parameter_write_mode(h_), 0);
    ASSERT_EQ(fp_.send_password(h_, "pass01", 100), 0);
    ASSERT_EQ(fp_.set_new_user(h_, 120, "newpw1", 100), 0);
    ASSERT_FALSE(requests("zcanl0", kIoctlFlashDownload).empty());
    for (const zsim::RequestRecord& r : machine().requestLog()) {
        EXPECT_EQ(r.in.find("pass01"), std::string::npos) << r.key;
        EXPECT_EQ(r.in.find("newpw1"), std::string::npos) << r.key;
    }
}

TEST_F(Flash, TheDeviceWantsTheGuardWordsAndTheStopCommandZeros) {
    Console con(streams_);
    FlashProtocol other(con, "hQMVe8", GuardWords{1, 2, 3});
    EXPECT_EQ(other.start_firmware_stub(h_), -1);
    EXPECT_EQ(streams_.out(), "< flash programming (r=0, status=1)\n");
    ASSERT_EQ(fp_.start_firmware_stub(h_), 0);
    auto start = requests("zcanl0", kIoctlFlashCommand).back().in;
    const GuardWords g = shippedGuards();
    EXPECT_EQ(le32(reinterpret_cast<const uint8_t*>(&start[16])), g.first);
    EXPECT_EQ(le32(reinterpret_cast<const uint8_t*>(&start[12])), g.second);
    EXPECT_EQ(le32(reinterpret_cast<const uint8_t*>(&start[20])), g.third);

    DeviceHandle h = h_;
    h_ = fp_.open_device("zcanl", 0, false); // the info path, for the tear-down
    EXPECT_EQ(fp_.close_programming(h), -1);
    auto stop = requests("zcanl0", kIoctlFlashCommand).back().in;
    EXPECT_EQ(stop, std::string("\0\0\0\0\x03\0\0\0", 8) + std::string(16, '\0'));
}

TEST_F(Flash, RecordsNeedTheStubAndTheirMode) {
    addUser("zcanl0", 150, "pass01");
    ASSERT_EQ(fp_.send_password(h_, "pass01", 150), 0);
    const uint8_t data[8] = {1};
    EXPECT_EQ(fp_.set_user_data(h_, data, 8, 150), -1); // no stub
    EXPECT_EQ(fp_.parameter_erase_mode(h_), -1);
    ASSERT_EQ(fp_.start_firmware_stub(h_), 0);
    ASSERT_EQ(fp_.parameter_erase_mode(h_), 0);
    EXPECT_EQ(fp_.set_user_data(h_, data, 8, 150), -1); // a write in erase mode
    EXPECT_EQ(fp_.erase_user_data(h_, 150), 0);
    EXPECT_EQ(streams_.out(), "Error: Download failed (len=0x8, r=0x0, status=0x2)\n"
                              "Unable to go into parameter erase mode (r=0, status=2)\n"
                              "Unable to cancel erase mode (r=0, status=2)\n"
                              "Error: Download failed (len=0x8, r=0x0, status=0x2)\n");
}

TEST_F(Flash, ErasingAnAreaEmptiesTheListing) {
    ASSERT_EQ(fp_.start_firmware_stub(h_), 0);
    ASSERT_EQ(fp_.erase_flash_area(h_, 1), 0);
    ASSERT_EQ(fp_.list_parameter_memory(h_), 0);
    EXPECT_EQ(streams_.out(), "\n\n----------------------------------------------------\n"
                              "Parameter\tOemID\tValue\n"
                              "----------------------------------------------------\n"
                              "----------------------------------------------------\n"
                              "[Info: params=0 erased=0 counter=0 highwater=0x0000]\n\n");
}

TEST_F(Flash, AnInvalidHandleEndsTheProgram) {
    try {
        fp_.verify(kInvalidDevice);
        FAIL() << "verify went on";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, -1);
    }
    EXPECT_EQ(streams_.out(),
              "verify(...): drv_handle == NULL || drv_handle == INVALID_HANDLE_VALUE\n");
}

std::vector<uint8_t> record(uint8_t type, uint16_t oem, std::vector<uint8_t> data) {
    std::vector<uint8_t> r = {static_cast<uint8_t>(6 + data.size()), type,
                              static_cast<uint8_t>(oem), static_cast<uint8_t>(oem >> 8)};
    for (uint8_t b : data)
        r.push_back(b);
    r.resize(r[0] + 1u, 0); // filler and CRC, not printed but for unknown records
    return r;
}

TEST(FlashRecordLines, EachKnownRecordHasItsLine) {
    struct Case {
        std::vector<uint8_t> record;
        int verbosity;
        const char* line;
        int result;
    } cases[] = {
        {record(0, 0, {1, 2}), 0, "", 0},
        {record(0, 0, {1, 2}), 1, "Removed *****************\n", 0},
        {record(123, 150, {1, 0, 'p', 'a', 's', 's', '0', '1'}), 0,
         "password for\t150\t0x0096 created by 0x0001\n", 0},
        {record(124, 1, {0x10, 0x27, 0, 0}), 0, "s/n    \t\t1\t10000\n", 0},
        {record(128, 1, {45}), 0, "hw type   \t1\t45\n", 0},
        {record(129, 1, {0x20, 0x04, 0, 0, 0x21, 0x93, 0x05, 0}), 0, "EAN   \t\t1\t59321420\n", 0},
        {record(133, 1, {3}), 0, "ch1 trans type\t1\t3\n", 0},
        {record(134, 1, {'B', 'R', 'I', 'S', 'L', ' ', 'L', 'T'}), 0, "Hwdesc\t\t1\tBRISL LT", 0},
        {record(136, 1, {'v', '2'}), 0, "v2\n", 0},
        {record(140, 1, {0x34, 0x12}), 0, "pid    \t\t1\t4660\n", 0},
        {record(2, 199, {'A', 'B'}), 0, "Unk:\t\t199\t0x08 02 c7 00 41 42 00 00 \n", -1},
        {record(124, 2, {1, 0, 0, 0}), 0, "Unk:\t\t2\t0x0a 7c 02 00 01 00 00 00 00 00 \n", -1},
    };
    for (const Case& c : cases) {
        CapturedStreams streams;
        Console con(streams);
        con.verbosity = c.verbosity;
        FlashProtocol fp(con, "hQMVe8", GuardWords{});
        EXPECT_EQ(fp.print_parameter_record(c.record.data()), c.result) << c.line;
        EXPECT_EQ(streams.out(), c.line);
    }
}

} // namespace
