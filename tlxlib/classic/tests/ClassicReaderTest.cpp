#include <cstring>

#include "ClassicRecords.h"
#include "ClassicTestSupport.h"
#include "RecordingBuilder.h"

using namespace tlxtest;

namespace {

TriggerFields baseTrigger() {
    TriggerFields f;
    f.serial = 815;
    f.fwMajor = 2;
    f.fwMinor = 9;
    f.clockMHz = 1;
    f.start = 1600000000;
    f.ticks56 = 1000; // x 1000: the smallest time starts at 1 ms
    return f;
}

} // namespace

TEST_F(ClassicFileSetTest, AClockEventFollowsTheRecordsOfEveryDataSector) {
    VolumeBuilder volume(4096, "LOGDAT00.ZTF", 3);
    layRecordings(
        volume,
        {{8,
          {dataSector(0, 1600000010, {classicCan(0, 1, 2000000), classicCan(0, 2, 2500000)}),
           dataSector(0, 1600000020, {classicCan(0, 3, 3000000)})}}},
        baseTrigger());
    EXPECT_EQ(open(volume), 0x0300u);
    uint32_t count = 0;
    ASSERT_EQ(tlxGetLogFileCountEx(handle_, &count), 0);
    ASSERT_EQ(count, 1u);
    ASSERT_EQ(tlxLogOpenFile(handle_, 0, nullptr), 0);
    int32_t last = 0;
    auto ev = readAll(handle_, &last);
    EXPECT_EQ(last, -10);
    ASSERT_EQ(ev.size(), 6u);
    // No version event: the recording's start first, at the smallest time.
    EXPECT_EQ(+ev[0].clock.kind, 1u);
    EXPECT_EQ(+ev[0].clock.unixSeconds, 1600000000u);
    EXPECT_EQ(+ev[0].clock.timeNs, 1000000ull);
    EXPECT_EQ(+ev[1].can.id, 1u);
    EXPECT_EQ(+ev[1].can.timeNs, 2000000000ull);
    EXPECT_EQ(+ev[2].can.id, 2u);
    EXPECT_EQ(+ev[3].clock.kind, 1u);
    EXPECT_EQ(+ev[3].clock.unixSeconds, 1600000010u);
    EXPECT_EQ(+ev[3].clock.timeNs, 2500000000ull) << "a clock record does not move the time";
    EXPECT_EQ(+ev[4].can.id, 3u);
    EXPECT_EQ(+ev[5].clock.unixSeconds, 1600000020u);
    TlxLogEvent e;
    EXPECT_EQ(tlxLogReadEventEx(handle_, &e), -10);
}

TEST_F(ClassicFileSetTest, CanRecordsBecomeEvents) {
    VolumeBuilder volume(4096, "LOG00000.ZTF", 3);
    TriggerFields f = baseTrigger();
    f.clockMHz = 2;
    const uint64_t big = 0x100000000ull + 10; // above 32 bits of ticks
    layRecordings(
        volume,
        {{8,
          {dataSector(0, 1,
                      {
                          classicCan(0, 0x80000123, 100, {1, 2, 3, 4, 5, 6, 7, 8}, 3, 0x10),
                          classicCan(1, 0x7FF, 200, {}, 0x1F, 0x2),
                          classicCan(2, 0x10, 300, {}, 8, 0x4 | 0x8),
                          classicCan(3, 0x11, 400, {}, 8, 0x1 | 0x40),
                          classicCan(5, 0x12, 500, {}), // no queue for channel 5
                          classicCan(4, 0x13, big, {}),
                      })}}},
        f);
    open(volume);
    uint32_t count = 0;
    ASSERT_EQ(tlxGetLogFileCountEx(handle_, &count), 0);
    ASSERT_EQ(tlxLogOpenFile(handle_, 0, nullptr), 0);
    int32_t last = 0;
    auto ev = readAll(handle_, &last);
    EXPECT_EQ(last, -10);
    // clock, five CAN events (channel 5 dropped), clock.
    ASSERT_EQ(ev.size(), 7u);
    struct Expected {
        uint32_t id, channel, dlc, flags;
        uint64_t timeNs;
    } expected[] = {
        {0x123, 0, 3, 4 + 0x1, 50000},     // extended, bit 0x10 adds 0x1
        {0x7FF, 1, 15, 2 + 0x600, 100000}, // DLC: the low four bits
        {0x10, 2, 8, 2 + 0x10 + 0x8, 150000}, {0x11, 3, 8, 2 + 0x20 + 0x40, 200000},
        {0x13, 4, 8, 2, big * 1000 / 2},
    };
    for (size_t i = 0; i < 5; ++i) {
        const auto& x = expected[i];
        const auto& e = ev[i + 1].can;
        EXPECT_EQ(+e.kind, 2u) << i;
        EXPECT_EQ(+e.id, x.id) << i;
        EXPECT_EQ(+e.channel, x.channel) << i;
        EXPECT_EQ(+e.dlc, x.dlc) << i;
        EXPECT_EQ(+e.flags, x.flags) << i;
        EXPECT_EQ(+e.timeNs, x.timeNs) << i;
    }
    // A record with flag bit 0x10 still carries its eight data bytes.
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(ev[1].can.data, data, 8), 0);
    EXPECT_EQ(+ev[1].can.data[8], 0xEE) << "eight bytes, no more";
    EXPECT_TRUE(traced("msgBufCheckChannel: Channel 5 is not implemented.\n"));
}

TEST_F(ClassicFileSetTest, AnUnknownChannelDropsRecordsOnlyInItsOwnRecording) {
    VolumeBuilder volume(4096, "LOG00000.ZTF", 3);
    layRecordings(volume,
                  {{8, {dataSector(0, 5, {classicCan(0, 1, 100), classicCan(7, 2, 200)})}},
                   {10, {dataSector(0, 6, {classicCan(0, 3, 300)})}}},
                  baseTrigger());
    open(volume);
    uint32_t count = 0;
    ASSERT_EQ(tlxGetLogFileCountEx(handle_, &count), 0);
    ASSERT_EQ(tlxLogOpenFile(handle_, 0, nullptr), 0);
    int32_t last = 0;
    // The sector's clock follows the channel-7 record and goes with it.
    EXPECT_EQ(readAll(handle_, &last).size(), 2u);
    EXPECT_TRUE(traced("msgBufCheckChannel: Channel 7 is not implemented.\n"));
    // The next recording starts on channel 0 again: nothing of it is lost.
    ASSERT_EQ(tlxLogOpenFile(handle_, 1, nullptr), 0);
    auto ev = readAll(handle_, &last);
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(+ev[0].kind, 1u);
    EXPECT_EQ(+ev[1].can.id, 3u);
    EXPECT_EQ(+ev[2].kind, 1u);
}

TEST_F(ClassicFileSetTest, RecordsJoinTheQueueOfTheLatestCanChannel) {
    VolumeBuilder volume(4096, "LOG00000.ZTF", 3);
    layRecordings(volume,
                  {{8,
                    {dataSector(0, 5,
                                {
                                    classicCan(1, 0xA, 100),
                                    classicTrigger(3, 200), // joins queue 1
                                    classicCan(0, 0xB, 200),
                                })}}},
                  baseTrigger());
    open(volume);
    uint32_t count = 0;
    ASSERT_EQ(tlxGetLogFileCountEx(handle_, &count), 0);
    ASSERT_EQ(tlxLogOpenFile(handle_, 0, nullptr), 0);
    int32_t last = 0;
    auto ev = readAll(handle_, &last);
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(+ev[0].kind, 1u);
    EXPECT_EQ(+ev[1].can.id, 0xAu);
    // At the heads of queues 0 and 1 with the same time: the trigger first.
    EXPECT_EQ(+ev[2].trigger.kind, 3u);
    EXPECT_EQ(+ev[2].trigger.triggerWord, 3u);
    EXPECT_EQ(+ev[3].can.id, 0xBu);
    EXPECT_EQ(+ev[4].kind, 1u);
}

TEST_F(ClassicFileSetTest, TriggerEventWords) {
    // Recording 0 has a trigger block word of 0, recording 1 one of 9: the
    // record's word at 12 reads as all ones only in the first.
    VolumeBuilder volume(4096, "LOG00000.ZTF", 3);
    TriggerFields f = baseTrigger();
    layRecordings(volume,
                  {{8, {dataSector(0, 5, {classicTrigger(4, 100, 0x1234, 7, 8)})}},
                   {10, {dataSector(0, 6, {classicTrigger(4, 100, 0x1234, 7, 8)})}}},
                  f);
    TriggerFields g = f;
    g.previous = 8;
    g.latest = 11;
    g.word20 = 9;
    volume.put(10, triggerBlock(g));
    open(volume);
    uint32_t count = 0;
    ASSERT_EQ(tlxGetLogFileCountEx(handle_, &count), 0);
    ASSERT_EQ(count, 2u);
    const uint32_t word1[] = {0xFFFFFFFF, 7};
    for (int32_t file = 0; file < 2; ++file) {
        ASSERT_EQ(tlxLogOpenFile(handle_, file, nullptr), 0);
        int32_t last = 0;
        auto ev = readAll(handle_, &last);
        ASSERT_EQ(ev.size(), 3u) << file;
        const auto& t = ev[1].trigger;
        EXPECT_EQ(+t.kind, 3u);
        EXPECT_EQ(+t.triggerWord, 4u);
        EXPECT_EQ(+t.word1, word1[file]) << file;
        EXPECT_EQ(+t.word2, 8u);
        EXPECT_EQ(+t.word3, 0x1234u);
        EXPECT_EQ(+t.timeNs, 100000ull);
    }
}

TEST_F(ClassicFileSetTest, PretriggerStartTakesTheCorrectedSectorTime) {
    // A pre-trigger block at 8, pre-trigger data at 9 and 10 (they keep the
    // sequence number), the trigger block at 11 and data at 12. The clock's
    // time is the first sector's, less the whole seconds its records span.
    struct Case {
        uint64_t first, last;
        uint32_t unixSeconds;
    } cases[] = {
        {1000000, 3500000, 1600000098},                     // 2.5 s
        {0xFFFFFFFFFFFFull - 1000000, 1500000, 1600000098}, // 2.5 s across the wrap
        {1000000, 1000000 + 999999, 1600000100},            // under a second
    };
    for (const auto& c : cases) {
        VolumeBuilder volume(4096, "LOG00000.ZTF", 3);
        TriggerFields pre = baseTrigger();
        pre.magic = tlx::kMagicPret;
        volume.put(8, triggerBlock(pre));
        volume.put(
            9, dataSector(100, 1600000100, {classicCan(0, 1, c.first), classicCan(0, 2, c.last)}));
        volume.put(10, dataSector(100, 1600000200, {classicCan(0, 3, c.last + 10)}));
        TriggerFields t = baseTrigger();
        t.pretrigger = 8;
        t.latest = 12;
        volume.put(11, triggerBlock(t));
        volume.put(12, dataSector(101, 1600000300, {classicCan(0, 4, c.last + 20)}));
        ControlFields cb;
        cb.writePointer = 12;
        cb.lastTrigger = 11;
        cb.highWater = 13;
        volume.setControl(cb);
        open(volume);
        uint32_t count = 0;
        ASSERT_EQ(tlxGetLogFileCountEx(handle_, &count), 0);
        ASSERT_EQ(tlxLogOpenFile(handle_, 0, nullptr), 0);
        int32_t last = 0;
        auto ev = readAll(handle_, &last);
        EXPECT_EQ(last, -10);
        // Start clock; two records and a clock; one and a clock; one and a clock.
        ASSERT_EQ(ev.size(), 8u);
        EXPECT_EQ(+ev[0].clock.unixSeconds, c.unixSeconds) << c.first;
        EXPECT_EQ(+ev.back().clock.unixSeconds, 1600000300u);
        tlxCloseDisk(handle_);
    }
}

TEST_F(ClassicFileSetTest, HousekeepingRecordingStartsWithATriggerAtItsFirstRecord) {
    // Track 0 runs to 8200: the oldest recording starts at the housekeeping
    // block 8192 and wraps to the ring's start; the newest starts at 50.
    VolumeBuilder volume(8200, "LOG00000.ZTF", 3);
    TriggerFields hk = baseTrigger();
    hk.magic = tlx::kMagicHous;
    volume.put(8192, triggerBlock(hk));
    uint32_t seq = 10;
    for (uint32_t n = 8193; n < 8200; ++n)
        volume.put(n, dataSector(seq++, 1500000100, {classicCan(1, n, 2000000 + n)}));
    for (uint32_t n = 8; n < 50; ++n) {
        // A housekeeping block inside the recording is passed over.
        if (n == 20)
            volume.put(n, triggerBlock(hk));
        else
            volume.put(n, dataSector(seq++, 1500000200, {classicCan(1, n, 3000000 + n)}));
    }
    TriggerFields t = baseTrigger();
    t.latest = 51;
    volume.put(50, triggerBlock(t));
    volume.put(51, dataSector(seq++, 1500000300, {classicCan(0, 51, 4000000)}));
    ControlFields cb;
    cb.writePointer = 51;
    cb.lastTrigger = 50;
    cb.highWater = 8200;
    cb.wrapped = 1;
    volume.setControl(cb);
    open(volume);
    uint32_t count = 0;
    ASSERT_EQ(tlxGetLogFileCountEx(handle_, &count), 0);
    ASSERT_EQ(count, 2u);
    ASSERT_EQ(tlxLogOpenFile(handle_, 0, nullptr), 0);
    uint64_t start = 0;
    EXPECT_EQ(tlxLogGetStartTime(handle_, &start), 0);
    EXPECT_EQ(start, 1500000100u);
    int32_t last = 0;
    auto ev = readAll(handle_, &last, 500);
    EXPECT_EQ(last, -10);
    // A trigger in place of the first clock, then per sector its record and a
    // clock: 7 sectors before the wrap, 41 after it.
    ASSERT_EQ(ev.size(), 1u + 2u * (7u + 41u));
    EXPECT_EQ(+ev[0].trigger.kind, 3u);
    EXPECT_EQ(+ev[0].trigger.triggerWord, 0u);
    EXPECT_EQ(+ev[0].trigger.timeNs, (2000000ull + 8193) * 1000);
    EXPECT_EQ(+ev[1].can.id, 8193u);
    EXPECT_EQ(+ev[2].clock.unixSeconds, 1500000100u);
    EXPECT_EQ(+ev[ev.size() - 2].can.id, 49u);
    EXPECT_TRUE(traced("Sending fake trigger.\n"));
    EXPECT_TRUE(traced("[HOUSE]"));
}

TEST_F(ClassicFileSetTest, ABrokenSequenceIsAFileErrorAndReadingDoesNotStartOver) {
    VolumeBuilder volume(4096, "LOG00000.ZTF", 3);
    layRecordings(volume,
                  {{8,
                    {dataSector(100, 1, {classicCan(0, 1, 2000000)}),
                     dataSector(105, 1, {classicCan(0, 2, 2000001)})}}},
                  baseTrigger());
    open(volume);
    uint32_t count = 0;
    ASSERT_EQ(tlxGetLogFileCountEx(handle_, &count), 0);
    ASSERT_EQ(tlxLogOpenFile(handle_, 0, nullptr), 0);
    int32_t last = 0;
    auto ev = readAll(handle_, &last);
    EXPECT_EQ(last, -23);
    EXPECT_TRUE(traced("TlxStatusERR_FILE_ERROR [105<->101]"));
    auto rest = readAll(handle_, &last);
    EXPECT_EQ(last, -10);
    ev.insert(ev.end(), rest.begin(), rest.end());
    // Start clock, the first sector's record and its clock, once each.
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(+ev[1].can.id, 1u);
}

TEST_F(ClassicFileSetTest, RecordingTimesAndCloseFile) {
    VolumeBuilder volume(4096, "LOG00000.ZTF", 3);
    layRecordings(volume, {{8, {dataSector(0, 1600000055, {classicCan(0, 1, 2000000)})}}},
                  baseTrigger());
    open(volume);
    uint32_t serial = 0;
    EXPECT_EQ(tlxLogGetSerial(handle_, &serial), -8);
    uint32_t count = 0;
    ASSERT_EQ(tlxGetLogFileCountEx(handle_, &count), 0);
    uint64_t estimate = 0;
    ASSERT_EQ(tlxLogOpenFile(handle_, 0, &estimate), 0);
    EXPECT_EQ(estimate, 20u);
    uint64_t start = 0, end = 0;
    EXPECT_EQ(tlxLogGetStartTime(handle_, &start), 0);
    EXPECT_EQ(start, 1600000000u);
    EXPECT_EQ(tlxLogGetEndTime(handle_, &end), 0);
    EXPECT_EQ(end, 1600000055u);
    EXPECT_EQ(tlxLogGetSerial(handle_, &serial), 0);
    EXPECT_EQ(serial, 815u);
    EXPECT_EQ(tlxLogCloseFile(handle_), 0);
    EXPECT_EQ(tlxLogGetStartTime(handle_, &start), -1);
    EXPECT_EQ(tlxLogGetSerial(handle_, &serial), -1);
    EXPECT_EQ(tlxLogOpenFile(handle_, 1, nullptr), -1);
}
