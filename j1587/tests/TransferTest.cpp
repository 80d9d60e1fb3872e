// J1587 messages to and from the cable: segments, clear to send and transmit
// reports, the receiver's message information, the FIFO and the receiver's
// time budget.
#include "LibraryFixture.h"

namespace cabletest {
namespace {

using j1587::kAccessRead;
using j1587::kAccessWrite;
using j1587::kOpenMode1;

Bytes sequence(size_t n, uint8_t first = 0) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(first + i * 7);
    return b;
}

std::vector<Bytes> segmentsSince(uint32_t head) {
    std::vector<Bytes> out;
    for (const zsim::Frame& f : framesSince(kCableBus, head)) {
        if (f.id == 0x780)
            out.push_back(dataOf(f));
    }
    return out;
}

TEST_F(LibraryTest, MessagesGoOutInSegments) {
    int h = openOnBus();
    for (size_t length : {1u, 6u, 7u, 12u, 13u, 40u}) {
        SCOPED_TRACE(length);
        Bytes m = sequence(length, 0x80);
        uint32_t head = machine().busHead(kCableBus);
        size_t sent = zsim::j1587cable::lineMessages(machine(), "cable").size();
        ASSERT_EQ(write(h, m, 5), 0);

        std::vector<Bytes> segments = segmentsSince(head);
        Bytes expected;
        if (length <= 6) {
            expected = {uint8_t(length), 5};
            expected.insert(expected.end(), m.begin(), m.end());
            ASSERT_EQ(segments.size(), 1u);
            EXPECT_EQ(segments[0], expected);
        } else {
            ASSERT_EQ(segments.size(), 1 + (length - 5 + 6) / 7);
            expected = {0x10, uint8_t(length), 5};
            expected.insert(expected.end(), m.begin(), m.begin() + 5);
            EXPECT_EQ(segments[0], expected);
            size_t at = 5;
            for (size_t n = 1; n < segments.size(); ++n) {
                size_t take = std::min<size_t>(7, length - at);
                expected = {uint8_t(0x20 | (n & 0x0F))};
                expected.insert(expected.end(), m.begin() + at, m.begin() + at + take);
                EXPECT_EQ(segments[n], expected) << n;
                at += take;
            }
        }
        auto line = zsim::j1587cable::lineMessages(machine(), "cable");
        ASSERT_EQ(line.size(), sent + 1);
        EXPECT_EQ(line.back().bytes, m);
        EXPECT_EQ(line.back().priority, 5);
    }
}

TEST_F(LibraryTest, TheLongestMessageAndItsTransmitReport) {
    int h = openOnBus();
    Bytes m = sequence(4095, 3);
    ASSERT_EQ(write(h, m, 2), 0);
    auto line = zsim::j1587cable::lineMessages(machine(), "cable");
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back().bytes, m);
    EXPECT_EQ(line.back().checksum, checksum(m));
    // The cable was clear to send again after the report: the sync waits for
    // nothing and hands out that report.
    Bytes info(16, 0xEE);
    ASSERT_EQ(lib_.j1587WriteSync(h, info.data(), 100), 0);
    EXPECT_EQ(info, (Bytes{1, 0, 0, 0, info[4], info[5], info[6], info[7], 0, 0, 0, 0, 0x80, 0x25,
                           0, 0}));
}

TEST_F(LibraryTest, WriteArguments) {
    int h = open(kCableChannel, kOpenMode1);
    Bytes m = sequence(4096);
    EXPECT_EQ(write(h, {1}), j1587::kErrNotOnBus);
    ASSERT_EQ(lib_.j1587BusOn(h), 0);
    uint32_t head = machine().busHead(kCableBus);
    EXPECT_EQ(lib_.j1587WriteMessageWait(h, m.data(), 4096, 1, 100), j1587::kErrArgument);
    EXPECT_EQ(lib_.j1587WriteMessageWait(h, m.data(), 0, 1, 100), j1587::kErrArgument);
    EXPECT_EQ(lib_.j1587WriteMessageWait(h, nullptr, 5, 1, 100), j1587::kErrArgument);
    EXPECT_EQ(lib_.j1587WriteMessageWait(h, m.data(), 5, 256, 100), j1587::kErrArgument);
    EXPECT_EQ(machine().busHead(kCableBus), head);
    EXPECT_EQ(lib_.j1587WriteMessageWait(h, m.data(), 5, 255, 100), 0);
}

TEST_F(LibraryTest, ReceivedMessagesAndTheirInformation) {
    struct Case {
        const char* what;
        uint32_t config;
        Bytes heard;
        Bytes gaps;
        Bytes data;
        uint8_t flags;
        uint8_t mid;
    } cases[] = {
        {"raw, checksum right", 0, {0x80, 1, 2, 0x7D}, {}, {0x80, 1, 2}, 0x00, 0},
        {"raw, checksum wrong", 0, {0x80, 1, 2, 0x00}, {}, {0x80, 1, 2}, 0x80, 0},
        {"MID 128 is 0 marked", 0x20, {0x80, 1, 2, 0xFD}, {}, {1, 2}, 0x10, 0},
        {"low MID", 0x20, {0x05, 1, 2, 0xFD}, {}, {1, 2}, 0x40, 5},
        {"MID, gaps", 0x60, {0x85, 0x10, 0x20, 0xD0}, {0x84}, {0x10, 0x20}, 0x74, 5},
        {"small gaps", 0x60, {0x30, 1, 2, 3, 0xFA}, {0x02, 0x01}, {1, 2, 3}, 0x00, 0x30},
        {"gap capped", 0x60, {0x30, 1, 2, 3, 0xFA}, {0x14, 0x01}, {1, 2, 3}, 0x2F, 0x30},
        {"only a checksum", 0, {0x00}, {}, {}, 0x00, 0},
    };
    int h = openOnBus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(lib_.j1587Configure(h, c.config), 0);
        hear(c.heard, c.gaps);
        Received r = read(h);
        ASSERT_EQ(r.result, 0);
        EXPECT_EQ(r.data, c.data);
        EXPECT_EQ(r.info[0], 1);
        EXPECT_EQ(r.info[1], c.flags);
        EXPECT_EQ(r.info[2], c.mid);
        EXPECT_EQ(r.info[3], c.heard.back());
        EXPECT_EQ(Bytes(r.info.begin() + 8, r.info.end()),
                  (Bytes{0, 0, 0, 0, 0x80, 0x25, 0, 0})); // 9600 bit/s
    }
}

TEST_F(LibraryTest, ALongMessageComesInSegments) {
    int h = openOnBus();
    Bytes m = sequence(300, 1);
    m.push_back(checksum(m));
    hear(m);
    Received r = read(h);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.data, Bytes(m.begin(), m.end() - 1));
    EXPECT_EQ(r.info[1], 0);
    EXPECT_EQ(r.info[3], m.back());
}

TEST_F(LibraryTest, TheTimeStampIsTakenBackByTheEndFramesOffset) {
    struct Case {
        uint32_t timeScale; // 0: the channel library does not tell
        uint32_t back;      // time units taken off for an offset of 32000
    } cases[] = {{1000, 2}, {500, 4}, {0, 2}};
    int h = openOnBus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeScale);
        channels_.timeScale = c.timeScale;
        hear({0x80, 1, 0x7F}, {}, 32000);
        Received r = read(h);
        ASSERT_EQ(r.result, 0);
        uint32_t time = uint32_t(r.info[4]) | uint32_t(r.info[5]) << 8 | uint32_t(r.info[6]) << 16 |
                        uint32_t(r.info[7]) << 24;
        EXPECT_EQ(time, channels_.lastTime[0x770] - c.back);
    }
}

TEST_F(LibraryTest, HowAReadEndsWithoutAMessage) {
    struct Case {
        std::deque<int32_t> statuses; // of the two reads
        int result;
        const char* trace;
    } cases[] = {
        {{-2, -2}, j1587::kErrNoMessage, "J1587BUS: canERR_NOMSG"},
        {{-7, -7}, j1587::kErrTimeout, "J1587BUS: C:0 canERR_TIMEOUT"},
        {{-2, -7}, j1587::kErrTimeout, "J1587BUS: C:0 canERR_TIMEOUT"},
        {{-2, -5},
         j1587::kErrChannelLibrary,
         "J1587BUS: C:0 j1587ReadMessageWait: canerror, status=-5"},
    };
    int h = openOnBus();
    ASSERT_EQ(h, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        TraceLines trace;
        channels_.readStatuses = c.statuses;
        EXPECT_EQ(read(h, 5000).result, c.result);
        EXPECT_EQ(trace.count("J1587BUS: C:0 CAN failure."), 2u);
        EXPECT_TRUE(trace.contains(c.trace));
        EXPECT_TRUE(channels_.readStatuses.empty());
    }
    // Nothing on the bus reads as no message, whatever the time-out.
    EXPECT_EQ(read(h, 5000).result, j1587::kErrNoMessage);
}

TEST_F(LibraryTest, ABrokenSegmentSequenceEndsTheRead) {
    int h = openOnBus();
    TraceLines trace;
    putFrame(kCableBus, 0x770, {0x50, 20, 1, 2, 3, 4, 5, 6});
    putFrame(kCableBus, 0x770, {0x62, 7, 8, 9, 10, 11, 12, 13});
    EXPECT_EQ(read(h).result, j1587::kErrNoMessage);
    EXPECT_TRUE(trace.contains("J1587BUS: BAD FRAME"));
}

TEST_F(LibraryTest, FramesOutsideAMessageAreSkipped) {
    int h = openOnBus();
    putFrame(kCableBus, 0x770, {0x61, 1, 2});                // a following segment, no message
    putFrame(kCableBus, 0x7F8, {0, 0});                      // an end without a message
    putFrame(kCableBus, 0x770, {0x5F});                      // a first segment without its length
    putFrame(kCableBus, 0x123, {1, 2, 3});                   // some other node
    putFrame(kCableBus, 0x781, {0x30, 1, 1, 0, 0, 0, 0, 0}); // clear to send, not for a reader
    zsim::Frame remote;
    remote.id = 0x770;
    remote.flags = zsim::kFrameRemote;
    remote.dlc = 3;
    machine().writeFrame(kCableBus, remote);
    // A message whose end comes before all its bytes: the end is skipped.
    putFrame(kCableBus, 0x770, {0x04, 0x80, 1});
    putFrame(kCableBus, 0x7F8, {0, 0});
    putFrame(kCableBus, 0x770, {0x61, 2, 0x7D});
    putFrame(kCableBus, 0x7F8, {0, 0});
    Received r = read(h);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.data, (Bytes{0x80, 1, 2}));
    EXPECT_EQ(r.info[1], 0);
}

TEST_F(LibraryTest, MessagesThatArriveWhileWritingAreQueuedAndAFullQueueDrops) {
    TraceLines trace;
    int h = openOnBus();
    for (uint8_t i = 0; i < 33; ++i)
        hear({0x80, i, uint8_t(0x80 - i)});
    // The write waits for its transmit report behind the 33 messages.
    ASSERT_EQ(write(h, {0x80, 0xAA}), 0);
    EXPECT_EQ(trace.count("J1587BUS: Error: FIFO full."), 1u);
    Received r = read(h);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.data, (Bytes{0x80, 0}));
    // The next message queued tells of the one dropped.
    hear({0x80, 99, 0x80 - 99});
    ASSERT_EQ(write(h, {0x80, 0xBB}), 0);
    for (uint8_t i = 1; i < 32; ++i) {
        r = read(h);
        ASSERT_EQ(r.result, 0);
        EXPECT_EQ(r.data, (Bytes{0x80, i}));
        EXPECT_EQ(r.info[1], 0);
    }
    r = read(h);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.data, (Bytes{0x80, 99}));
    EXPECT_EQ(r.info[1], 0x08);
    // The 33rd of the first messages was dropped.
    EXPECT_EQ(read(h).result, j1587::kErrNoMessage);
}

TEST_F(LibraryTest, AReaderOnTheChannelHearsWhatTheWriterQueued) {
    int reader = open(kCableChannel, kOpenMode1 | kAccessRead);
    int writer = open(kCableChannel, kAccessWrite);
    ASSERT_EQ(lib_.j1587BusOn(writer), 0);
    hear({0x80, 0x42, 0x3E});
    ASSERT_EQ(write(writer, {0x80, 0xAA}), 0);
    Received r = read(reader);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.data, (Bytes{0x80, 0x42}));
}

TEST_F(LibraryTest, AResendFailureIsReportedAsATimeOut) {
    TraceLines trace;
    int h = openOnBus();
    ASSERT_TRUE(zsim::j1587cable::failLineSends(machine(), "cable", 1));
    EXPECT_EQ(write(h, sequence(10)), j1587::kErrTimeout);
    EXPECT_TRUE(trace.contains("J1587BUS: C:0 CTS j1587 resend failure."));
    Bytes info(16);
    EXPECT_EQ(lib_.j1587WriteSync(h, info.data(), 100), 0);
    EXPECT_EQ(info[0], 1);
    EXPECT_EQ(info[3], 0xFF);
    // The cable goes on with the next message.
    EXPECT_EQ(write(h, sequence(10)), 0);
    EXPECT_EQ(lib_.j1587WriteSync(h, info.data(), 100), 0);
    EXPECT_EQ(info[3], 0);
}

TEST_F(LibraryTest, ACableThatIsNeverClearToSend) {
    TraceLines trace;
    int h = openOnBus(kMuteCableChannel);
    // A short message goes out at once; its report never comes.
    EXPECT_EQ(write(h, {1, 2}), j1587::kErrNoMessage);
    Bytes info(16);
    EXPECT_EQ(lib_.j1587WriteSync(h, info.data(), 100), j1587::kErrNoMessage);
    // A longer one stops before its second segment.
    uint32_t head = machine().busHead(kMuteBus);
    EXPECT_EQ(write(h, sequence(20)), j1587::kErrTimeout);
    EXPECT_TRUE(trace.contains("J1587BUS: C:0 j1587ERR_TIMEOUT (first cts)"));
    std::vector<Bytes> segments;
    for (const zsim::Frame& f : framesSince(kMuteBus, head))
        segments.push_back(dataOf(f));
    EXPECT_TRUE(segments.empty()); // not clear to send since the first message
}

TEST_F(LibraryTest, TheReceiversBudgetWhileOtherTrafficGoesOn) {
    struct Case {
        const char* what;
        uint32_t timeout;
        bool firstSegment;
        uint32_t elapsed;
    } cases[] = {
        {"time-out plus 90 ms", 100, false, 200},
        {"a message begins: one second", 100, true, 1010},
    };
    int h = openOnBus();
    channels_.msPerFrame = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TraceLines trace;
        if (c.firstSegment)
            putFrame(kCableBus, 0x770, {0x50, 200, 1, 2, 3, 4, 5, 6});
        for (int i = 0; i < 150; ++i)
            putFrame(kCableBus, 0x123, {uint8_t(i)});
        uint32_t before = clock_.now;
        EXPECT_EQ(read(h, c.timeout).result, j1587::kErrTimeout);
        EXPECT_EQ(clock_.now - before, c.elapsed);
        EXPECT_TRUE(trace.contains("J1587BUS: C:0 canERR_TIMEOUT"));
        // What is left of the traffic goes by unread.
        channels_.msPerFrame = 0;
        while (read(h, 0).result != j1587::kErrNoMessage) {
        }
        channels_.msPerFrame = 10;
    }
}

TEST_F(LibraryTest, AnEndlessTimeOutOutlastsAnyTraffic) {
    int h = openOnBus();
    channels_.msPerFrame = 10;
    for (int i = 0; i < 150; ++i)
        putFrame(kCableBus, 0x123, {uint8_t(i)});
    hear({0x80, 7, 0x79});
    Received r = read(h, j1587::kWaitForever);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.data, (Bytes{0x80, 7}));
}

} // namespace
} // namespace cabletest
