// The logger requests of the simulated zcany driver, sent as raw records:
// what they answer and how strictly they are checked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SimTestSupport.h"
#include "zplat/device.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zsim/devicestate.h"

namespace {

using simtest::SimTest;
using zplat::DeviceHandle;

constexpr uint32_t kGet = 0x80022428, kSet = 0x8002242C, kSector = 0x80022430,
                   kConfigMode = 0x80022434, kMultiRead = 0x80022438, kLed = 0x80002860;

void put(std::string& r, uint32_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        r[offset + i] = static_cast<char>(v >> (8 * i));
}

uint32_t word(const std::string& r, uint32_t offset) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<uint8_t>(r[offset + i])) << (8 * i);
    return v;
}

class LoggerFamily : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        // The default machine's logger.
        logger_ =
            zplat::openDevice("\\\\.\\zcany1a.1", zplat::kDeviceRead | zplat::kDeviceWrite, 0);
        ASSERT_NE(logger_, zplat::kInvalidDevice);
    }
    void TearDown() override { zplat::closeDevice(logger_); }

    // Sends the record; the answer, or the error number of a failed request.
    bool send(uint32_t code, std::string& record, uint32_t* error = nullptr) {
        uint32_t returned = 0;
        bool ok = zplat::deviceIoControl(logger_, code, record.data(),
                                         static_cast<uint32_t>(record.size()), record.data(),
                                         static_cast<uint32_t>(record.size()), &returned);
        if (error)
            *error = ok ? 0 : zplat::getLastError();
        return ok;
    }
    std::string command(uint32_t sub, uint32_t length = 0, uint32_t timeout = 0) {
        std::string c(1024, '\0');
        put(c, 0, sub);
        put(c, 16, length);
        put(c, 20, timeout);
        return c;
    }
    std::string sectorRequest(uint32_t sub, uint32_t sector, uint32_t count = 1) {
        std::string r(536, '\0');
        put(r, 0, sub);
        put(r, 4, sector);
        put(r, 8, count);
        return r;
    }
    uint32_t rejected(uint32_t code, std::string record) {
        uint32_t error = 0;
        EXPECT_FALSE(send(code, record, &error));
        return error;
    }

    DeviceHandle logger_ = zplat::kInvalidDevice;
};

TEST_F(LoggerFamily, CommandsAreCheckedAsTheyAreSent) {
    const uint32_t kBad = 87;
    EXPECT_EQ(rejected(kSet, command(14, 8)), kBad);        // a reading command sent to set
    EXPECT_EQ(rejected(kGet, command(15, 4)), kBad);        // and the other way round
    EXPECT_EQ(rejected(kGet, command(14, 4)), kBad);        // the clock is read with length 8
    EXPECT_EQ(rejected(kGet, command(99)), kBad);           // no such sub-command
    EXPECT_EQ(rejected(kSet, command(10, 20, 1000)), kBad); // a format waits 180000 ms
    std::string dirty = command(16);
    dirty[24 + 700] = 1; // the record is zero-filled before it is sent
    EXPECT_EQ(rejected(kGet, dirty), kBad);
    std::string replied = command(16);
    put(replied, 4, 3); // the reply word is the driver's
    EXPECT_EQ(rejected(kGet, replied), kBad);
    std::string mode = command(10, 20, 180000);
    mode[24 + 12] = 0x30;
    EXPECT_EQ(rejected(kSet, mode), kBad);
    EXPECT_EQ(rejected(kGet, std::string(1000, '\0')), kBad); // size
}

TEST_F(LoggerFamily, AreasLieBehindTheVolume) {
    std::string c = command(16);
    ASSERT_TRUE(send(kGet, c));
    EXPECT_EQ(word(c, 4), 0u);
    // The 16 MiB card: 32768 sectors, a sixteenth of them for each area.
    EXPECT_EQ(word(c, 24 + 4), 32768u - 4096);
    EXPECT_EQ(word(c, 24 + 8), 32768u - 2048);
    EXPECT_EQ(word(c, 24 + 12), 32768u - 2048);
    EXPECT_EQ(word(c, 24 + 16), 32768u);
}

TEST_F(LoggerFamily, FormatWritesAFreshVolumeOfTheFirmwaresVersion) {
    std::string f = command(10, 20, 180000);
    put(f, 24, 0x11111111); // the format parameters are the logger's business
    f[24 + 12] = 0x10;
    ASSERT_TRUE(send(kSet, f));
    EXPECT_EQ(word(f, 4), 0u);
    EXPECT_EQ(static_cast<uint8_t>(f[24]), 0) << "the driver status of the format";
    std::string r = sectorRequest(7, 0);
    ASSERT_TRUE(send(kSector, r));
    EXPECT_EQ(word(r, 528), 0u);
    // Firmware 4.5: version 3, the volume up to the configuration area.
    EXPECT_EQ(word(r, 12) & 0xFFFF, 3u);
    EXPECT_EQ(word(r, 12 + 8), 0xEA1DADDEu);
    EXPECT_EQ(word(r, 12 + 12), 32768u - 4096);
}

TEST_F(LoggerFamily, SectorRequests) {
    std::string w = sectorRequest(8, 40);
    w[12] = 0x42;
    ASSERT_TRUE(send(kSector, w));
    EXPECT_EQ(word(w, 528), 0u);
    std::string r = sectorRequest(4, 40);
    ASSERT_TRUE(send(kSector, r));
    EXPECT_EQ(static_cast<uint8_t>(r[12]), 0x42);
    EXPECT_NE(word(r, 12 + 508) >> 16, 0u) << "a logical write gets the sector's CRC";
    // Out of range: the driver's error status in the reply.
    std::string far = sectorRequest(7, 32768 - 4096);
    ASSERT_TRUE(send(kSector, far));
    EXPECT_EQ(word(far, 528), 3u);
    std::string erase = sectorRequest(9, 32768 - 4097, 2);
    ASSERT_TRUE(send(kSector, erase));
    EXPECT_EQ(word(erase, 528), 3u);
    // Malformed: a count of two for a read, a guard word, no such sub-command.
    EXPECT_EQ(rejected(kSector, sectorRequest(7, 0, 2)), 87u);
    std::string guard = sectorRequest(7, 0);
    put(guard, 532, 1);
    EXPECT_EQ(rejected(kSector, guard), 87u);
    EXPECT_EQ(rejected(kSector, sectorRequest(3, 0)), 87u);
}

TEST_F(LoggerFamily, MultiSectorReads) {
    std::string w = sectorRequest(8, 41);
    w[12] = 0x24;
    ASSERT_TRUE(send(kSector, w));
    std::string m(8216, '\0');
    put(m, 0, 18);
    put(m, 4, 40);
    put(m, 8, 2);
    ASSERT_TRUE(send(kMultiRead, m));
    EXPECT_EQ(word(m, 16), 0u);
    EXPECT_EQ(static_cast<uint8_t>(m[24 + 512]), 0x24);
    put(m, 8, 17);
    EXPECT_EQ(rejected(kMultiRead, m), 87u);
}

TEST_F(LoggerFamily, ConfigurationModeAndLeds) {
    std::string on(44, '\0');
    put(on, 0, 16);
    ASSERT_TRUE(send(kConfigMode, on));
    std::string status = command(13, 20);
    ASSERT_TRUE(send(kGet, status));
    EXPECT_EQ(static_cast<uint8_t>(status[24 + 1]), 1);
    std::string odd(44, '\0');
    put(odd, 0, 5);
    EXPECT_EQ(rejected(kConfigMode, odd), 87u);
    std::string led(8, '\0');
    put(led, 0, 1);
    put(led, 4, 100);
    ASSERT_TRUE(send(kLed, led));
    zsim::Machine::Lock lock(machine());
    EXPECT_EQ(zsim::DeviceStore(machine(), deviceIndex("zcany1")).load().leds, 1u);
    put(led, 0, 2);
    EXPECT_EQ(rejected(kLed, led), 87u);
}

TEST_F(LoggerFamily, OnlyLoggersAnswer) {
    DeviceHandle other =
        zplat::openDevice("\\\\.\\zcany0a.1", zplat::kDeviceRead | zplat::kDeviceWrite, 0);
    ASSERT_NE(other, zplat::kInvalidDevice);
    std::string c = command(16);
    uint32_t returned = 0;
    EXPECT_FALSE(zplat::deviceIoControl(other, kGet, c.data(), 1024, c.data(), 1024, &returned));
    EXPECT_EQ(zplat::getLastError(), 1u);
    zplat::closeDevice(other);
}

} // namespace
