// A host application's view of cpcglue32: the library loaded by name, its
// functions looked up by their exported names, a board on the simulated
// machine that meets an ostrel32 client on the same buses, on the device I/O
// road and on the legacy road, and the error paths.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CpcTestSupport.h"
#include "FindExport.h"
#include "cpcglue/CpcVcanLayer.h"
#include "ostrel32.h"
#include "zplat/api.h"
#include "zplat/dynlib.h"
#include "zplat/sync.h"

namespace {

using cpctest::CpcSimTest;

#pragma pack(push, 1)
struct Record { // CanpcRecord as an application declares it
    uint32_t identifier, dataLength, reserved8, lostCount;
    uint8_t data[8];
    uint32_t reserved24[3], busState, reserved40, canNumber, time;
};
#pragma pack(pop)
static_assert(sizeof(Record) == 52);

using Fn0 = int(ZK_STDCALL*)();
using Fn1 = int(ZK_STDCALL*)(int);
using Fn2 = int(ZK_STDCALL*)(int, int);
using Fn3 = int(ZK_STDCALL*)(int, int, int);
using Fn5 = int(ZK_STDCALL*)(int, int, int, int, int);
using Fn6 = int(ZK_STDCALL*)(int, int, int, int, int, int);
using Fn10 = int(ZK_STDCALL*)(int, int, int, int, int, int, int, int, int, int);

struct Api {
    int(ZK_STDCALL* initializeBoard)(int) = nullptr;
    Fn0 resetBoard = nullptr, closeBoard = nullptr, resetChip = nullptr, startChip = nullptr;
    int(ZK_STDCALL* initializeChip)(int, int, int, int, uint8_t) = nullptr;
    int(ZK_STDCALL* initializeChip2)(int, int, int, int, uint8_t) = nullptr;
    int(ZK_STDCALL* setAcceptance)(uint32_t, uint32_t, uint32_t, uint32_t) = nullptr;
    int(ZK_STDCALL* setOutputControl)(uint8_t) = nullptr;
    int(ZK_STDCALL* setOutputControl2)(uint8_t) = nullptr;
    int(ZK_STDCALL* readAc)(Record*) = nullptr;
    int(ZK_STDCALL* sendData)(uint32_t, int, int, uint8_t*) = nullptr;
    int(ZK_STDCALL* sendData2)(uint32_t, int, int, uint8_t*) = nullptr;
    int(ZK_STDCALL* sendRemote)(uint32_t, int, uint8_t) = nullptr;
    int(ZK_STDCALL* sendRemote2)(uint32_t, int, uint8_t) = nullptr;
    Fn0 reinitialize = nullptr, resetRcvFifo = nullptr, resetXmtFifo = nullptr,
        rcvFifoLevel = nullptr;
    int(ZK_STDCALL* getTime)(uint32_t*) = nullptr;
    int(ZK_STDCALL* getSerialNumber)(uint32_t*) = nullptr;
    int(ZK_STDCALL* getEventHandle)(void**) = nullptr;
    int(ZK_STDCALL* setTimerRate)(uint32_t) = nullptr;
    int(ZK_STDCALL* setChannelMap)(uint32_t, uint32_t) = nullptr;
    uint16_t(ZK_STDCALL* ncdOpenDriver)() = nullptr;
    uint16_t(ZK_STDCALL* ncdGetDriverConfig)(int*, void*) = nullptr;
    uint16_t(ZK_STDCALL* ncdSetChannelBitrate)(int, uint32_t, uint32_t) = nullptr;
    uint16_t(ZK_STDCALL* ncdGetState)(int) = nullptr;
};

// The names applications link: plain for the board, decorated on Windows for
// the channel map and the ncd* subset.
std::string decorated(const char* name, int bytes) {
#if defined(_WIN32)
    std::string text = "_";
    text += name;
    text += '@';
    text += std::to_string(bytes);
    return text;
#else
    (void)bytes;
    return name;
#endif
}

// The default machine's channels in the channel library: virtual0 a and b.
constexpr int32_t kClientBus0 = 6, kClientBus1 = 7;

class Host : public CpcSimTest {
  protected:
    void SetUp() override {
        CpcSimTest::SetUp();
        lib_ = zplat::loadLibrary("cpcglue32");
        ASSERT_NE(lib_, nullptr);
        find(api_.initializeBoard, "INIPC_initialize_board");
        find(api_.resetBoard, "CANPC_reset_board");
        find(api_.closeBoard, "INIPC_close_board");
        find(api_.resetChip, "CANPC_reset_chip");
        find(api_.initializeChip, "CANPC_initialize_chip");
        find(api_.initializeChip2, "CANPC_initialize_chip2");
        find(api_.setAcceptance, "CANPC_set_acceptance");
        find(api_.setOutputControl, "CANPC_set_output_control");
        find(api_.setOutputControl2, "CANPC_set_output_control2");
        find(api_.startChip, "CANPC_start_chip");
        find(api_.readAc, "CANPC_read_ac");
        find(api_.sendData, "CANPC_send_data");
        find(api_.sendData2, "CANPC_send_data2");
        find(api_.sendRemote, "CANPC_send_remote");
        find(api_.sendRemote2, "CANPC_send_remote2");
        find(api_.reinitialize, "CANPC_reinitialize");
        find(api_.resetRcvFifo, "CANPC_reset_rcv_fifo");
        find(api_.resetXmtFifo, "CANPC_reset_xmt_fifo");
        find(api_.rcvFifoLevel, "CANPC_read_rcv_fifo_level");
        find(api_.getTime, "CANPC_get_time");
        find(api_.getSerialNumber, "CANPC_get_serial_number");
        find(api_.getEventHandle, "CANPC_GetEventHandle");
        find(api_.setTimerRate, "CANPC_SetTimerRate");
        find(api_.setChannelMap, decorated("CANPC_SetChannelMap", 8).c_str());
        find(api_.ncdOpenDriver, decorated("ncdOpenDriver", 0).c_str());
        find(api_.ncdGetDriverConfig, decorated("ncdGetDriverConfig", 8).c_str());
        find(api_.ncdSetChannelBitrate, decorated("ncdSetChannelBitrate", 12).c_str());
        find(api_.ncdGetState, decorated("ncdGetState", 4).c_str());
        canInitializeLibrary();
    }
    void TearDown() override {
        for (canHandle h : clients_)
            canClose(h);
        canUnloadLibrary();
        if (lib_) {
            api_.closeBoard();
            zplat::freeLibrary(lib_);
        }
        CpcSimTest::TearDown();
    }
    template <class F> void find(F& fn, const char* name) { findExport(lib_, fn, name); }
    void legacyRoad() {
        useHardware(cpctest::hardware(true));
        cpctest::writeDriverList({});
    }
    // A board at 500 kbit/s on both channels, started.
    void startBoard() {
        ASSERT_EQ(api_.initializeBoard(0), 0);
        ASSERT_EQ(api_.resetChip(), 0);
        ASSERT_EQ(api_.initializeChip(1, 1, 13, 2, 1), 0);
        ASSERT_EQ(api_.initializeChip2(1, 1, 13, 2, 1), 0);
        ASSERT_EQ(api_.setOutputControl(0xFF), 0);
        ASSERT_EQ(api_.setOutputControl2(0x60), 0);
        ASSERT_EQ(api_.setAcceptance(0, 0, 0, 0), 0);
        ASSERT_EQ(api_.startChip(), 0);
    }
    canHandle client(int32_t channel) {
        canHandle h = canOpenChannel(channel, 0x20);
        EXPECT_GE(h, 0);
        EXPECT_EQ(canBusOn(h), canOK);
        clients_.push_back(h);
        return h;
    }
    // The next event the board reports (0 when none comes).
    int readEvent(Record* r) {
        for (int i = 0; i < 5000; ++i) {
            int kind = api_.readAc(r);
            if (kind != 0)
                return kind;
            machine().waitUntil([] { return false; }, 1);
        }
        return 0;
    }
    // The board's traffic with a channel-library client, on either road.
    void exchangeFrames(canHandle bus0, canHandle bus1);

    void* lib_ = nullptr;
    Api api_;
    std::vector<canHandle> clients_;
};

// The board's traffic with a channel-library client, on either road.
void Host::exchangeFrames(canHandle bus0, canHandle bus1) {
    const Api& api = api_;
    Record r{};
    uint8_t data[3] = {0x11, 0x22, 0x33};
    ASSERT_EQ(api.sendData(0x123, 0, 3, data), 0);
    int32_t id = 0;
    uint8_t got[8] = {};
    uint32_t dlc = 0, flags = 0, time = 0;
    ASSERT_EQ(canReadWait(bus0, &id, got, &dlc, &flags, &time, 5000), canOK);
    EXPECT_EQ(id, 0x123);
    EXPECT_EQ(dlc, 3u);
    EXPECT_EQ(got[2], 0x33);
    EXPECT_EQ(flags & canFRAME_EXTENDED, 0u);
    // The board's own confirmation: a standard data frame sent, on its first channel.
    EXPECT_EQ(readEvent(&r), 3);
    EXPECT_EQ(r.identifier, 0x123u);
    EXPECT_EQ(r.canNumber, 1u);

    uint8_t ext[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(canWrite(bus1, 0x1ABCDE, ext, 8, canFRAME_EXTENDED), canOK);
    std::memset(&r, 0, sizeof r);
    EXPECT_EQ(readEvent(&r), 9); // an extended data frame received
    EXPECT_EQ(r.identifier, 0x1ABCDEu);
    EXPECT_EQ(r.dataLength, 8u);
    EXPECT_EQ(r.data[7], 8);
    EXPECT_EQ(r.canNumber, 2u);
    uint32_t first = r.time;

    ASSERT_EQ(canWrite(bus0, 0x55, nullptr, 2, canFRAME_REMOTE | canFRAME_STANDARD), canOK);
    EXPECT_EQ(readEvent(&r), 2);
    EXPECT_EQ(r.identifier, 0x55u);
    EXPECT_EQ(r.canNumber, 1u);
    EXPECT_GE(r.time, first); // board time runs on

    ASSERT_EQ(api.sendRemote2(0x1FFFFFFF, 1, 4), 0);
    ASSERT_EQ(canReadWait(bus1, &id, got, &dlc, &flags, &time, 5000), canOK);
    EXPECT_EQ(id, 0x1FFFFFFF);
    EXPECT_EQ(flags & (canFRAME_REMOTE | canFRAME_EXTENDED),
              uint32_t(canFRAME_REMOTE | canFRAME_EXTENDED));
    EXPECT_EQ(readEvent(&r), 11); // an extended remote frame sent
    EXPECT_EQ(r.canNumber, 2u);

    // A length beyond eight bytes reaches no buffer beyond the event and the
    // driver refuses the frame.
    uint8_t long12[12] = {};
    EXPECT_EQ(api.sendData(0x10, 0, 12, long12), -4);
    EXPECT_EQ(api.readAc(&r), 0);
    EXPECT_EQ(api.resetRcvFifo(), 0);
    EXPECT_EQ(api.resetXmtFifo(), 0);
    EXPECT_EQ(api.rcvFifoLevel(), 0);
}

TEST_F(Host, ABoardOnTheDeviceIoRoadMeetsAChannelLibraryClient) {
    canHandle bus0 = client(kClientBus0), bus1 = client(kClientBus1);
    startBoard();
    uint32_t serial = 0;
    EXPECT_EQ(api_.getSerialNumber(&serial), 0);
    EXPECT_EQ(serial, 20417u); // zcanf0, the first card the driver list names
    exchangeFrames(bus0, bus1);

    // The board's clock is its queue owner's.
    uint32_t t1 = 0, t2 = 0;
    ASSERT_EQ(api_.getTime(&t1), 0);
    machine().waitUntil([] { return false; }, 5);
    ASSERT_EQ(api_.getTime(&t2), 0);
    EXPECT_GT(t2, t1);

    // The notification event tells when something waits.
    void* handle = nullptr;
    ASSERT_EQ(api_.getEventHandle(&handle), 0);
    zplat::Event event;
    ASSERT_TRUE(event.openHandle(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle))));
    event.reset(); // what the earlier events set
    ASSERT_EQ(canWrite(bus1, 0x77, nullptr, 0, canFRAME_STANDARD), canOK);
    EXPECT_EQ(event.wait(5000), zplat::WaitResult::Signaled);
    EXPECT_EQ(api_.rcvFifoLevel(), 1);
    Record r{};
    EXPECT_EQ(readEvent(&r), 1);
    EXPECT_EQ(r.identifier, 0x77u);

    EXPECT_EQ(api_.closeBoard(), 0);
    EXPECT_EQ(api_.readAc(&r), -1);
}

// In a process of its own: the simulated drivers of a process keep the
// hardware they first read, and the legacy device is not in the default one.
TEST_F(Host, ABoardOnTheLegacyRoadMeetsAChannelLibraryClient) {
    legacyRoad();
    canHandle bus0 = client(kClientBus0), bus1 = client(kClientBus1);
    simtest::Child host;
    ASSERT_TRUE(host.start("cpcglue32host", {}));
    // zcany0 is the legacy driver's first card.
    ASSERT_TRUE(host.waitFor("start=0,0,0,0 serial=10234\n")) << host.output();
    ASSERT_TRUE(host.waitFor("send=0\n")) << host.output();
    int32_t id = 0;
    uint8_t got[8] = {};
    uint32_t dlc = 0, flags = 0, time = 0;
    ASSERT_EQ(canReadWait(bus0, &id, got, &dlc, &flags, &time, 10000), canOK);
    EXPECT_EQ(id, 0x123);
    EXPECT_EQ(got[2], 0x33);
    EXPECT_TRUE(host.waitFor("event kind=3 id=123 len=3 can=1 data=112233\n")) << host.output();

    uint8_t ext[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(canWrite(bus1, 0x1ABCDE, ext, 8, canFRAME_EXTENDED), canOK);
    EXPECT_TRUE(host.waitFor("event kind=9 id=1abcde len=8 can=2 data=0102030405060708\n"))
        << host.output();
    ASSERT_TRUE(host.waitFor("remote=0\n")) << host.output();
    ASSERT_EQ(canReadWait(bus1, &id, got, &dlc, &flags, &time, 10000), canOK);
    EXPECT_EQ(id, 0x1FFFFFFF);
    EXPECT_EQ(flags & (canFRAME_REMOTE | canFRAME_EXTENDED),
              uint32_t(canFRAME_REMOTE | canFRAME_EXTENDED));
    EXPECT_TRUE(host.waitFor("event kind=11 id=1fffffff len=4 can=2 data=\n")) << host.output();

    // Timer events at a tenth of the board's rate unit; no channel device owns
    // the queue here, so there is no clock to read.
    EXPECT_TRUE(host.waitFor("timer=0\n")) << host.output();
    EXPECT_TRUE(host.waitFor("event kind=1000 ")) << host.output();
    EXPECT_TRUE(host.waitFor("time=-1\nclose=0\n")) << host.output();
    EXPECT_EQ(host.finish(), 0u);
    std::vector<uint32_t> rates;
    for (const zsim::RequestRecord& r : loggedSinceMark()) {
        if (r.key == cpctest::codeText(cpcglue::kLegacySetTimerRate))
            rates.push_back(cpctest::wordAt(r.in, 4));
    }
    EXPECT_EQ(rates, (std::vector<uint32_t>{1000, 0}));
    bool legacyOpened = false;
    for (const zsim::RequestRecord& r : loggedSinceMark("open"))
        legacyOpened |= r.target == cpcglue::kLegacyDevicePath;
    EXPECT_TRUE(legacyOpened);
}

TEST_F(Host, MissingBoardStateAndBadArguments) {
    Record r{};
    uint8_t data[1] = {};
    uint32_t word = 0;
    // Nothing opened yet.
    EXPECT_EQ(api_.initializeChip(1, 1, 13, 2, 1), -1);
    EXPECT_EQ(api_.setAcceptance(0, 0, 0, 0), -1);
    EXPECT_EQ(api_.startChip(), -1);
    EXPECT_EQ(api_.readAc(&r), -1);
    EXPECT_EQ(api_.sendData(1, 0, 1, data), -1);
    EXPECT_EQ(api_.sendRemote(1, 0, 0), -1);
    EXPECT_EQ(api_.resetRcvFifo(), -1);
    EXPECT_EQ(api_.resetXmtFifo(), -1);
    EXPECT_EQ(api_.rcvFifoLevel(), -1);
    EXPECT_EQ(api_.setTimerRate(100), -1);
    EXPECT_EQ(api_.getTime(&word), -1);
    EXPECT_EQ(api_.getTime(nullptr), -1);
    EXPECT_EQ(api_.getSerialNumber(nullptr), -4);
    EXPECT_EQ(api_.getEventHandle(nullptr), -1);
    EXPECT_EQ(api_.reinitialize(), 0);
    EXPECT_EQ(api_.resetChip(), -4); // no board, no channels to open
    EXPECT_EQ(api_.setChannelMap(1, 2), 0);

    ASSERT_EQ(api_.initializeBoard(0), 0);
    ASSERT_EQ(api_.resetChip(), 0);
    markLog();
    EXPECT_EQ(api_.initializeChip(1, 1, 17, 2, 1), -1);
    EXPECT_EQ(api_.initializeChip(33, 1, 13, 2, 1), -1);
    EXPECT_EQ(api_.initializeChip(1, 5, 13, 2, 1), -1);
    EXPECT_EQ(api_.initializeChip(1, 1, 13, 0, 1), -1);
    EXPECT_EQ(api_.setOutputControl(1), -4);
    EXPECT_TRUE(loggedSinceMark().empty()); // none of them reached a driver
    EXPECT_EQ(api_.initializeChip(1, 1, 13, 2, 1), 0);
    // The ncd* subset works beside the board.
    EXPECT_EQ(api_.ncdSetChannelBitrate(0, 1, 4999), 101);
    int count = 0;
    EXPECT_EQ(api_.ncdGetDriverConfig(&count, nullptr), 0);
    EXPECT_EQ(count, 6);
}

TEST_F(Host, WithoutChannelsOrTheLegacyDeviceThereIsNoBoard) {
    cpctest::writeDriverList({});
    EXPECT_EQ(api_.initializeBoard(0), 0); // whatever the initialisation gave
    EXPECT_EQ(api_.resetBoard(), -1);
    EXPECT_EQ(api_.resetChip(), -4);
    EXPECT_EQ(api_.ncdOpenDriver(), 201);
}

TEST_F(Host, StubsAnswerWithTheirFixedResultsAndTakeTheirArguments) {
    struct Stub {
        const char* name;
        int arguments;
        int result;
    } stubs[] = {
        {"CANPC_set_mode", 2, 0},
        {"CANPC_set_mode2", 2, 0},
        {"CANPC_enable_fifo", 0, 0},
        {"CANPC_optimize_rcv_speed", 0, 0},
        {"CANPC_enable_timestamps", 0, 0},
        {"CANPC_enable_fifo_transmit_ack", 0, 0},
        {"CANPC_enable_fifo_transmit_ack2", 0, 0},
        {"CANPC_enable_error_frame_detection", 0, 0},
        {"CANPC_get_version", 5, 0},
        {"CANPC_initialize_interface", 10, -4},
        {"CANPC_set_interrupt_event", 1, -4},
        {"CANPC_get_trigger", 1, -4},
        {"CANPC_get_trigger2", 1, -4},
        {"CANPC_set_trigger", 1, -4},
        {"CANPC_set_trigger2", 1, -4},
        {"CANPC_get_bus_state", 1, -4},
        {"CANPC_set_path", 1, -4},
        {"CANPC_reset_lost_msg_counter", 0, -4},
        {"CANPC_read_xmt_fifo_level", 0, -4},
        {"CANPC_enable_dyn_obj_buf", 0, -4},
        {"CANPC_define_cyclic", 3, -4},
        {"CANPC_define_cyclic2", 3, -4},
        {"CANPC_read_rcv_data", 3, -4},
        {"CANPC_read_rcv_data2", 3, -4},
        {"CANPC_read_xmt_data", 3, -4},
        {"CANPC_read_xmt_data2", 3, -4},
        {"CANPC_supply_object_data", 3, -4},
        {"CANPC_supply_object_data2", 3, -4},
        {"CANPC_supply_rcv_object_data", 3, -4},
        {"CANPC_supply_rcv_object_data2", 3, -4},
        {"CANPC_write_object", 3, -4},
        {"CANPC_write_object2", 3, -4},
        {"CANPC_define_object", 6, -4},
        {"CANPC_define_object2", 6, -4},
        {"CANPC_send_object", 2, -4},
        {"CANPC_send_object2", 2, -4},
        {"CANPC_send_remote_object", 2, -4},
        {"CANPC_send_remote_object2", 2, -4},
    };
    for (const Stub& s : stubs) {
        void* fn = zplat::findSymbol(lib_, s.name);
        ASSERT_NE(fn, nullptr) << s.name;
        // With stdcall the callee takes the arguments off the stack: a wrong
        // count would leave the caller's stack unbalanced.
        int r = 0;
        switch (s.arguments) {
        case 0:
            r = reinterpret_cast<Fn0>(fn)();
            break;
        case 1:
            r = reinterpret_cast<Fn1>(fn)(1);
            break;
        case 2:
            r = reinterpret_cast<Fn2>(fn)(1, 2);
            break;
        case 3:
            r = reinterpret_cast<Fn3>(fn)(1, 2, 3);
            break;
        case 5:
            r = reinterpret_cast<Fn5>(fn)(1, 2, 3, 4, 5);
            break;
        case 6:
            r = reinterpret_cast<Fn6>(fn)(1, 2, 3, 4, 5, 6);
            break;
        default:
            r = reinterpret_cast<Fn10>(fn)(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
            break;
        }
        EXPECT_EQ(r, s.result) << s.name;
    }
}

} // namespace
