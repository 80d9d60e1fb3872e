// A host application's view of j1587bus: the library loaded by name, its
// functions looked up by their exported names, cables of the simulated
// machine on the channels, in this process and in a second one.
#include <gtest/gtest.h>

#include <string>

#include "CableMachine.h"
#include "FindExport.h"
#include "HostProgram.h"
#include "zplat/api.h"
#include "zplat/dynlib.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zplat/process.h"

namespace cabletest {
namespace {

struct Api {
    void(ZK_STDCALL* initialize)() = nullptr;
    int(ZK_STDCALL* open)(int, int) = nullptr;
    int(ZK_STDCALL* close)(int) = nullptr;
    int(ZK_STDCALL* firmware)(int, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*,
                              uint8_t*) = nullptr;
    int(ZK_STDCALL* setBitrate)(int, uint32_t) = nullptr;
    int(ZK_STDCALL* busOn)(int) = nullptr;
    int(ZK_STDCALL* busOff)(int) = nullptr;
    int(ZK_STDCALL* readTimer)(int) = nullptr;
    int(ZK_STDCALL* write)(int, uint8_t*, uint32_t, uint32_t, uint32_t) = nullptr;
    int(ZK_STDCALL* read)(int, uint8_t*, int*, uint8_t*, uint32_t) = nullptr;
    int(ZK_STDCALL* sync)(int, uint8_t*, uint32_t) = nullptr;
    int(ZK_STDCALL* configure)(int, uint32_t) = nullptr;
    int(ZK_STDCALL* canHandle)(int, int*) = nullptr;
};

class HostTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Loaded once for the process, as a host application would.
        library_ = zplat::loadLibrary("j1587bus");
        ASSERT_NE(library_, nullptr);
        auto find = [](auto& fn, const char* name) { findExport(library_, fn, name); };
        find(api_.initialize, "j1587InitializeLibrary");
        find(api_.open, "j1587OpenChannel");
        find(api_.close, "j1587Close");
        find(api_.firmware, "j1587GetFirmwareVersion");
        find(api_.setBitrate, "j1587SetBitrate");
        find(api_.busOn, "j1587BusOn");
        find(api_.busOff, "j1587BusOff");
        find(api_.readTimer, "j1587ReadTimer");
        find(api_.write, "j1587WriteMessageWait");
        find(api_.read, "j1587ReadMessageWait");
        find(api_.sync, "j1587WriteSync");
        find(api_.configure, "j1587Configure");
        find(api_.canHandle, "j1587GetCanHandle");
        api_.initialize();
        api_.initialize(); // later calls do nothing
    }
    void SetUp() override { ASSERT_NE(library_, nullptr); }
    void TearDown() override {
        for (int h = 0; h < 64; ++h)
            api_.close(h);
    }

    int write(int h, Bytes m, uint32_t priority = 3) {
        return api_.write(h, m.data(), static_cast<uint32_t>(m.size()), priority, 1000);
    }
    // Reads until a message comes (a read without traffic gives up soon).
    int read(int h, Bytes* data, Bytes* info) {
        data->assign(4095, 0);
        info->assign(16, 0);
        int result = -1;
        for (int i = 0; i < 100 && result == -1; ++i) {
            int length = 0;
            result = api_.read(h, data->data(), &length, info->data(), 1000);
            data->resize(result == 0 ? static_cast<size_t>(length) : 0);
        }
        return result;
    }
    zsim::j1587cable::CableStatus cable(const char* name = "cable") {
        return zsim::j1587cable::status(machine(), name).value_or(zsim::j1587cable::CableStatus{});
    }

    static inline void* library_ = nullptr;
    static inline Api api_;
};

TEST_F(HostTest, ASessionWithTheCable) {
    int h = api_.open(kCableChannel, 1 | 4 | 8);
    ASSERT_EQ(h, 0);
    uint8_t v[6] = {9, 9, 9, 9, 9, 9};
    ASSERT_EQ(api_.firmware(h, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
    EXPECT_EQ(Bytes(v, v + 6), Bytes(6, 0));
    EXPECT_EQ(cable().operationMode, 1);

    ASSERT_EQ(api_.setBitrate(h, 10400), 0);
    ASSERT_EQ(api_.busOn(h), 0);
    ASSERT_EQ(api_.firmware(h, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
    EXPECT_EQ(Bytes(v, v + 6), (Bytes{1, 4, 0, 2, 3, 1}));
    EXPECT_TRUE(cable().applicationRunning);
    EXPECT_EQ(cable().divisor, 385);
    ASSERT_EQ(api_.configure(h, 0x20), 0);

    // Out: a short and a segmented message.
    Bytes shortMessage = {0x80, 0x54, 0x01};
    Bytes longMessage;
    for (int i = 0; i < 30; ++i)
        longMessage.push_back(static_cast<uint8_t>(0x80 + i));
    size_t before = zsim::j1587cable::lineMessages(machine(), "cable").size();
    ASSERT_EQ(write(h, shortMessage, 8), 0);
    ASSERT_EQ(write(h, longMessage, 2), 0);
    auto line = zsim::j1587cable::lineMessages(machine(), "cable");
    ASSERT_EQ(line.size(), before + 2);
    EXPECT_EQ(line[before].bytes, shortMessage);
    EXPECT_EQ(line[before].priority, 8);
    EXPECT_EQ(line[before].bitRate, 10390u);
    EXPECT_EQ(line[before + 1].bytes, longMessage);
    Bytes report(16);
    ASSERT_EQ(api_.sync(h, report.data(), 1000), 0);
    EXPECT_EQ(report[0], 1);
    EXPECT_EQ(report[3], 0);

    // In: a short and a segmented message, MIDs configured.
    zsim::j1587cable::HeardMessage heard;
    heard.bitRate = 10400;
    heard.bytes = {0x8A, 0x11, 0x22};
    heard.bytes.push_back(checksum({0x11, 0x22}));
    std::string why;
    ASSERT_TRUE(zsim::j1587cable::hear(machine(), "cable", heard, &why)) << why;
    heard.bytes = {0x30};
    for (int i = 0; i < 25; ++i)
        heard.bytes.push_back(static_cast<uint8_t>(i));
    heard.bytes.push_back(0x55); // not the checksum
    ASSERT_TRUE(zsim::j1587cable::hear(machine(), "cable", heard, &why)) << why;
    Bytes data, info;
    ASSERT_EQ(read(h, &data, &info), 0);
    EXPECT_EQ(data, (Bytes{0x11, 0x22}));
    EXPECT_EQ(info[2], 10);
    EXPECT_EQ(info[1], 0x40 | 0x10);
    ASSERT_EQ(read(h, &data, &info), 0);
    EXPECT_EQ(data, Bytes(heard.bytes.begin() + 1, heard.bytes.end() - 1));
    EXPECT_EQ(info[2], 0x30);
    EXPECT_EQ(info[1], 0x80);
    EXPECT_EQ(info[12] | info[13] << 8, 9600); // what the library reports

    int canHandle = -1;
    ASSERT_EQ(api_.canHandle(h, &canHandle), 0);
    EXPECT_GE(canHandle, 0);
    EXPECT_GE(api_.readTimer(h), 0);
    ASSERT_EQ(api_.busOff(h), 0);
    EXPECT_FALSE(cable().applicationRunning);
    EXPECT_EQ(write(h, shortMessage), -3);
    ASSERT_EQ(api_.setBitrate(h, 9600), 0);
    EXPECT_EQ(api_.close(h), 0);
    EXPECT_EQ(api_.close(h), -14);
}

TEST_F(HostTest, ErrorPaths) {
    EXPECT_EQ(api_.open(kNoCableChannel, 1), -8);
    EXPECT_EQ(api_.open(kCableChannel, 4), -7);
    EXPECT_EQ(api_.busOn(0), -14);
    EXPECT_EQ(api_.configure(63, 0), -14);
    int canHandle = 0;
    EXPECT_EQ(api_.canHandle(-1, &canHandle), -14);

    // A cable that does not answer the status command: bus on times out.
    int h = api_.open(kNoStatusCableChannel, 1);
    ASSERT_EQ(h, 0);
    EXPECT_EQ(api_.busOn(h), -11);
    EXPECT_EQ(api_.close(h), 0);

    // A cable that never says clear to send: a segmented message times out
    // after its first segment; the next message cannot begin.
    h = api_.open(kMuteCableChannel, 2);
    ASSERT_EQ(api_.busOn(h), 0);
    EXPECT_EQ(cable("mute").operationMode, 2);
    EXPECT_EQ(write(h, Bytes(20, 0x80)), -11);
    EXPECT_EQ(write(h, {0x80, 1}), -11);
    EXPECT_EQ(api_.close(h), 0);
}

// The test host program in a process of its own.
class OtherProcess : public HostProgram {
  public:
    explicit OtherProcess(const std::string& stopFile)
        : HostProgram(J1587HOST_PATH, stopFile, "close=") {}
};

TEST_F(HostTest, TheCableServesAnotherProcess) {
    size_t before = zsim::j1587cable::lineMessages(machine(), "cable").size();
    OtherProcess other(zplat::joinPath(rootDirectory(), "stop"));
    ASSERT_TRUE(other.start(std::to_string(kCableChannel) +
                            " write 80c0ffee write 800102030405060708090a0b0c"));
    ASSERT_EQ(other.line("open="), "open=0");
    ASSERT_EQ(other.line("buson="), "buson=0");
    ASSERT_EQ(other.line("write="), "write=0");
    ASSERT_EQ(other.line("write="), "write=0");
    ASSERT_EQ(other.line("ready"), "ready");

    // The cable ran in the other process; its state and line are the machine's.
    EXPECT_TRUE(cable().applicationRunning);
    auto line = zsim::j1587cable::lineMessages(machine(), "cable");
    ASSERT_EQ(line.size(), before + 2);
    EXPECT_EQ(line[before].bytes, (Bytes{0x80, 0xC0, 0xFF, 0xEE}));
    EXPECT_EQ(line[before + 1].bytes.size(), 13u);

    hear({0x80, 0x12, 0x34, checksum({0x80, 0x12, 0x34})});
    Bytes longer(40, 0x21);
    longer.push_back(checksum(longer));
    hear(longer);
    EXPECT_EQ(other.line("read="), "read=801234 mid=0 flags=0x00");
    std::string hex;
    for (int i = 0; i < 40; ++i)
        hex += "21";
    EXPECT_EQ(other.line("read="), "read=" + hex + " mid=0 flags=0x00");
    other.stop();
    EXPECT_FALSE(cable().applicationRunning);
}

} // namespace
} // namespace cabletest
