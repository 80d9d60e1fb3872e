// The legacy device "\\.\V_CAN", sent raw requests: its ports, its ring, its
// status per port and how strictly it checks what it is sent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SimTestSupport.h"
#include "zplat/device.h"
#include "zplat/lasterror.h"
#include "zsim/driver.h"

namespace {

using simtest::SimTest;
using zplat::DeviceHandle;

constexpr uint32_t req(uint32_t n) {
    return 0x08002000u + (n << 16);
}

void put(std::string& r, uint32_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        r[offset + i] = static_cast<char>(v >> (8 * i));
}

uint32_t word(const void* p, uint32_t offset) {
    const auto* b = static_cast<const uint8_t*>(p) + offset;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint16_t half(const void* p, uint32_t offset) {
    const auto* b = static_cast<const uint8_t*>(p) + offset;
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

std::string words(std::initializer_list<uint32_t> values, size_t size = 0) {
    std::string r(std::max(size, values.size() * 4), '\0');
    uint32_t offset = 0;
    for (uint32_t v : values) {
        put(r, offset, v);
        offset += 4;
    }
    return r;
}

std::string legacyHardware() {
    std::string text = zsim::defaultHardwareText();
    size_t at = text.find("legacy_device = no");
    text.replace(at, std::strlen("legacy_device = no"), "legacy_device = yes");
    return text;
}

class LegacyFamily : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        // Device I/O from this process's simulator (the Windows build would
        // load another copy of it otherwise).
        zplat::setDeviceProvider(zsim::deviceProvider());
        std::string error;
        ASSERT_TRUE(machine().setup(legacyHardware(), true, &error)) << error;
        device_ = open();
        ASSERT_NE(device_, zplat::kInvalidDevice);
    }
    void TearDown() override {
        zplat::closeDevice(device_);
        zplat::setDeviceProvider(nullptr);
    }

    static DeviceHandle open() {
        return zplat::openDevice("\\\\.\\V_CAN", zplat::kDeviceRead | zplat::kDeviceWrite,
                                 zplat::kDeviceShareRead | zplat::kDeviceShareWrite,
                                 zplat::kDeviceOverlapped);
    }
    // One request with the same buffer in and out; the error of a failure.
    uint32_t send(uint32_t code, std::string& buffer, uint32_t outSize = ~0u,
                  uint32_t* returned = nullptr, DeviceHandle device = 0) {
        if (outSize == ~0u)
            outSize = static_cast<uint32_t>(buffer.size());
        std::string in = buffer;
        buffer.resize(std::max<size_t>(buffer.size(), outSize));
        uint32_t n = 0;
        bool ok =
            zplat::deviceIoControl(device ? device : device_, code, in.data(),
                                   static_cast<uint32_t>(in.size()), buffer.data(), outSize, &n);
        if (returned)
            *returned = n;
        return ok ? 0 : zplat::getLastError();
    }
    // Opens a port: its handle, the granted init mask and the ring.
    uint32_t openPort(const std::string& name, uint32_t access, uint32_t init, int32_t queue,
                      uint32_t* port, uint32_t* granted, uint8_t** ring, DeviceHandle device = 0) {
        std::string r(45, '\0');
        std::memcpy(r.data(), name.data(), std::min<size_t>(name.size(), 32));
        put(r, 33, access);
        put(r, 37, init);
        put(r, 41, static_cast<uint32_t>(queue));
        uint32_t e = send(req(0x02), r, 45, nullptr, device);
        if (e)
            return e;
        *port = word(r.data(), 0);
        *granted = word(r.data(), 4);
        *ring = static_cast<uint8_t*>(
            zplat::deviceMappedAddress(device ? device : device_, word(r.data(), 8)));
        return 0;
    }
    uint32_t state(uint32_t port) {
        std::string r = words({port});
        EXPECT_EQ(send(req(0x0C), r), 0u);
        return word(r.data(), 0);
    }
    uint32_t onMask(uint32_t n, uint32_t port, uint32_t mask) {
        std::string r = words({port, mask});
        return send(req(n), r, 0);
    }
    uint32_t chipParams(uint32_t port, uint32_t mask, uint32_t rate, uint8_t sjw, uint8_t tseg1,
                        uint8_t tseg2, uint8_t sam) {
        std::string r = words({port, mask, rate}, 16);
        r[12] = static_cast<char>(sjw);
        r[13] = static_cast<char>(tseg1);
        r[14] = static_cast<char>(tseg2);
        r[15] = static_cast<char>(sam);
        return send(req(0x05), r, 0);
    }
    uint32_t transmit(uint32_t port, uint32_t mask, uint32_t id, std::string data) {
        std::string r = words({port, mask}, 30);
        r[8] = 10; // TX_MSG
        put(r, 16, id);
        r[20] = 0x40;
        r[21] = static_cast<char>(data.size());
        std::memcpy(&r[22], data.data(), data.size());
        return send(req(0x07), r, 0);
    }
    // Waits until the ring holds an event and pops it.
    static bool pop(uint8_t* ring, uint8_t* event) {
        for (int i = 0; i < 5000; ++i) {
            uint16_t mask = half(ring, 0), w = half(ring, 2), r = half(ring, 4);
            if (w != r) {
                std::memcpy(event, ring + 8 + 22 * r, 22);
                uint16_t next = static_cast<uint16_t>((r + 1) & mask);
                std::memcpy(ring + 4, &next, 2);
                return true;
            }
            zsim::Machine::current().waitUntil([] { return false; }, 1);
        }
        return false;
    }

    DeviceHandle device_ = zplat::kInvalidDevice;
};

TEST(LegacyDevice, IsThereOnlyWhenTheMachineHasIt) {
    zsim::Machine& m = zsim::Machine::current();
    std::string error;
    ASSERT_TRUE(m.setup("", true, &error)) << error;
    EXPECT_EQ(zplat::openDevice("\\\\.\\V_CAN", zplat::kDeviceRead | zplat::kDeviceWrite, 3),
              zplat::kInvalidDevice);
    EXPECT_EQ(zplat::getLastError(), 2u);
}

TEST_F(LegacyFamily, RequestsAreCheckedAsTheyAreSent) {
    std::string r = words({0}, 4);
    EXPECT_EQ(send(0x8000209C, r), 1u); // a current driver's request
    EXPECT_EQ(send(req(0x03), r), 1u);  // no such request number
    r = words({0}, 8);
    EXPECT_EQ(send(req(0x0C), r), 87u); // state takes 4 bytes
    r.assign(90, '\0');
    EXPECT_EQ(send(req(0x01), r), 87u); // less than one entry's room
    r.assign(39 + 52 * 2 + 1, '\0');
    EXPECT_EQ(send(req(0x01), r), 87u);

    // The application name field holds 32 characters and a terminator.
    std::string open(45, 'x');
    put(open, 33, 1);
    EXPECT_EQ(send(req(0x02), open), 87u);
    // Ports that are not open.
    EXPECT_EQ(onMask(0x0D, 0, 1), 6u);
    r = words({0});
    EXPECT_EQ(send(req(0x0C), r), 6u);
}

TEST_F(LegacyFamily, DriverConfigurationCountsEveryChannelAndHoldsWhatFits) {
    std::string r(39 + 52, '\0');
    ASSERT_EQ(send(req(0x01), r), 0u);
    EXPECT_STREQ(r.data(), "VCANDRV");
    EXPECT_EQ(static_cast<uint8_t>(r[38]), 11); // the default machine's eleven channels
    const char* e = r.data() + 39;
    EXPECT_EQ(static_cast<uint8_t>(e[32]), 40); // zcany0, channel a
    EXPECT_EQ(static_cast<uint8_t>(e[36]), 0);
    EXPECT_EQ(word(e, 37), 1u);
    EXPECT_EQ(word(e, 42), 500000u);

    r.assign(39 + 52 * 8, '\0');
    ASSERT_EQ(send(req(0x01), r), 0u);
    const char* last = r.data() + 39 + 52 * 7;
    EXPECT_EQ(static_cast<uint8_t>(last[32]), 1); // virtual0, channel b
    EXPECT_EQ(static_cast<uint8_t>(last[34]), 1);
    EXPECT_EQ(word(last, 37), 0x80u);
}

TEST_F(LegacyFamily, InitAccessIsOnePortsAtATime) {
    uint32_t port = 0, granted = 0;
    uint8_t* ring = nullptr;
    ASSERT_EQ(openPort("first", 0x3, 0x3, 512, &port, &granted, &ring), 0u);
    EXPECT_EQ(port, 0u);
    EXPECT_EQ(granted, 0x3u);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(half(ring, 0), 511); // 512 slots

    DeviceHandle other = open();
    ASSERT_NE(other, zplat::kInvalidDevice);
    uint32_t port2 = 0, granted2 = 0;
    uint8_t* ring2 = nullptr;
    ASSERT_EQ(openPort("second", 0x6, 0x6, 0, &port2, &granted2, &ring2, other), 0u);
    EXPECT_EQ(granted2, 0x4u); // channel 1 is the first port's
    EXPECT_EQ(half(ring2, 0), 255);

    // Bit timing needs init access; the port keeps the status for the state request.
    EXPECT_EQ(chipParams(port, 0x2, 250000, 1, 13, 2, 1), 0u);
    EXPECT_EQ(state(port), 0u);
    std::string r = words({port2, 0x2, 250000}, 16);
    r[12] = 1, r[13] = 13, r[14] = 2, r[15] = 1;
    EXPECT_EQ(send(req(0x05), r, 0, nullptr, other), 5u);
    EXPECT_EQ(chipParams(port, 0x1, 333333, 1, 4, 3, 1), 0u); // prescaler 3
    EXPECT_EQ(chipParams(port, 0x1, 300000, 1, 13, 2, 1), 87u);
    EXPECT_EQ(state(port), 101u);

    zplat::closeDevice(other); // its ports and their init access go with it
    ASSERT_EQ(openPort("third", 0x6, 0x6, 16, &port2, &granted2, &ring2), 0u);
    EXPECT_EQ(port2, 1u);
    EXPECT_EQ(granted2, 0x4u);
}

TEST_F(LegacyFamily, FramesGoBetweenPortsThroughTheRings) {
    uint32_t a = 0, b = 0, granted = 0;
    uint8_t *ringA = nullptr, *ringB = nullptr;
    ASSERT_EQ(openPort("a", 0x1, 0x1, 16, &a, &granted, &ringA), 0u);
    ASSERT_EQ(openPort("b", 0x4, 0x4, 16, &b, &granted, &ringB), 0u); // zcanf0a, bus 0 too
    EXPECT_EQ(transmit(a, 0x1, 0x123, "\x11\x22"), 21u);              // not active
    EXPECT_EQ(state(a), 113u);
    ASSERT_EQ(onMask(0x0D, a, 0x1), 0u);
    ASSERT_EQ(onMask(0x0D, b, 0x4), 0u);
    // Three slots of sixteen wrap the ring more than once.
    for (uint32_t i = 0; i < 40; ++i) {
        ASSERT_EQ(transmit(a, 0x1, 0x80000000u | (0x100 + i), std::string(1, char(i))), 0u);
        uint8_t got[22];
        ASSERT_TRUE(pop(ringB, got)) << i;
        EXPECT_EQ(got[0], 1);
        EXPECT_EQ(got[1], 2);  // channel index
        EXPECT_EQ(got[12], 0); // received
        EXPECT_EQ(word(got, 8), 0x80000000u | (0x100 + i));
        EXPECT_EQ(got[14], static_cast<uint8_t>(i));
        ASSERT_TRUE(pop(ringA, got));
        EXPECT_EQ(got[12], 0x40); // the sender's confirmation
    }

    // The receive request drains the same ring; only mode 1 polls an empty one.
    ASSERT_EQ(transmit(a, 0x1, 0x7FF, ""), 0u);
    std::string r = words({b}, 22);
    r[4] = 1;
    put(r, 5, 2);
    uint32_t returned = 0;
    for (int i = 0; i < 5000 && returned == 0; ++i) {
        std::string q = r;
        ASSERT_EQ(send(req(0x08), q, 44, &returned), 0u);
        if (returned)
            EXPECT_EQ(word(q.data(), 8), 0x7FFu);
        else
            machine().waitUntil([] { return false; }, 1);
    }
    EXPECT_EQ(returned, 22u);
    std::string q = r;
    EXPECT_EQ(send(req(0x08), q, 44, &returned), 0u);
    EXPECT_EQ(returned, 0u);
    q = r;
    q[4] = 0;
    EXPECT_EQ(send(req(0x08), q, 44), 997u);
    q = r;
    EXPECT_EQ(send(req(0x08), q, 66), 87u); // room for three, count two
}

TEST_F(LegacyFamily, TransceiverAnswersTheSecondStepOfAProbe) {
    auto probe = [&](uint8_t command, uint8_t sub, uint8_t channel) {
        std::string r(48, '\0');
        r[0] = 2;
        r[1] = 0; // card 0
        put(r, 2, 200000);
        r[6] = static_cast<char>(command);
        r[7] = static_cast<char>(sub);
        r[8] = static_cast<char>(0xFF);
        r[9] = static_cast<char>(channel);
        uint32_t e = send(req(0x32), r);
        return e ? -static_cast<int>(e) : static_cast<uint8_t>(r[30]);
    };
    EXPECT_EQ(probe(0x84, 0x50, 1), -31); // not asked yet
    EXPECT_EQ(probe(0x83, 0x55, 1), 0);
    EXPECT_EQ(probe(0x84, 0x50, 1), 0);
    EXPECT_EQ(probe(0x84, 0x50, 1), -31);
    EXPECT_EQ(probe(0x83, 0x56, 1), -87);
    EXPECT_EQ(probe(0x83, 0x55, 5), -87); // no channel f on card 0
}

} // namespace
