// Handles and cable records: opening, sharing a cable, closing, and the
// checks every function makes of its handle.
#include "LibraryFixture.h"
#include "zsim/machine.h"

namespace cabletest {
namespace {

using j1587::kAccessRead;
using j1587::kAccessWrite;
using j1587::kOpenMode0;
using j1587::kOpenMode1;

TEST_F(LibraryTest, HandlesOnOneChannelShareTheCableOneReaderAndOneWriter) {
    int reader = open(kCableChannel, kOpenMode1 | kAccessRead);
    int writer = open(kCableChannel, kAccessWrite); // takes the cable's mode
    ASSERT_EQ(reader, 0);
    ASSERT_EQ(writer, 1);
    EXPECT_EQ(lib_.j1587OpenChannel(kCableChannel, kOpenMode1 | kAccessRead), j1587::kErrNoHandle);
    EXPECT_EQ(lib_.j1587OpenChannel(kCableChannel, kOpenMode1), j1587::kErrNoHandle);
    int a = -1, b = -1;
    EXPECT_EQ(lib_.j1587GetCanHandle(reader, &a), 0);
    EXPECT_EQ(lib_.j1587GetCanHandle(writer, &b), 0);
    EXPECT_GE(a, 0);
    EXPECT_GE(b, 0);
    EXPECT_NE(a, b);

    // One cable: bus on through one handle is bus on for the other.
    ASSERT_EQ(lib_.j1587BusOn(writer), 0);
    EXPECT_EQ(lib_.j1587Configure(reader, 0x20), 0);
    EXPECT_EQ(cable().configuration, 0x20);
    EXPECT_EQ(cable().operationMode, 1);
}

TEST_F(LibraryTest, ANewCableNeedsAnOperationMode) {
    EXPECT_EQ(lib_.j1587OpenChannel(kCableChannel, 0), j1587::kErrArgument);
    EXPECT_EQ(lib_.j1587OpenChannel(kCableChannel, kAccessRead), j1587::kErrArgument);
    // Flag 2 is operation mode 0, set on the cable as value 2.
    int h = open(kCableChannel, kOpenMode0 | kAccessRead);
    EXPECT_EQ(h, 0); // the failed opens left the slot free
    EXPECT_EQ(cable().operationMode, 2);
    EXPECT_EQ(lib_.j1587Close(h), 0);
    h = open(kCableChannel, kOpenMode1 | kOpenMode0);
    EXPECT_EQ(cable().operationMode, 1);
}

TEST_F(LibraryTest, SixtyFourHandlesAtMost) {
    std::vector<int> handles;
    for (int c = 0; c < kSpareChannels; ++c) {
        handles.push_back(open(kFirstSpareChannel + c, kOpenMode1 | kAccessRead));
        handles.push_back(open(kFirstSpareChannel + c, kAccessWrite));
    }
    ASSERT_EQ(handles.back(), 63);
    EXPECT_EQ(lib_.j1587OpenChannel(kCableChannel, kOpenMode1), j1587::kErrNoHandle);
    EXPECT_EQ(lib_.j1587Close(17), 0);
    EXPECT_EQ(lib_.j1587OpenChannel(kCableChannel, kOpenMode1), 17);
}

TEST_F(LibraryTest, FirmwareVersionsAreReadAtBusOn) {
    int h = open(kCableChannel, kOpenMode1);
    uint8_t v[6];
    std::memset(v, 0xEE, sizeof v);
    ASSERT_EQ(lib_.j1587GetFirmwareVersion(h, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
    EXPECT_EQ(Bytes(v, v + 6), Bytes(6, 0));
    ASSERT_EQ(lib_.j1587BusOn(h), 0);
    // Null pointers are left out.
    std::memset(v, 0xEE, sizeof v);
    ASSERT_EQ(lib_.j1587GetFirmwareVersion(h, &v[0], nullptr, &v[2], &v[3], &v[4], nullptr), 0);
    EXPECT_EQ(Bytes(v, v + 6), (Bytes{1, 0xEE, 0, 2, 3, 0xEE}));
}

TEST_F(LibraryTest, ConfigureNeedsBusOnAndSendsMidsWithGaps) {
    int h = open(kCableChannel, kOpenMode1);
    EXPECT_EQ(lib_.j1587Configure(h, 0x40), j1587::kErrNotOnBus);
    ASSERT_EQ(lib_.j1587BusOn(h), 0);
    uint32_t head = machine().busHead(kCableBus);
    EXPECT_EQ(lib_.j1587Configure(h, 0x40), 0);
    auto frames = framesSince(kCableBus, head);
    ASSERT_EQ(frames.size(), 2u); // command and reply
    EXPECT_EQ(frames[0].id, 0x7FFu);
    Bytes d = dataOf(frames[0]);
    EXPECT_EQ(d[0], 8);
    EXPECT_EQ(Bytes(d.begin() + 2, d.end()), (Bytes{0x60, 0, 0, 0, 0, 0}));
    EXPECT_EQ(cable().configuration, 0x60);
    // A bus on resets the cable, and with it the configuration.
    ASSERT_EQ(lib_.j1587BusOn(h), 0);
    EXPECT_EQ(cable().configuration, 0);
}

TEST_F(LibraryTest, ClosingTheReaderLeavesTheWriterOnBus) {
    int reader = open(kCableChannel, kOpenMode1 | kAccessRead);
    int writer = open(kCableChannel, kAccessWrite);
    ASSERT_EQ(lib_.j1587BusOn(writer), 0);
    ASSERT_EQ(lib_.j1587Close(reader), 0);
    EXPECT_TRUE(cable().applicationRunning);
    EXPECT_EQ(write(writer, {0x80, 1, 2}), 0);
    // The last handle on the channel takes the cable off bus.
    ASSERT_EQ(lib_.j1587Close(writer), 0);
    EXPECT_FALSE(cable().applicationRunning);
    EXPECT_EQ(lib_.j1587BusOn(writer), j1587::kErrHandle);
}

TEST_F(LibraryTest, BadHandlesAndMissingAccess) {
    int reader = open(kCableChannel, kOpenMode1 | kAccessRead);
    int writer = open(kCableChannel, kAccessWrite);
    ASSERT_EQ(lib_.j1587BusOn(writer), 0);
    uint8_t data[8] = {1}, info[16];
    int length = 0, canHandle = 0;
    for (int bad : {-1, 64, 5}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(lib_.j1587Close(bad), j1587::kErrHandle);
        EXPECT_EQ(lib_.j1587BusOn(bad), j1587::kErrHandle);
        EXPECT_EQ(lib_.j1587BusOff(bad), j1587::kErrHandle);
        EXPECT_EQ(lib_.j1587SetBitrate(bad, 9600), j1587::kErrHandle);
        EXPECT_EQ(lib_.j1587Configure(bad, 0), j1587::kErrHandle);
        EXPECT_EQ(lib_.j1587ReadTimer(bad), j1587::kErrHandle);
        EXPECT_EQ(lib_.j1587GetCanHandle(bad, &canHandle), j1587::kErrHandle);
        EXPECT_EQ(lib_.j1587GetFirmwareVersion(bad, data, data, data, data, data, data),
                  j1587::kErrHandle);
        EXPECT_EQ(lib_.j1587WriteMessageWait(bad, data, 1, 1, 100), j1587::kErrHandle);
        EXPECT_EQ(lib_.j1587ReadMessageWait(bad, data, &length, info, 100), j1587::kErrHandle);
        EXPECT_EQ(lib_.j1587WriteSync(bad, info, 100), j1587::kErrHandle);
    }
    EXPECT_EQ(lib_.j1587WriteMessageWait(reader, data, 1, 1, 100), j1587::kErrHandle);
    EXPECT_EQ(lib_.j1587WriteSync(reader, info, 100), j1587::kErrHandle);
    EXPECT_EQ(lib_.j1587ReadMessageWait(writer, data, &length, info, 100), j1587::kErrHandle);
    EXPECT_EQ(lib_.j1587GetCanHandle(reader, nullptr), j1587::kErrArgument);
    EXPECT_EQ(lib_.j1587ReadMessageWait(reader, nullptr, &length, info, 100), j1587::kErrArgument);
    EXPECT_EQ(lib_.j1587ReadMessageWait(reader, data, nullptr, info, 100), j1587::kErrArgument);
    EXPECT_EQ(lib_.j1587ReadMessageWait(reader, data, &length, nullptr, 100), j1587::kErrArgument);
}

TEST_F(LibraryTest, ACableThatNeverAnnouncesItselfIsNotOpened) {
    TraceLines trace;
    uint32_t head = machine().busHead(kNoCableBus);
    EXPECT_EQ(lib_.j1587OpenChannel(kNoCableChannel, kOpenMode1), j1587::kErrOpen);
    // Three boot commands, 300 ms each.
    auto frames = framesSince(kNoCableBus, head);
    ASSERT_EQ(frames.size(), 3u);
    for (const zsim::Frame& f : frames) {
        EXPECT_EQ(f.id, 0x7FFu);
        EXPECT_EQ(f.data[0], 17);
    }
    EXPECT_TRUE(trace.contains("J1587BUS: j1587Openchannel err = -11\n"));
    // Nothing stays open: the slot and the channel library's handle are free.
    EXPECT_EQ(open(kCableChannel, kOpenMode1), 0);
}

TEST_F(LibraryTest, OpenFailuresOfTheChannelLibrary) {
    EXPECT_EQ(lib_.j1587OpenChannel(999, kOpenMode1), j1587::kErrOpen);
    zsim::Faults faults;
    zsim::RequestFault fault;
    fault.device = "virtual0";
    fault.key = "canBusOn";
    fault.count = 1;
    faults.requests.push_back(fault);
    ASSERT_TRUE(machine().setFaults(faults));
    EXPECT_EQ(lib_.j1587OpenChannel(kCableChannel, kOpenMode1), j1587::kErrOpen);
    ASSERT_TRUE(machine().setFaults({}));
    EXPECT_EQ(open(kCableChannel, kOpenMode1), 0);
}

TEST_F(LibraryTest, AFailedCloseStillFreesTheHandle) {
    TraceLines trace;
    int h = open(kCableChannel, kOpenMode1);
    ASSERT_EQ(lib_.j1587BusOn(h), 0);
    zsim::Faults faults;
    zsim::RequestFault fault;
    fault.device = "virtual0";
    fault.key = "canClose";
    fault.count = 1;
    faults.requests.push_back(fault);
    ASSERT_TRUE(machine().setFaults(faults));
    EXPECT_EQ(lib_.j1587Close(h), j1587::kErrChannelLibrary);
    ASSERT_TRUE(machine().setFaults({}));
    EXPECT_TRUE(trace.contains("J1587BUS: j1587Close: canClose failed\n"));
    // The cable record is gone with the handle: the handle must not work on.
    EXPECT_EQ(write(h, {1}), j1587::kErrHandle);
    EXPECT_FALSE(cable().applicationRunning);
    EXPECT_EQ(open(kCableChannel, kOpenMode1), h);
}

TEST_F(LibraryTest, ReadTimerGivesTheChannelsTimer) {
    int h = open(kCableChannel, kOpenMode1);
    int canHandle = -1;
    ASSERT_EQ(lib_.j1587GetCanHandle(h, &canHandle), 0);
    uint32_t before = channels_.readTimer(canHandle);
    auto t = static_cast<uint32_t>(lib_.j1587ReadTimer(h));
    EXPECT_GE(t, before);
    EXPECT_LE(t, channels_.readTimer(canHandle));
}

} // namespace
} // namespace cabletest
