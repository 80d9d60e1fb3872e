// The parameter-record protocol against the simulated record devices:
// requests as sent, the session, passwords, and what the memory keeps.
#include <gtest/gtest.h>

#include "ParamTestSupport.h"
#include "paramtools/ParamRecordProtocol.h"
#include "zsim/driver.h"
#include "zsim/paramstore.h"

namespace {

using namespace paramtools;
using paramtest::CapturedStreams;

class RecordProtocol : public paramtest::ParamToolTest {
  protected:
    void SetUp() override {
        ParamToolTest::SetUp();
        clearLog();
    }
    void TearDown() override {
        if (h_ != kInvalidDevice)
            zplat::closeDevice(h_);
    }
    DeviceHandle open(const std::string& driver = "zcany") {
        h_ = rec_.open_device(driver, 0, true, 1);
        EXPECT_NE(h_, kInvalidDevice);
        return h_;
    }
    std::optional<zsim::ParamEntry> stored(const std::string& device, uint8_t type, uint16_t oem) {
        return zsim::ParamArea(paramMemory(device)).find(type, oem);
    }

    CapturedStreams streams_;
    Console con_{streams_};
    ParamRecordProtocol rec_{con_, "hQMVe8"};
    DeviceHandle h_ = kInvalidDevice;
};

TEST_F(RecordProtocol, OpensThePathOfTheModeWithoutSharingAndRetriesHalfASecondApart) {
    struct Case {
        const char* driver;
        bool programming;
        const char* path;
    } cases[] = {{"zcany", true, "\\\\.\\zcany0.exclusive"},
                 {"zcanyr", true, "\\\\.\\zcanyr0.prog"},
                 {"zcany", false, "\\\\.\\zcany0.info"}};
    for (const Case& c : cases) {
        clearLog();
        DeviceHandle h = rec_.open_device(c.driver, 0, c.programming, 5);
        ASSERT_NE(h, kInvalidDevice) << c.path;
        auto log = machine().requestLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().target, zsim::parseDevicePath(c.path)->text);
        EXPECT_TRUE(paramtest::contains(log.back().args, "share=0")) << log.back().args;
        zplat::closeDevice(h);
    }
    EXPECT_TRUE(streams_.sleeps().empty());

    EXPECT_EQ(rec_.open_device("zcany", 7, true, 5), kInvalidDevice);
    EXPECT_EQ(streams_.sleeps(), std::vector<uint32_t>(5, 500));
    EXPECT_EQ(rec_.open_device("zcany", 0, true, 0), kInvalidDevice);
    EXPECT_EQ(streams_.sleeps().size(), 5u);
}

TEST_F(RecordProtocol, TheSessionSubCommandIsSentAsItsLowByte) {
    DeviceHandle h = open();
    EXPECT_EQ(rec_.parameter_programming_ctrl(h, 0x102), 0); // begins
    EXPECT_EQ(rec_.parameter_programming_ctrl(h, 0x104), 0); // commits
    auto sent = requests("zcany0", kIoctlParamSession);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].in, std::string("\x04\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(rec_.end_parameter_session(h), 0);
    // Ending twice: the device has no session open.
    EXPECT_EQ(rec_.end_parameter_session(h), -1);
    EXPECT_EQ(streams_.out(),
              "Error: parameter_programming_ctrl failed subCmd = 5, ok=0x1, status=0x3)\n");
}

TEST_F(RecordProtocol, UserDataBelongsToOemUsers100To200) {
    addUser("zcany0", 100, "pw-100");
    addUser("zcany0", 200, "pw-200");
    DeviceHandle h = open();
    ASSERT_EQ(rec_.begin_parameter_session(h), 0);
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(rec_.set_user_data(h, data, 8, 99), -1);
    EXPECT_EQ(rec_.set_user_data(h, data, 8, 201), -1);
    EXPECT_EQ(rec_.set_user_data(h, data, 9, 150), -1);
    EXPECT_EQ(rec_.erase_user_data(h, 99), -1);
    EXPECT_TRUE(requests("zcany0", kIoctlParamWrite).empty());
    EXPECT_TRUE(requests("zcany0", kIoctlParamErase).empty());

    for (uint16_t oem : {100, 200}) {
        ASSERT_EQ(rec_.send_password(h, oem == 100 ? "pw-100" : "pw-200", oem), 0);
        EXPECT_EQ(rec_.set_user_data(h, data, 8, oem), 0) << oem;
    }
    // Written only once the session is committed.
    EXPECT_FALSE(stored("zcany0", 1, 100));
    ASSERT_EQ(rec_.commit_parameters(h), 0);
    ASSERT_EQ(rec_.end_parameter_session(h), 0);
    auto e = stored("zcany0", 1, 200);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->data, std::string("\1\2\3\4\5\6\7\x08", 8));
    auto w = requests("zcany0", kIoctlParamWrite);
    ASSERT_EQ(w.size(), 2u);
    std::string expected(40, '\0');
    expected[4] = 100;
    expected[8] = 1;
    expected[12] = 8;
    expected.replace(16, 8, std::string("\1\2\3\4\5\6\7\x08", 8));
    EXPECT_EQ(w[0].in, expected);
}

TEST_F(RecordProtocol, AWrongPasswordShowsInTheWritesAndAnEndedSessionKeepsNothing) {
    addUser("zcany0", 150, "right!");
    DeviceHandle h = open();
    const uint8_t data[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_EQ(rec_.send_password(h, "wrong!", 150), 0); // the request itself succeeds
    EXPECT_EQ(rec_.set_user_data(h, data, 8, 150), -1); // outside a session
    ASSERT_EQ(rec_.begin_parameter_session(h), 0);
    EXPECT_EQ(rec_.set_user_data(h, data, 8, 150), -1); // not authorized
    ASSERT_EQ(rec_.send_password(h, "right!", 150), 0);
    EXPECT_EQ(rec_.set_user_data(h, data, 8, 150), 0);
    ASSERT_EQ(rec_.end_parameter_session(h), 0);
    EXPECT_FALSE(stored("zcany0", 1, 150));
    EXPECT_EQ(streams_.out(), "Error: Download failed (len=0x8, ok=0x1, status=0x3)\n"
                              "Error: Download failed (len=0x8, ok=0x1, status=0x4)\n");
}

TEST_F(RecordProtocol, PasswordsNeverReachTheRequestLog) {
    addUser("zcany0", 150, "right!");
    DeviceHandle h = open();
    ASSERT_EQ(rec_.begin_parameter_session(h), 0);
    ASSERT_EQ(rec_.send_password(h, "right!", 150), 0);
    ASSERT_EQ(rec_.set_new_user(h, 160, "newpw1", 150), 0);
    ASSERT_EQ(rec_.end_parameter_session(h), 0);
    ASSERT_FALSE(requests("zcany0", kIoctlPassword).empty());
    for (const zsim::RequestRecord& r : machine().requestLog()) {
        EXPECT_EQ(r.in.find("right!"), std::string::npos) << r.key;
        EXPECT_EQ(r.in.find("newpw1"), std::string::npos) << r.key;
    }
}

TEST_F(RecordProtocol, ChannelEightUsesTheLastTypesOfBothNameLayouts) {
    DeviceHandle h = open();
    uint8_t name[28] = {};
    std::memcpy(name, "A name of twenty-seven char", 27);
    ASSERT_EQ(rec_.set_channel_name(h, 8, name), 0);
    ASSERT_EQ(rec_.commit_parameters(h), 0);
    ASSERT_EQ(rec_.end_parameter_session(h), 0);
    auto first = stored("zcany0", 18, 199), second = stored("zcany0", 19, 199);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->data, "A name of twen");
    EXPECT_EQ(first->data + second->data, std::string(reinterpret_cast<char*>(name), 28));
    EXPECT_TRUE(paramtest::contains(streams_.out(), "set_channel_name (18): 41 20 6E 61 6D 65 "));
    zplat::closeDevice(h);

    ParamRecordProtocol fd(con_, "t7k!u4");
    h_ = fd.open_device("zcanf", 0, true, 1);
    ASSERT_NE(h_, kInvalidDevice);
    uint8_t name24[24] = {'F', 'D'};
    ASSERT_EQ(fd.begin_parameter_session(h_), 0);
    ASSERT_EQ(fd.send_password(h_, "t7k!u4", 199), 0);
    ASSERT_EQ(fd.write_channel_name24(h_, 8, name24), 0);
    ASSERT_EQ(fd.commit_parameters(h_), 0);
    auto e = stored("zcanf0", 10, 199);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->data.size(), 24u);
}

TEST_F(RecordProtocol, AFullMemoryAnswersStatusFive) {
    // A small memory: the factory records take 88 bytes, a 14-byte name record 20.
    std::string hw = zsim::defaultHardwareText();
    hw.replace(hw.find("param_bytes = 2048"), 18, "param_bytes = 160");
    std::string error;
    ASSERT_TRUE(machine().setup(hw, true, &error)) << error;
    DeviceHandle h = open();
    uint8_t name[28] = {'x'};
    ASSERT_EQ(rec_.set_channel_name(h, 0, name), 0);
    ASSERT_EQ(rec_.commit_parameters(h), 0);
    ASSERT_EQ(rec_.end_parameter_session(h), 0);
    EXPECT_EQ(rec_.set_channel_name(h, 1, name), -3);
    EXPECT_TRUE(paramtest::contains(
        streams_.out(),
        "Error: Download failed (len=0xe, ok=0x1, status=0x5)\nParameter memory FULL!!\n"));
}

TEST_F(RecordProtocol, ReadsGiveTheFirstWordAndNeverAPassword) {
    DeviceHandle h = open();
    uint32_t value = 0;
    EXPECT_EQ(rec_.read_parameter(h, 1, kTypeSerialNumber, &value), 0);
    EXPECT_EQ(value, 10234u);
    // The channel-name user's records need its password first.
    EXPECT_EQ(rec_.read_parameter(h, 199, 2, &value), 1);
    ASSERT_EQ(rec_.send_password(h, "hQMVe8", 199), 0);
    EXPECT_EQ(rec_.read_parameter(h, 199, 2, &value), 0);
    rec_.list_parameters(h);
    EXPECT_EQ(streams_.out(), ""); // no names yet; the password record is not listed
}

} // namespace
