// The cable's command protocol: replies matched by command and counter, bus
// on and off, bit rate, and the time-outs of a cable that does not answer.
#include "LibraryFixture.h"

namespace cabletest {
namespace {

using j1587::kAccessRead;
using j1587::kAccessWrite;
using j1587::kOpenMode1;

TEST_F(LibraryTest, BitRateIsSentAsADivisorOfFourMegahertz) {
    struct Case {
        uint32_t bitRate;
        uint16_t divisor;
    } cases[] = {{9600, 417}, {10400, 385}, {19200, 208}, {62, 64516}};
    int h = open(kCableChannel, kOpenMode1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitRate);
        uint32_t head = machine().busHead(kCableBus);
        ASSERT_EQ(lib_.j1587SetBitrate(h, c.bitRate), 0);
        auto frames = framesSince(kCableBus, head);
        ASSERT_EQ(frames.size(), 4u); // two commands, two replies
        Bytes low = dataOf(frames[0]), high = dataOf(frames[2]);
        low.erase(low.begin() + 1); // the counter
        high.erase(high.begin() + 1);
        EXPECT_EQ(low, (Bytes{0x51, 17, uint8_t(c.divisor & 0xFF), 1, 3, 0, 0}));
        EXPECT_EQ(high, (Bytes{0x51, 18, uint8_t(c.divisor >> 8), 1, 3, 0, 0}));
        EXPECT_EQ(cable().divisor, c.divisor);
    }
    // The divisor needs 16 bits and may not be 0.
    for (uint32_t bad : {0u, 61u, 8000001u})
        EXPECT_EQ(lib_.j1587SetBitrate(h, bad), j1587::kErrArgument) << bad;
    // The cable keeps its bit rate across the reset of a bus on; on bus the
    // library refuses to change it and sends nothing.
    ASSERT_EQ(lib_.j1587SetBitrate(h, 9600), 0);
    ASSERT_EQ(lib_.j1587BusOn(h), 0);
    EXPECT_EQ(cable().lineBitRate, 9592u);
    uint32_t head = machine().busHead(kCableBus);
    EXPECT_EQ(lib_.j1587SetBitrate(h, 10400), j1587::kErrOnBus);
    EXPECT_EQ(machine().busHead(kCableBus), head);
}

TEST_F(LibraryTest, BusOnResetsStartsAndChecksTheCable) {
    int h = open(kCableChannel, kOpenMode1);
    uint32_t head = machine().busHead(kCableBus);
    ASSERT_EQ(lib_.j1587BusOn(h), 0);
    EXPECT_TRUE(cable().applicationRunning);
    // Reset, boot mode, boot version, start, status, application version.
    std::vector<std::pair<uint32_t, uint8_t>> seen;
    for (const zsim::Frame& f : framesSince(kCableBus, head))
        seen.emplace_back(f.id, f.data[0]);
    std::vector<std::pair<uint32_t, uint8_t>> expected = {
        {0x7FF, 0},  {0x7FF, 17}, {0x7FD, 'L'}, {0x7FF, 1}, {0x7FE, 1}, {0x7FF, 16},
        {0x7FE, 16}, {0x7FF, 2},  {0x7FE, 2},   {0x7FF, 1}, {0x7FE, 1}};
    EXPECT_EQ(seen, expected);
    // Again: bus on can be repeated.
    ASSERT_EQ(lib_.j1587BusOn(h), 0);
    ASSERT_EQ(lib_.j1587BusOff(h), 0);
    EXPECT_FALSE(cable().applicationRunning);
    EXPECT_EQ(write(h, {1, 2}), j1587::kErrNotOnBus);
}

TEST_F(LibraryTest, RepliesWithAnotherCounterAreSkipped) {
    int h = open(kCableChannel, kOpenMode1);
    // Before each command goes out, a stale reply to the same command (the
    // counter one behind, a failure status) is already waiting.
    channels_.beforeWrite = [](uint32_t id, const Bytes& d) {
        if (id == 0x7FF)
            putFrame(kCableBus, 0x7FE, {d[0], uint8_t(d[1] - 1), 9, 0, 0, 0, 0, 0});
    };
    EXPECT_EQ(lib_.j1587BusOn(h), 0);
    EXPECT_EQ(lib_.j1587SetBitrate(h, 9600), j1587::kErrOnBus);
    EXPECT_EQ(lib_.j1587Configure(h, 0x20), 0);
}

TEST_F(LibraryTest, RepliesThatAreNotPlainDataFramesAreSkipped) {
    int h = open(kCableChannel, kOpenMode1);
    ASSERT_EQ(lib_.j1587BusOn(h), 0);
    // A matching reply that comes first, but as a remote frame, extended, or
    // short, must not be taken for the cable's answer.
    int variant = 0;
    channels_.beforeWrite = [&](uint32_t id, const Bytes& d) {
        if (id != 0x7FF)
            return;
        zsim::Frame f;
        f.id = 0x7FE;
        uint8_t reply[8] = {d[0], d[1], 9, 0, 0, 0, 0, 0};
        f.setData(reply, variant == 2 ? 7 : 8);
        f.flags = variant == 0 ? zsim::kFrameRemote : variant == 1 ? zsim::kFrameExtended : 0;
        machine().writeFrame(kCableBus, f);
    };
    for (variant = 0; variant < 3; ++variant)
        EXPECT_EQ(lib_.j1587Configure(h, 0x20), 0) << variant;
}

TEST_F(LibraryTest, AFailureStatusOfTheCableIsReported) {
    TraceLines trace;
    int h = open(kCableChannel, kOpenMode1 | kAccessRead);
    channels_.beforeWrite = [](uint32_t id, const Bytes& d) {
        if (id == 0x7FF && d[0] == 0x51)
            putFrame(kCableBus, 0x7FE, {d[0], d[1], 7, 0, 0, 0, 0, 0});
    };
    EXPECT_EQ(lib_.j1587SetBitrate(h, 9600), j1587::kErrCableStatus);
    EXPECT_EQ(trace.count("J1587BUS: Command 51, counter="), 1u);
    EXPECT_TRUE(trace.contains("J1587BUS: Set J1587 bitrate failed\n"));
    // The operation mode at open fails the same way, and the open with it.
    EXPECT_EQ(lib_.j1587OpenChannel(kCableChannel, kAccessWrite), j1587::kErrCableStatus);
    EXPECT_EQ(trace.count("J1587BUS: Set J1587 operation mode failed -16"), 1u);
}

TEST_F(LibraryTest, ACableWhoseApplicationDoesNotStartStaysOffBus) {
    TraceLines trace;
    int h = open(kStoppingCableChannel, kOpenMode1);
    EXPECT_EQ(lib_.j1587BusOn(h), j1587::kErrNotRunning);
    EXPECT_TRUE(trace.contains("J1587BUS: Error: the application isn't running!\n"));
    EXPECT_EQ(write(h, {1, 2}), j1587::kErrNotOnBus);
    uint8_t info[16];
    EXPECT_EQ(lib_.j1587WriteSync(h, info, 100), j1587::kErrNotOnBus);
}

TEST_F(LibraryTest, ACommandWithoutAnswerTimesOutAfterOneSecond) {
    TraceLines trace;
    int h = open(kNoStatusCableChannel, kOpenMode1);
    uint32_t before = clock_.now;
    EXPECT_EQ(lib_.j1587BusOn(h), j1587::kErrTimeout);
    EXPECT_EQ(trace.count("J1587BUS: Timeout in command 02, counter="), 1u);
    EXPECT_TRUE(trace.contains("J1587BUS: Reading of status failed\n"));
    // The reset's pause and the two 10 ms pauses, plus just over a second.
    EXPECT_EQ(clock_.now - before, 50u + 10 + 10 + 1001);
    EXPECT_EQ(lib_.j1587Configure(h, 0), j1587::kErrNotOnBus);
    // Bus off asks for the status first, and gives up there.
    EXPECT_EQ(lib_.j1587BusOff(h), j1587::kErrTimeout);
}

TEST_F(LibraryTest, ACommandThatCannotBeSentIsAChannelLibraryError) {
    int h = open(kCableChannel, kOpenMode1);
    zsim::Faults faults;
    zsim::RequestFault fault;
    fault.device = "virtual0";
    fault.key = "canWrite";
    fault.count = 1;
    faults.requests.push_back(fault);
    ASSERT_TRUE(machine().setFaults(faults));
    TraceLines trace;
    EXPECT_EQ(lib_.j1587SetBitrate(h, 9600), j1587::kErrChannelLibrary);
    ASSERT_TRUE(machine().setFaults({}));
    EXPECT_TRUE(trace.contains("J1587BUS: j1587_command: canWrite() failed, stat=-15\n"));
}

} // namespace
} // namespace cabletest
