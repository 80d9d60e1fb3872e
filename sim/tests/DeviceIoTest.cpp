// Device I/O through the platform layer to the simulated drivers: paths,
// sharing, the card and transceiver information, strictness, faults, the
// request log, reads and writes, and memory mapped into the caller.
#include <gtest/gtest.h>

#include <cstring>

#include "SimTestSupport.h"
#include "zplat/device.h"
#include "zplat/lasterror.h"
#include "zsim/driver.h"

namespace {

using simtest::SimTest;
using zplat::DeviceHandle;
using zplat::kInvalidDevice;

constexpr uint32_t kRw = zplat::kDeviceRead | zplat::kDeviceWrite;
constexpr uint32_t kShared = zplat::kDeviceShareRead | zplat::kDeviceShareWrite;

DeviceHandle open(const std::string& path, uint32_t share = 0) {
    return zplat::openDevice(path, kRw, share);
}

void put(std::string& r, uint32_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        r[offset + i] = static_cast<char>(v >> (8 * i));
}

class DeviceIo : public SimTest {
  protected:
    void TearDown() override {
        for (DeviceHandle h : opened_)
            zplat::closeDevice(h);
    }
    DeviceHandle keep(DeviceHandle h) {
        if (h != kInvalidDevice)
            opened_.push_back(h);
        return h;
    }
    std::string request(DeviceHandle h, uint32_t code, uint32_t size, bool* ok = nullptr) {
        std::string buffer(size, '\0');
        uint32_t returned = 0;
        bool done =
            zplat::deviceIoControl(h, code, buffer.data(), size, buffer.data(), size, &returned);
        if (ok)
            *ok = done;
        if (done) {
            EXPECT_EQ(returned, size);
        }
        return buffer;
    }
    std::vector<DeviceHandle> opened_;
};

TEST_F(DeviceIo, OpensThePathsOfTheSimulatedDevicesOnly) {
    struct Case {
        const char* path;
        uint32_t error; // 0: opens
    } cases[] = {
        {"\\\\.\\zcany0.info", 0},  {"\\\\.\\ZCANY0.INFO", 0},   {"\\\\.\\zcany0.exclusive", 0},
        {"\\\\.\\zcany0a.init", 0}, {"\\\\.\\zcany0b.1", 0},     {"\\\\.\\zcany1a.1", 0},
        {"\\\\.\\zcanf0a.127", 0},  {"\\\\.\\zcany0c.1", 2}, // the card has two channels
        {"\\\\.\\zcany0a.0", 2},    {"\\\\.\\zcany0a.128", 2},   {"\\\\.\\zcany0a.02", 2},
        {"\\\\.\\zcany00.info", 2}, {"\\\\.\\zcany2.info", 2}, // no such card
        {"\\\\.\\zcanl1.info", 2},                             // no device of that driver
        {"\\\\.\\zcanyr0.prog", 0},   {"\\\\.\\zcanyr0.exclusive", 2}, {"\\\\.\\zcanl0.exclusive", 0},
        {"\\\\.\\zcany0.prog", 2},                       // only the programming drivers have .prog
        {"\\\\.\\zcany0.init", 2},                       // init access is a channel's
        {"\\\\.\\zcany0a.info", 2}, {"\\\\.\\V_CAN", 2}, // no legacy device in the default machine
        {"zcany0.info", 2},         {"\\\\.\\virtual0.info", 2},
    };
    for (const Case& c : cases) {
        DeviceHandle h = keep(open(c.path, kShared));
        if (c.error == 0) {
            EXPECT_NE(h, kInvalidDevice) << c.path << " error " << zplat::getLastError();
        } else {
            EXPECT_EQ(h, kInvalidDevice) << c.path;
            EXPECT_EQ(zplat::getLastError(), c.error) << c.path;
        }
    }
}

TEST_F(DeviceIo, ExclusiveOpensAndChannelInstancesAdmitOneOpener) {
    DeviceHandle excl = keep(open("\\\\.\\zcany0.exclusive"));
    ASSERT_NE(excl, kInvalidDevice);
    EXPECT_EQ(open("\\\\.\\zcany0.exclusive", kShared), kInvalidDevice);
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorSharingViolation);

    DeviceHandle info1 = keep(open("\\\\.\\zcany0.info", kShared));
    DeviceHandle info2 = keep(open("\\\\.\\zcany0.info", kShared));
    EXPECT_NE(info1, kInvalidDevice);
    EXPECT_NE(info2, kInvalidDevice);
    EXPECT_EQ(open("\\\\.\\zcany0.info"), kInvalidDevice);
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorSharingViolation);

    // A channel instance in use answers access denied, so callers try the next one.
    DeviceHandle inst = open("\\\\.\\zcany0a.2", kShared);
    ASSERT_NE(inst, kInvalidDevice);
    EXPECT_EQ(open("\\\\.\\zcany0a.2", kShared), kInvalidDevice);
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorAccessDenied);
    EXPECT_NE(keep(open("\\\\.\\zcany0a.3", kShared)), kInvalidDevice);
    EXPECT_TRUE(zplat::closeDevice(inst));
    EXPECT_NE(keep(open("\\\\.\\zcany0a.2", kShared)), kInvalidDevice);

    EXPECT_FALSE(zplat::closeDevice(inst));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidHandle);
}

TEST_F(DeviceIo, CardInformationHoldsTheDescriptionByteForByte) {
    std::string expected(376, '\0');
    std::memcpy(&expected[0], "Zelmar Corvo Duo", 16);
    std::memcpy(&expected[32], "CORVO DUO HS", 12);
    put(expected, 64, 40); // hardware type
    put(expected, 68, 2);  // channels
    put(expected, 72, 5);  // driver version 5.41.311
    put(expected, 76, 41);
    put(expected, 80, 311);
    put(expected, 84, 4); // firmware 4.2.118
    put(expected, 88, 2);
    put(expected, 92, 118);
    put(expected, 96, 1); // hardware version 1.2
    put(expected, 100, 2);
    put(expected, 112, 0);     // card number
    put(expected, 116, 10234); // serial number
    for (const char* path : {"\\\\.\\zcany0.info", "\\\\.\\zcany0b.7", "\\\\.\\zcany0.exclusive"}) {
        DeviceHandle h = keep(open(path, kShared));
        ASSERT_NE(h, kInvalidDevice) << path;
        // Whatever the caller sends, the driver fills the whole record.
        std::string buffer(376, '\xEE');
        uint32_t returned = 0;
        ASSERT_TRUE(zplat::deviceIoControl(h, 0x8000209C, buffer.data(), 376, buffer.data(), 376,
                                           &returned));
        EXPECT_EQ(returned, 376u);
        EXPECT_EQ(buffer, expected) << path;
    }

    DeviceHandle logger = keep(open("\\\\.\\zcany1a.1"));
    std::string card = request(logger, 0x8000209C, 376);
    EXPECT_EQ(card.substr(0, 21), std::string("Zelmar Tallix Logger\0", 21));
    EXPECT_EQ(static_cast<uint8_t>(card[112]), 1); // card 1
}

TEST_F(DeviceIo, TransceiverInformationHoldsEanTimeAndTransferClass) {
    std::string expected(128, '\0');
    put(expected, 0, 0x00003306); // EAN 59-32100-00330-6
    put(expected, 4, 0x00059321);
    put(expected, 16, 2); // the logger serves multi-sector reads
    std::memcpy(&expected[44], "TALLIX L2", 9);
    put(expected, 76, 1659312000);
    DeviceHandle h = keep(open("\\\\.\\zcany1a.1"));
    ASSERT_NE(h, kInvalidDevice);
    EXPECT_EQ(request(h, 0x80002810, 128), expected);

    DeviceHandle iface = keep(open("\\\\.\\zcany0.info"));
    std::string t = request(iface, 0x80002810, 128);
    EXPECT_EQ(static_cast<uint8_t>(t[16]), 0); // transfer class of an interface
}

TEST_F(DeviceIo, RequestsWithWrongCodesSizesOrHandlesFail) {
    DeviceHandle h = keep(open("\\\\.\\zcany0.info"));
    ASSERT_NE(h, kInvalidDevice);
    char buffer[1100] = {};
    uint32_t returned = 99;
    struct Case {
        uint32_t code, in, out;
        uint32_t error;
    } cases[] = {
        {0x8000209C, 375, 375, zplat::kErrorInvalidParameter},
        {0x8000209C, 376, 375, zplat::kErrorInvalidParameter},
        {0x8000209C, 0, 376, zplat::kErrorInvalidParameter},
        {0x80002810, 376, 376, zplat::kErrorInvalidParameter},
        {0x80002814, 128, 128, zplat::kErrorInvalidFunction},
        {0x80022428, 1024, 1024, zplat::kErrorInvalidFunction}, // a family not built here
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(zplat::deviceIoControl(h, c.code, buffer, c.in, buffer, c.out, &returned))
            << std::hex << c.code;
        EXPECT_EQ(zplat::getLastError(), c.error) << std::hex << c.code;
        EXPECT_EQ(returned, 0u);
    }
    EXPECT_FALSE(zplat::deviceIoControl(h, 0x8000209C, nullptr, 376, buffer, 376, &returned));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidParameter);
    EXPECT_FALSE(zplat::deviceIoControl(12345, 0x8000209C, buffer, 376, buffer, 376, &returned));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidHandle);
    // No family reads or writes the card-information device.
    EXPECT_FALSE(zplat::readDevice(h, buffer, 22, &returned));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidFunction);
    EXPECT_FALSE(zplat::writeDevice(h, buffer, 22, &returned));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidFunction);
}

TEST_F(DeviceIo, InjectedFaultsFailOpensAndRequests) {
    DeviceHandle h = keep(open("\\\\.\\zcany0.info"));
    ASSERT_NE(h, kInvalidDevice);
    zsim::Faults f;
    f.requests.push_back({"zcany0", "0x8000209C", 0, 1});
    f.requests.push_back({"zcany0", "open", 5, -1});
    ASSERT_TRUE(machine().setFaults(f));
    bool ok = true;
    request(h, 0x8000209C, 376, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorGenFailure);
    request(h, 0x8000209C, 376, &ok); // the fault was for one request
    EXPECT_TRUE(ok);
    EXPECT_EQ(open("\\\\.\\zcany0a.1"), kInvalidDevice);
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorAccessDenied);

    f = {};
    f.missing.insert("zcany0");
    ASSERT_TRUE(machine().setFaults(f));
    EXPECT_EQ(open("\\\\.\\zcany0a.1"), kInvalidDevice);
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorFileNotFound);
    request(h, 0x8000209C, 376, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(zplat::getLastError(), zsim::kWinDeviceNotConnected);
    EXPECT_NE(keep(open("\\\\.\\zcanf0.info")), kInvalidDevice);
}

TEST_F(DeviceIo, TheRequestLogHoldsEveryRequestWithItsBytesNewestLast) {
    machine().clearRequestLog();
    DeviceHandle h = keep(open("\\\\.\\zcany0.info", kShared));
    ASSERT_NE(h, kInvalidDevice);
    std::string in(128, '\0');
    in[0] = 0x55;
    std::string out(128, '\0');
    uint32_t returned = 0;
    ASSERT_TRUE(zplat::deviceIoControl(h, 0x80002810, in.data(), 128, out.data(), 128, &returned));
    char small[8];
    EXPECT_FALSE(zplat::deviceIoControl(h, 0x80002810, small, 8, small, 8, &returned));

    auto log = machine().requestLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].kind, "open");
    EXPECT_EQ(log[0].target, "\\\\.\\zcany0.info");
    EXPECT_EQ(log[0].device, "zcany0");
    EXPECT_EQ(log[0].args, "access=0xC0000000 share=3 flags=0x00000000");
    EXPECT_EQ(log[1].kind, "ioctl");
    EXPECT_EQ(log[1].key, "0x80002810");
    EXPECT_EQ(log[1].in, in);
    EXPECT_EQ(log[1].out, out);
    EXPECT_EQ(log[1].result, "ok 128");
    EXPECT_EQ(log[2].in.size(), 8u);
    EXPECT_EQ(log[2].result, "error 87");
    EXPECT_EQ(log[2].pid, zplat::currentProcessId());
}

// A family of this test, for a driver of its own: memory mapped into the
// caller, and reads and writes on channel devices.
constexpr uint32_t kTestMapCode = 0x80002F60;

void registerTestFamily() {
    static bool done = false;
    if (done)
        return;
    done = true;
    zsim::DriverFamily f;
    f.name = "test";
    f.drivers = {"ztest"};
    zsim::RequestSpec map;
    map.code = kTestMapCode;
    map.name = "map";
    map.inSize = map.outSize = 4;
    map.paths = zsim::kPathChannel;
    map.handler = [](zsim::RequestContext& ctx) {
        uint8_t* memory = nullptr;
        uint32_t token = ctx.mapMemory(64, &memory);
        memory[0] = 0xA5;
        ctx.putWord(0, token);
        return true;
    };
    f.requests.push_back(map);
    f.transferPaths = zsim::kPathChannelInstance;
    f.read = [](zsim::TransferContext& ctx) {
        if (ctx.size < 22)
            return ctx.fail(zsim::kWinInvalidParameter);
        std::memset(ctx.buffer, 0x22, 22);
        ctx.bytes = 22;
        return true;
    };
    f.write = [](zsim::TransferContext& ctx) {
        ctx.bytes = ctx.size == 22 ? 22 : 0;
        return true;
    };
    zsim::DriverRegistry::instance().add(f);
}

TEST_F(DeviceIo, DriversMapMemoryIntoTheCallerAndServeReadsAndWrites) {
    // The family lives in this process's simulator: serve device I/O from it.
    zplat::setDeviceProvider(zsim::deviceProvider());
    registerTestFamily();
    std::string error;
    ASSERT_TRUE(machine().setup(std::string(zsim::defaultHardwareText()) +
                                    "\n[device ztest0]\ndriver = ztest\ncard = 0\nchannels = 1\n"
                                    "channel.a.bus = 0\n",
                                true, &error))
        << error;
    DeviceHandle h = open("\\\\.\\ztest0a.2", kShared);
    ASSERT_NE(h, kInvalidDevice);
    uint32_t token = 0, returned = 0;
    ASSERT_TRUE(zplat::deviceIoControl(h, kTestMapCode, &token, 4, &token, 4, &returned));
    auto* ring = static_cast<uint8_t*>(zplat::deviceMappedAddress(h, token));
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring[0], 0xA5);
    ring[63] = 1; // the caller's to use
    EXPECT_EQ(zplat::deviceMappedAddress(h, token + 1), nullptr);
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidParameter);

    uint8_t event[22] = {};
    ASSERT_TRUE(zplat::readDevice(h, event, 22, &returned));
    EXPECT_EQ(returned, 22u);
    EXPECT_EQ(event[21], 0x22);
    EXPECT_FALSE(zplat::readDevice(h, event, 10, &returned));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidParameter);
    ASSERT_TRUE(zplat::writeDevice(h, event, 22, &returned));
    EXPECT_EQ(returned, 22u);
    // Other drivers' devices do not have the family.
    DeviceHandle other = open("\\\\.\\zcany0a.2", kShared);
    EXPECT_FALSE(zplat::deviceIoControl(other, kTestMapCode, &token, 4, &token, 4, &returned));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidFunction);
    EXPECT_TRUE(zplat::closeDevice(other));
    EXPECT_TRUE(zplat::closeDevice(h));
    zplat::setDeviceProvider(nullptr);
}

} // namespace

namespace {

// A provider that serves one path of its own, for the routing of zplat.
struct FakeProvider {
    static inline uint32_t lastCode = 0;
    static inline int closes = 0;
    static inline uint8_t memory[4] = {};

    static intptr_t open(const char* path, uint32_t, uint32_t, uint32_t, uint32_t* error) {
        if (std::string(path) == "\\\\.\\fake")
            return 0x777;
        *error = 1234;
        return zplat::kInvalidDevice;
    }
    static int ioControl(intptr_t, uint32_t code, const void*, uint32_t, void*, uint32_t outSize,
                         uint32_t* returned, uint32_t* error) {
        lastCode = code;
        *returned = outSize / 2;
        *error = 4321;
        return code == 1;
    }
    static int read(intptr_t, void*, uint32_t size, uint32_t* n, uint32_t*) {
        *n = size;
        return 1;
    }
    static int write(intptr_t, const void*, uint32_t, uint32_t* n, uint32_t* error) {
        *n = 0;
        *error = 5;
        return 0;
    }
    static int close(intptr_t, uint32_t*) {
        ++closes;
        return 1;
    }
    static void* mapped(intptr_t, uint64_t answer, uint32_t* error) {
        *error = 87;
        return answer == 9 ? memory : nullptr;
    }
    static constexpr zplat::DeviceProvider table = {
        zplat::kDeviceProviderVersion, open, ioControl, read, write, close, mapped};
};

TEST(DeviceRouting, EachHandleStaysWithTheProviderThatOpenedIt) {
    zplat::setDeviceProvider(&FakeProvider::table);
    DeviceHandle h = zplat::openDevice("\\\\.\\fake", kRw, 0);
    ASSERT_EQ(h, 0x777);
    EXPECT_EQ(zplat::getLastError(), 0u);
    EXPECT_EQ(zplat::openDevice("\\\\.\\zcany0.info", kRw, 0), kInvalidDevice);
    EXPECT_EQ(zplat::getLastError(), 1234u);

    // Installing another provider does not move the open handle.
    zplat::setDeviceProvider(zsim::deviceProvider());
    uint32_t returned = 0;
    char buffer[8];
    EXPECT_TRUE(zplat::deviceIoControl(h, 1, buffer, 8, buffer, 8, &returned));
    EXPECT_EQ(returned, 4u);
    EXPECT_FALSE(zplat::deviceIoControl(h, 2, buffer, 8, buffer, 8, &returned));
    EXPECT_EQ(zplat::getLastError(), 4321u);
    EXPECT_EQ(FakeProvider::lastCode, 2u);
    EXPECT_TRUE(zplat::readDevice(h, buffer, 8, &returned));
    EXPECT_EQ(returned, 8u);
    EXPECT_FALSE(zplat::writeDevice(h, buffer, 8, &returned));
    EXPECT_EQ(zplat::getLastError(), 5u);
    EXPECT_EQ(zplat::deviceMappedAddress(h, 9), FakeProvider::memory);
    EXPECT_EQ(zplat::deviceMappedAddress(h, 8), nullptr);
    EXPECT_EQ(zplat::getLastError(), 87u);
    EXPECT_TRUE(zplat::closeDevice(h));
    EXPECT_EQ(FakeProvider::closes, 1);
    EXPECT_FALSE(zplat::closeDevice(h));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidHandle);
    zplat::setDeviceProvider(nullptr);
}

TEST_F(DeviceIo, TheLegacyDeviceExistsWhenTheHardwareHasOne) {
    std::string hw = zsim::defaultHardwareText();
    hw.replace(hw.find("legacy_device = no"), 18, "legacy_device = yes");
    std::string error;
    ASSERT_TRUE(machine().setup(hw, true, &error)) << error;
    // This process's machine has the new hardware: serve device I/O from it.
    zplat::setDeviceProvider(zsim::deviceProvider());
    DeviceHandle h = zplat::openDevice("\\\\.\\V_CAN", kRw, kShared, zplat::kDeviceOverlapped);
    ASSERT_NE(h, kInvalidDevice);
    char buffer[376] = {};
    uint32_t returned = 0;
    // A request number its driver does not have; and it is no card.
    EXPECT_FALSE(zplat::deviceIoControl(h, 0x08032000, buffer, 91, buffer, 91, &returned));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidFunction);
    EXPECT_FALSE(zplat::deviceIoControl(h, 0x8000209C, buffer, 376, buffer, 376, &returned));
    EXPECT_EQ(zplat::getLastError(), zplat::kErrorInvalidFunction);
    EXPECT_EQ(machine().requestLog().back().device, "V_CAN");
    EXPECT_TRUE(zplat::closeDevice(h));
    zplat::setDeviceProvider(nullptr);
}

} // namespace
