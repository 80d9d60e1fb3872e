#include <cstring>

#include "FdTestSupport.h"

using namespace tlxtest;

namespace {

// Single-track recordings: trigger blocks at the given sectors, each followed by
// its data sectors, chained to the one before.
struct Recording {
    uint32_t trigger;
    std::vector<Sector> data;
};

void layRecordings(VolumeBuilder& volume, std::vector<Recording> recordings, TriggerFields base,
                   uint32_t firstSequence = 100) {
    uint32_t previous = 0, seq = firstSequence, last = 0;
    for (auto& r : recordings) {
        TriggerFields f = base;
        f.previous = previous;
        f.latest = r.trigger + static_cast<uint32_t>(r.data.size());
        volume.put(r.trigger, triggerBlock(f));
        for (size_t i = 0; i < r.data.size(); ++i) {
            Sector s = r.data[i];
            if (tlx::le32(s.data() + 504) == 0)
                tlx::putLe32(s.data() + 504, seq);
            ++seq;
            volume.put(r.trigger + 1 + static_cast<uint32_t>(i), s);
            last = r.trigger + 1 + static_cast<uint32_t>(i);
        }
        previous = r.trigger;
    }
    ControlFields cb;
    cb.writePointer = last;
    cb.lastTrigger = previous;
    cb.highWater = last + 1;
    volume.setControl(cb);
}

std::vector<TlxLogEvent> readAll(TlxHandle h, int32_t* lastStatus, size_t limit = 1000) {
    std::vector<TlxLogEvent> events;
    for (size_t i = 0; i < limit; ++i) {
        TlxLogEvent e;
        std::memset(&e, 0xEE, sizeof e);
        int32_t s = tlxLogReadEventEx(h, &e);
        if (s != 0) {
            *lastStatus = s;
            return events;
        }
        events.push_back(e);
    }
    *lastStatus = 1;
    return events;
}

TriggerFields baseTrigger() {
    TriggerFields f;
    f.serial = 4711;
    f.ean1 = 0x1234;
    f.ean2 = 0x5678;
    f.fwMajor = 3;
    f.fwMinor = 7;
    f.build = 99;
    f.clockMHz = 1;
    f.start = 1600000000;
    f.startNs = 500;
    f.ticks56 = 1000000; // the start time was taken at 1 s
    f.ticks64 = 1000000;
    return f;
}

} // namespace

TEST_F(FileSetTest, EmptyVolumeHasNoRecordings) {
    VolumeBuilder volume(4096);
    open(volume);
    uint32_t count = 9;
    EXPECT_EQ(tlxGetLogFileCountEx(handle_, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(traced("This track contains no triggers.\n"));
    uint32_t serial;
    EXPECT_EQ(tlxLogGetSerial(handle_, &serial), -8);
    EXPECT_EQ(tlxLogOpenFile(handle_, 0, nullptr), -1);
    TlxLogEvent e;
    EXPECT_EQ(tlxLogReadEventEx(handle_, &e), -8);
}

TEST_F(FileSetTest, ChainedRecordingsAreNumberedOldestFirst) {
    VolumeBuilder volume(4096);
    std::vector<Recording> recs;
    for (uint32_t i = 0; i < 3; ++i) {
        Recording r{8 + 3 * i, {}};
        for (uint32_t k = 0; k < 2; ++k) {
            r.data.push_back(dataSector(0, 1600000000 + 10 * i + k,
                                        {canRecord(0, 0x100 + i, 2000000 + 1000 * k, {1, 2})}));
        }
        recs.push_back(r);
    }
    layRecordings(volume, recs, baseTrigger());
    // Chained 8 <- 11 <- 14; the write pointer is the last data sector, 16.
    open(volume);
    uint32_t count = 0;
    ASSERT_EQ(tlxGetLogFileCountEx(handle_, &count), 0);
    ASSERT_EQ(count, 3u);
    uint32_t onTrack = 0;
    EXPECT_EQ(tlxGetLogFileCountTrack(handle_, 0, &onTrack), 0);
    EXPECT_EQ(onTrack, 3u);
    for (int32_t file = 0; file < 3; ++file) {
        uint64_t estimate = 0;
        ASSERT_EQ(tlxLogOpenFile(handle_, file, &estimate), 0);
        uint64_t start = 0, end = 0;
        EXPECT_EQ(tlxLogGetStartTime(handle_, &start), 0);
        EXPECT_EQ(start, 1600000000u);
        EXPECT_EQ(tlxLogGetEndTime(handle_, &end), 0);
        // Each ends one before the next trigger block, the last at the write
        // pointer: the time of its last data sector.
        EXPECT_EQ(end, 1600000001u + 10u * file) << file;
        int32_t last = 0;
        auto events = readAll(handle_, &last);
        EXPECT_EQ(last, -10);
        ASSERT_EQ(events.size(), 4u) << file;
        EXPECT_EQ(+events[0].kind, 4u);
        EXPECT_EQ(+events[1].kind, 1u);
        EXPECT_EQ(+events[2].kind, 2u);
        EXPECT_EQ(+events[2].can.id, 0x100u + file);
        EXPECT_EQ(+events[3].can.id, 0x100u + file);
    }
}

TEST_F(FileSetTest, EventsOfATriggerRecording) {
    VolumeBuilder volume(4096);
    std::vector<uint8_t> fd(32);
    for (size_t i = 0; i < fd.size(); ++i)
        fd[i] = static_cast<uint8_t>(i);
    Recording r{
        8,
        {dataSector(0, 1600000001,
                    {
                        canRecord(1, 0x200, 3000000, {9}),                 // ch 1
                        canRecord(0, 0x80000123, 3000000, {1, 2, 3}, 0x4), // ch 0, same time
                        canRecord(7, 0x300, 3100000, {1}),                 // dropped
                        canRecord(2, 0x400, 2900000, fd, 0x10000, 13),     // CAN FD, 32 bytes
                        canRecord(3, 0x500, 3200000, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 12),
                        canRecord(4, 0x600, 2500000, {1, 2}), // older time
                    })}};
    TriggerFields f = baseTrigger();
    f.ticks56 = f.ticks64 = 3000000; // the start time was taken at 3 s
    layRecordings(volume, {r}, f);
    open(volume);
    uint32_t count = 0;
    ASSERT_EQ(tlxGetLogFileCountEx(handle_, &count), 0);
    ASSERT_EQ(tlxLogOpenFile(handle_, 0, nullptr), 0);
    uint32_t serial = 0, e1 = 0, e2 = 0;
    EXPECT_EQ(tlxLogGetSerial(handle_, &serial), 0);
    EXPECT_EQ(serial, 4711u);
    EXPECT_EQ(tlxLogGetEan(handle_, &e1, &e2), 0);
    EXPECT_EQ(e1, 0x1234u);
    EXPECT_EQ(e2, 0x5678u);
    int32_t last = 0;
    auto ev = readAll(handle_, &last);
    ASSERT_EQ(last, -10);
    ASSERT_EQ(ev.size(), 7u);
    // Version record first.
    EXPECT_EQ(+ev[0].version.kind, 4u);
    EXPECT_EQ(+ev[0].version.lioMajor, 5u);
    EXPECT_EQ(+ev[0].version.firmwareMajor, 3u);
    EXPECT_EQ(+ev[0].version.firmwareMinor, 7u);
    EXPECT_EQ(+ev[0].version.firmwareBuild, 99u);
    EXPECT_EQ(+ev[0].version.serial, 4711u);
    // The clock event goes back from the start moment (3 s of ticks) to the
    // earliest record of the first sector (2.5 s of ticks).
    EXPECT_EQ(+ev[1].clock.kind, 1u);
    EXPECT_EQ(+ev[1].clock.unixSeconds, 1599999999u);
    EXPECT_EQ(+ev[1].clock.timeNs, 2500000000ull);
    // Then the records in time order; equal times: channel 0 before 1.
    EXPECT_EQ(+ev[2].can.id, 0x600u);
    EXPECT_EQ(+ev[3].can.id, 0x400u);
    EXPECT_EQ(+ev[3].can.dlc, 13u);
    EXPECT_EQ(+ev[3].can.flags, 2u + 0x10000u);
    EXPECT_EQ(std::memcmp(ev[3].can.data, fd.data(), 32), 0);
    EXPECT_EQ(+ev[3].can.data[32], 0xEE); // nothing beyond the data length
    EXPECT_EQ(+ev[4].can.id, 0x123u);
    EXPECT_EQ(+ev[4].can.channel, 0u);
    EXPECT_EQ(+ev[4].can.flags, 4u + 0x10u);
    EXPECT_EQ(+ev[5].can.id, 0x200u);
    EXPECT_EQ(+ev[6].can.id, 0x500u);
    EXPECT_EQ(+ev[6].can.dlc, 12u);
    EXPECT_EQ(+ev[6].can.data[7], 8);
    EXPECT_EQ(+ev[6].can.data[8], 0xEE); // a classic frame carries 8 bytes at most
    // Times never decrease.
    EXPECT_EQ(+ev[2].can.timeNs, 2500000000ull);
    EXPECT_EQ(+ev[3].can.timeNs, 2900000000ull);
    EXPECT_EQ(+ev[4].can.timeNs, 3000000000ull);
    EXPECT_TRUE(traced("msgBufCheckChannel: Channel 7 is not implemented.\n"));
    TlxLogEvent e;
    EXPECT_EQ(tlxLogReadEventEx(handle_, &e), -10);
    EXPECT_EQ(tlxLogCloseFile(handle_), 0);
    EXPECT_EQ(tlxLogGetSerial(handle_, &serial), -1);
    uint64_t t;
    EXPECT_EQ(tlxLogGetStartTime(handle_, &t), -1);
}

TEST_F(FileSetTest, ALaterRecordWithASmallerTimeKeepsTheLargerOne) {
    VolumeBuilder volume(4096);
    Recording r{8,
                {dataSector(0, 1, {canRecord(0, 1, 5000000, {}), canRecord(0, 2, 4000000, {})})}};
    layRecordings(volume, {r}, baseTrigger());
    open(volume);
    uint32_t count;
    tlxGetLogFileCountEx(handle_, &count);
    ASSERT_EQ(tlxLogOpenFile(handle_, 0, nullptr), 0);
    int32_t last;
    auto ev = readAll(handle_, &last);
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(+ev[2].can.id, 1u);
    EXPECT_EQ(+ev[3].can.id, 2u);
    EXPECT_EQ(+ev[3].can.timeNs, 5000000000ull);
}

TEST_F(FileSetTest, ABrokenSequenceIsAFileErrorAndReadingDoesNotStartOver) {
    VolumeBuilder volume(4096);
    Recording r{8,
                {dataSector(100, 1, {canRecord(0, 1, 2000000, {})}),
                 dataSector(105, 1, {canRecord(0, 2, 2000001, {})}),
                 dataSector(106, 1, {canRecord(0, 3, 2000002, {})})}};
    layRecordings(volume, {r}, baseTrigger());
    open(volume);
    uint32_t count;
    tlxGetLogFileCountEx(handle_, &count);
    ASSERT_EQ(tlxLogOpenFile(handle_, 0, nullptr), 0);
    int32_t last;
    auto ev = readAll(handle_, &last);
    EXPECT_EQ(last, -23);
    // What was queued before the break is still delivered, once, then the end.
    auto rest = readAll(handle_, &last);
    EXPECT_EQ(last, -10);
    ev.insert(ev.end(), rest.begin(), rest.end());
    size_t versions = 0, cans = 0;
    for (const auto& e : ev) {
        versions += +e.kind == 4;
        cans += +e.kind == 2;
    }
    EXPECT_EQ(versions, 1u);
    EXPECT_EQ(cans, 1u);
    EXPECT_EQ(readAll(handle_, &last).size(), 0u);
    EXPECT_EQ(last, -10);
}

TEST_F(FileSetTest, RebuildingTheListClosesTheOpenRecording) {
    VolumeBuilder volume(4096);
    layRecordings(volume, {{8, {dataSector(0, 1, {canRecord(0, 1, 2000000, {})})}}}, baseTrigger());
    open(volume);
    uint32_t count;
    ASSERT_EQ(tlxGetLogFileCountEx(handle_, &count), 0);
    ASSERT_EQ(tlxLogOpenFile(handle_, 0, nullptr), 0);
    ASSERT_EQ(tlxGetLogFileCountEx(handle_, &count), 0);
    uint32_t serial;
    EXPECT_EQ(tlxLogGetSerial(handle_, &serial), -8);
    TlxLogEvent e;
    EXPECT_EQ(tlxLogReadEventEx(handle_, &e), -8);
    EXPECT_EQ(tlxLogOpenFile(handle_, 0, nullptr), 0);
    EXPECT_EQ(tlxLogReadEventEx(handle_, &e), 0);
    EXPECT_EQ(+e.kind, 4u);
}

TEST_F(FileSetTest, HousekeepingRecordingOfAWrappedTrack) {
    // Track 0 runs to 8200: the oldest, partly overwritten recording starts at
    // the housekeeping block 8192 and wraps to the ring's start; the newest
    // recording starts at 50 and ends at the write pointer 52.
    VolumeBuilder volume(8200);
    TriggerFields hk = baseTrigger();
    hk.magic = tlx::kMagicHous;
    hk.start = 1500000000;
    volume.put(8192, triggerBlock(hk));
    uint32_t seq = 10;
    auto putData = [&](uint32_t n, uint64_t ticks) {
        volume.put(n, dataSector(seq++, 1500000100, {canRecord(1, n, ticks, {})}));
    };
    for (uint32_t n = 8193; n < 8200; ++n)
        putData(n, 2000000 + n);
    for (uint32_t n = 8; n < 50; ++n)
        putData(n, 3000000 + n);
    TriggerFields t = baseTrigger();
    t.latest = 52;
    volume.put(50, triggerBlock(t));
    putData(51, 4000000);
    putData(52, 4000001);
    ControlFields cb;
    cb.writePointer = 52;
    cb.lastTrigger = 50;
    cb.highWater = 8200;
    cb.wrapped = 1;
    volume.setControl(cb);
    open(volume);
    uint32_t count = 0;
    ASSERT_EQ(tlxGetLogFileCountEx(handle_, &count), 0);
    ASSERT_EQ(count, 2u);
    EXPECT_TRUE(traced("Found a housekeeping trigger in sector 8192.\n"));
    ASSERT_EQ(tlxLogOpenFile(handle_, 0, nullptr), 0);
    uint64_t start = 0;
    EXPECT_EQ(tlxLogGetStartTime(handle_, &start), 0);
    EXPECT_EQ(start, 1500000100u); // the first data sector's time
    int32_t last;
    auto ev = readAll(handle_, &last, 200);
    EXPECT_EQ(last, -10);
    ASSERT_EQ(ev.size(), 3u + 7u + 42u);
    EXPECT_EQ(+ev[0].kind, 4u);
    EXPECT_EQ(+ev[1].kind, 1u);
    EXPECT_EQ(+ev[2].trigger.kind, 3u);
    EXPECT_EQ(+ev[2].trigger.triggerWord, 6u);
    EXPECT_EQ(+ev[2].trigger.timeNs, +ev[1].clock.timeNs);
    EXPECT_EQ(+ev[3].can.id, 8193u);
    EXPECT_EQ(+ev.back().can.id, 49u);
    EXPECT_EQ(tlxValidateDisk(handle_, 0, 0), 0);
}
