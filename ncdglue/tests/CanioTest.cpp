// The device I/O layer over the simulated drivers: the driver list, the
// channel table, the device handles, the channel requests, the error mapping
// and the driver-mapped receive ring.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "NcdTestSupport.h"
#include "canio/Canio.h"
#include "canio/CanioRequests.h"
#include "canio/CanioRxRing.h"
#include "zplat/device.h"
#include "zplat/lasterror.h"
#include "zplat/registry.h"

namespace {

using namespace canio;
using ncdtest::NcdSimTest;

class Canio : public NcdSimTest {
  protected:
    void TearDown() override {
        for (CanioChannel* c : opened_)
            canio_close_channel(c);
        for (zplat::DeviceHandle h : held_)
            zplat::closeDevice(h);
        NcdSimTest::TearDown();
    }
    CanioChannel open(int index, bool init = false) {
        CanioChannel c = *canio_get_channel(index);
        EXPECT_EQ(canio_open_channel(&c, init), 0) << c.deviceName;
        return c;
    }
    zplat::DeviceHandle hold(const std::string& path) {
        zplat::DeviceHandle h =
            zplat::openDevice(path, zplat::kDeviceRead | zplat::kDeviceWrite,
                              zplat::kDeviceShareRead | zplat::kDeviceShareWrite);
        EXPECT_NE(h, zplat::kInvalidDevice) << path;
        held_.push_back(h);
        return h;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int i = 0; i < canio_channel_count(); ++i)
            out.push_back(canio_get_channel(i)->deviceName);
        return out;
    }
    std::vector<CanioChannel*> opened_;
    std::vector<zplat::DeviceHandle> held_;
};

TEST_F(Canio, TheDriverListGivesTheChannelsOfEveryAnsweringCard) {
    ASSERT_EQ(canio_build_channel_list(), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"zcanf0a", "zcanf0b", "zcany0a", "zcany0b",
                                                 "zcany1a", "zcany1b"}));
    const CanioChannel& duo = *canio_get_channel(ncdtest::kDuoA);
    EXPECT_STREQ(duo.cardName, "CORVO DUO HS");
    EXPECT_STREQ(duo.channelName, "Zelmar Corvo Duo #10234 (chann"); // cut to its field
    EXPECT_EQ(duo.hwType, 40u);
    EXPECT_EQ(duo.hwIndex, 0u);
    EXPECT_EQ(duo.hwChannel, 0u);
    EXPECT_EQ(duo.serialNumber, 10234u);
    EXPECT_EQ(duo.present, 1u);
    EXPECT_EQ(duo.open, 0u);
    EXPECT_EQ(duo.handle, kInvalidHandle);
    EXPECT_EQ(duo.timerEligibility, 1u);
    EXPECT_EQ(duo.bitRate, 500000u);
    // Firmware 4.2.118: major in bits 20 up, then one decimal digit per nibble.
    EXPECT_EQ(duo.firmwareVersion, 0x400000u | 0x02000u | 0x118u);
    EXPECT_EQ(duo.hwVersion, 1u * 256 + 2);
    EXPECT_EQ(duo.driverVersion, 5u * 65536 + 41 * 256);
    EXPECT_EQ(canio_get_channel(ncdtest::kLoggerB)->hwChannel, 1u);
    EXPECT_EQ(canio_get_channel(6), nullptr);
    EXPECT_EQ(canio_get_channel(-1), nullptr);
    EXPECT_EQ(canio_have_cards(), 1);
    EXPECT_EQ(canio_card_names(), (std::vector<std::string>{"zcanf0", "zcany0", "zcany1"}));
}

TEST_F(Canio, DriverEntriesAreProbedWithTheirDefaultsIgnoredOnesNot) {
    std::string hw = R"([machine]
driver_version = 1.0.0
[device a0]
driver = zcany
card = 0
channels = 1
channel.a.bus = 0
[device a2]
driver = zcany
card = 2
channels = 2
channel.a.bus = 0
channel.b.bus = 1
[device f0]
driver = zcanf
card = 0
channels = 1
channel.a.bus = 1
)";
    std::string error;
    ASSERT_TRUE(machine().setup(hw, true, &error)) << error;
    // No DriverName: the subkey's name; MaxCards 3 with card 1 absent keeps card 2's number.
    ncdtest::writeDriverList({{"zcany", "", 3, -1, 5}, {"zcanf", "zcanf", 1, 1}});
    ASSERT_EQ(canio_build_channel_list(), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"zcany0a", "zcany2a", "zcany2b"}));
    EXPECT_EQ(canio_get_channel(1)->timerEligibility, 5u);
    char name[32];
    ASSERT_EQ(get_first_channel_name(name, sizeof name), 0);
    EXPECT_STREQ(name, "zcany0a");
    ASSERT_EQ(get_next_channel_name(name, sizeof name), 0);
    ASSERT_EQ(get_next_channel_name(name, sizeof name), 0);
    EXPECT_STREQ(name, "zcany2b");
    EXPECT_EQ(get_next_channel_name(name, sizeof name), -1);
}

TEST_F(Canio, WithoutTheDriverListNothingIsBuilt) {
    zplat::regDeleteKey(zplat::RegRoot::LocalMachine, kDriverListKey);
    EXPECT_EQ(canio_build_channel_list(), -1);
    EXPECT_EQ(canio_channel_count(), 0);
    EXPECT_EQ(canio_have_cards(), 0);
}

TEST_F(Canio, TheListIsRebuiltAtMostOnceASecondAndIndicesNeverMove) {
    ASSERT_EQ(canio_build_channel_list(), 0);
    markLog();
    advance(999);
    ASSERT_EQ(canio_build_channel_list(), 0);
    EXPECT_TRUE(loggedSinceMark().empty());

    // A device that goes away keeps its indices, cleared.
    zsim::Faults f;
    f.missing.insert("zcany0");
    ASSERT_TRUE(machine().setFaults(f));
    advance(1);
    ASSERT_EQ(canio_build_channel_list(), 0);
    EXPECT_EQ(canio_channel_count(), 6);
    const CanioChannel& gone = *canio_get_channel(ncdtest::kDuoB);
    EXPECT_EQ(gone.present, 0u);
    EXPECT_EQ(gone.serialNumber, 0u);
    EXPECT_EQ(gone.timerEligibility, 0u);
    EXPECT_STREQ(gone.deviceName, "zcany0b");
    EXPECT_EQ(canio_find_channel_by_state(canio_get_channel(0), canio_channel_count(), 0), -1);

    // Back again: the same index is filled again.
    ASSERT_TRUE(machine().setFaults({}));
    advance(1000);
    ASSERT_EQ(canio_build_channel_list(), 0);
    EXPECT_EQ(canio_get_channel(ncdtest::kDuoB)->present, 1u);
    EXPECT_EQ(canio_get_channel(ncdtest::kDuoB)->serialNumber, 10234u);
    EXPECT_EQ(canio_get_channel(ncdtest::kDuoB)->timerEligibility, 1u);

    // A refresh of one channel: -1 for an index past the count, else 0.
    EXPECT_EQ(canio_refresh_channel(6), -1);
    EXPECT_EQ(canio_refresh_channel(ncdtest::kDuoA), 0);
}

TEST_F(Canio, ANewChannelThatCannotBeOpenedTakesNoIndex) {
    // The FD card reports a third channel that has no device.
    std::string hw = zsim::defaultHardwareText();
    hw.replace(hw.find("[device zcanf0]\n"), 16, "[device zcanf0]\ncard_info.68 = 3\n");
    std::string error;
    ASSERT_TRUE(machine().setup(hw, true, &error)) << error;
    ASSERT_EQ(canio_build_channel_list(), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"zcanf0a", "zcanf0b", "zcany0a", "zcany0b",
                                                 "zcany1a", "zcany1b"}));
}

TEST_F(Canio, PlainAccessTriesTheNextInstanceOnlyWhileAccessIsDenied) {
    ASSERT_EQ(canio_build_channel_list(), 0);
    hold("\\\\.\\zcany0a.2");
    hold("\\\\.\\zcany0a.3");
    CanioChannel c = open(ncdtest::kDuoA);
    EXPECT_STREQ(c.devicePath, "\\\\.\\zcany0a.4");
    EXPECT_EQ(c.open, 1u);
    EXPECT_EQ(c.initAccess, 0u);
    canio_close_channel(&c);
    EXPECT_EQ(c.handle, kInvalidHandle);
    EXPECT_EQ(c.open, 0u);

    // Init access: the init path once.
    CanioChannel init = open(ncdtest::kDuoA, true);
    EXPECT_STREQ(init.devicePath, "\\\\.\\zcany0a.init");
    EXPECT_EQ(init.initAccess, 1u);
    CanioChannel second = *canio_get_channel(ncdtest::kDuoA);
    EXPECT_EQ(canio_open_channel(&second, true), -1);
    EXPECT_EQ(canio_map_last_error(), 112);
    canio_close_channel(&init);

    // Any other failure ends the search at once.
    zsim::Faults f;
    f.missing.insert("zcany0");
    ASSERT_TRUE(machine().setFaults(f));
    markLog();
    CanioChannel missing = *canio_get_channel(ncdtest::kDuoA);
    EXPECT_EQ(canio_open_channel(&missing, false), -1);
    EXPECT_EQ(codesSinceMark("open").size(), 1u);
    EXPECT_STREQ(missing.devicePath, "\\\\.\\zcany0a.2");
    EXPECT_EQ(missing.handle, kInvalidHandle);
}

TEST(CanioErrors, SystemErrorsMapToStatuses) {
    const struct {
        uint32_t error;
        uint16_t status;
    } cases[] = {{0, 0},      {1, 15},    {120, 15}, {2, 129},  {6, 129},   {317, 129},
                 {1058, 129}, {5, 112},   {8, 167},  {21, 113}, {31, 203},  {87, 101},
                 {121, 121},  {170, 120}, {234, 11}, {4, 255},  {1167, 255}};
    for (const auto& c : cases) {
        zplat::setLastError(c.error);
        EXPECT_EQ(canio_map_last_error(), c.status) << c.error;
    }
}

TEST_F(Canio, AcceptanceResetsTheFilterOfTheIdentifierKindBeforeSettingIt) {
    ASSERT_EQ(canio_build_channel_list(), 0);
    CanioChannel c = open(ncdtest::kDuoA);
    markLog();
    EXPECT_EQ(canio_set_acceptance(c.handle, 0x80000100, 0), 0);
    EXPECT_EQ(canio_set_acceptance(c.handle, 0x100, 0x700), 0);
    EXPECT_EQ(codesSinceMark(),
              (std::vector<std::string>{"0x80002020", "0x80002018", "0x8000201C", "0x80002018"}));
    // A failing reset does not decide the result.
    zsim::Faults f;
    f.requests.push_back({"zcany0", "0x8000201C", 31, 1});
    ASSERT_TRUE(machine().setFaults(f));
    EXPECT_EQ(canio_set_acceptance(c.handle, 0x100, 0x700), 0);
    markLog();
    // A range with an extended identifier sends nothing.
    EXPECT_EQ(canio_filter_range(c.handle, 0x80000000, 0x80000010, true), -1);
    EXPECT_TRUE(codesSinceMark().empty());
    EXPECT_EQ(canio_filter_range(c.handle, 0x100, 0x1FF, true), 0);
    EXPECT_EQ(canio_filter_range(c.handle, 0x120, 0x12F, false), 0);
    EXPECT_EQ(codesSinceMark(), (std::vector<std::string>{"0x800020D4", "0x800020CC"}));
    canio_close_channel(&c);
}

TEST_F(Canio, RequestsCarryTheirBuffersAsTheDriverExpects) {
    ASSERT_EQ(canio_build_channel_list(), 0);
    CanioChannel c = open(ncdtest::kDuoA, true);
    markLog();
    EXPECT_EQ(canio_set_application_name(c.handle, std::string(70, 'n').c_str()), 0);
    EXPECT_EQ(canio_set_chip_param(c.handle, 250000, 13, 2, 1, 1), 0);
    uint32_t rate = 0, t1 = 0, t2 = 0, sjw = 0, sam = 0;
    EXPECT_EQ(canio_get_chip_param(c.handle, &rate, &t1, &t2, &sjw, &sam), 0);
    EXPECT_EQ(rate, 250000u);
    EXPECT_EQ(t1, 13u);
    EXPECT_EQ(canio_set_transceiver_mode(c.handle, 7, 9), 0);
    uint32_t a = 0, b = 0;
    EXPECT_EQ(canio_get_transceiver_mode(c.handle, &a, &b), 0);
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(b, 9u);
    auto log = loggedSinceMark();
    ASSERT_GE(log.size(), 3u);
    // 64 characters and a terminator.
    EXPECT_EQ(log[0].in, std::string(64, 'n') + '\0');
    EXPECT_EQ(log[1].in.size(), 24u);
    EXPECT_EQ(ncdtest::wordAt(log[1].in, 0), 250000u);
    EXPECT_EQ(ncdtest::wordAt(log[1].in, 12), 1u);
    EXPECT_EQ(ncdtest::wordAt(log[3].in, 0), 0u);
    EXPECT_EQ(ncdtest::wordAt(log[3].in, 4), 7u);

    // An empty queue has level 0; a failing request -1; a clock read without
    // a pointer is -1 even when the request succeeds.
    EXPECT_EQ(canio_get_rx_queue_level(c.handle), 0);
    EXPECT_EQ(canio_read_clock(c.handle, nullptr), -1);
    uint32_t clock = 0xFFFFFFFF;
    EXPECT_EQ(canio_read_clock(c.handle, &clock), 0);
    EXPECT_NE(clock, 0xFFFFFFFFu);
    zsim::Faults f;
    f.requests.push_back({"zcany0", "0x8000207C", 31, 1});
    ASSERT_TRUE(machine().setFaults(f));
    EXPECT_EQ(canio_get_rx_queue_level(c.handle), -1);
    EXPECT_EQ(canio_map_last_error(), 203);

    // Without init access the driver refuses the bit timing.
    CanioChannel plain = open(ncdtest::kDuoB);
    EXPECT_EQ(canio_set_chip_param(plain.handle, 250000, 13, 2, 1, 1), -1);
    EXPECT_EQ(canio_map_last_error(), 112);
    // A timing no 8 MHz controller can run.
    EXPECT_EQ(canio_set_chip_param(c.handle, 300000, 13, 2, 1, 1), -1);
    EXPECT_EQ(canio_map_last_error(), 101);
    canio_close_channel(&plain);
    canio_close_channel(&c);
}

TEST_F(Canio, TheClockOffsetIsCopiedFromTheSourceToTheDestination) {
    ASSERT_EQ(canio_build_channel_list(), 0);
    CanioChannel a = open(ncdtest::kDuoA);
    CanioChannel b = open(ncdtest::kDuoB);
    ASSERT_EQ(canio_reset_clock(a.handle), 0);
    markLog();
    ASSERT_EQ(canio_set_clock_offset(b.handle, a.handle), 0);
    auto log = loggedSinceMark();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].key, "0x80002040");
    EXPECT_EQ(log[1].key, "0x80002044");
    EXPECT_EQ(log[1].in, log[0].out);
    // The second request is not sent after a failed first.
    zsim::Faults f;
    f.requests.push_back({"zcany0", "0x80002040", 31, 1});
    ASSERT_TRUE(machine().setFaults(f));
    markLog();
    EXPECT_EQ(canio_set_clock_offset(b.handle, a.handle), -1);
    EXPECT_EQ(codesSinceMark(), (std::vector<std::string>{"0x80002040"}));
    canio_close_channel(&a);
    canio_close_channel(&b);
}

TEST_F(Canio, AChannelJoinsTheOwnersQueueInTheFormTheDriverTakes) {
    ASSERT_EQ(canio_build_channel_list(), 0);
    CanioChannel owner = open(ncdtest::kDuoA);
    CanioChannel other = open(ncdtest::kDuoB);
    ASSERT_EQ(canio_set_rx_queue_size(owner.handle, 64), 0);
    markLog();
    ASSERT_EQ(canio_reuse_rx_queue(other.handle, owner.handle), 0);
    auto log = loggedSinceMark();
    // A 32-bit process passes 4-byte tokens; a 64-bit one's driver takes only 8.
    size_t token = sizeof(void*);
    ASSERT_EQ(log.back().key, "0x8000206C");
    EXPECT_EQ(log.back().in.size(), token);
    if (token == 8) {
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0].in.size(), 4u);
        EXPECT_EQ(log[0].result, "error 87");
    }
    // Refused in both forms: not bound.
    CanioChannel third = open(ncdtest::kLoggerA);
    zsim::Faults f;
    f.requests.push_back({"zcany0", "0x80002068", 31, -1});
    ASSERT_TRUE(machine().setFaults(f));
    markLog();
    EXPECT_EQ(canio_reuse_rx_queue(third.handle, owner.handle), -1);
    EXPECT_EQ(codesSinceMark(), (std::vector<std::string>{"0x80002068", "0x80002068"}));
    canio_close_channel(&third);
    canio_close_channel(&other);
    canio_close_channel(&owner);
}

// A ring laid out as the driver lays it out.
struct Ring {
    std::vector<uint8_t> memory;
    explicit Ring(uint32_t size) : memory(kRxRingSlots + kRxRingSlotBytes * size, 0) {
        putWord(memory.data(), kRxRingSize, size);
    }
    CanioRxRing* ring() { return reinterpret_cast<CanioRxRing*>(memory.data()); }
    void indices(uint32_t write, uint32_t read) {
        putWord(memory.data(), kRxRingWriteIndex, write);
        putWord(memory.data(), kRxRingReadIndex, read);
    }
    uint32_t read() const { return getWord(memory.data(), kRxRingReadIndex); }
    void slot(uint32_t i, uint8_t marker) {
        for (uint32_t k = 0; k < kRxRingSlotBytes; ++k)
            memory[kRxRingSlots + kRxRingSlotBytes * i + k] = static_cast<uint8_t>(marker + k);
    }
};

TEST(RxRing, ReadsFollowTheIndicesAndWrapAtTheSize) {
    Ring r(8);
    r.indices(3, 3);
    EXPECT_EQ(rxRingPeek(r.ring()), nullptr);
    EXPECT_EQ(rxRingLevel(r.ring()), 0u);
    rxRingAdvance(r.ring());
    EXPECT_EQ(r.read(), 3u);
    ncd::NcdEvent e;
    std::memset(&e, 0xEE, sizeof e);
    EXPECT_EQ(rxRingPop(r.ring(), &e), 0);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&e)[0], 0xEE);

    r.indices(2, 5);
    EXPECT_EQ(rxRingLevel(r.ring()), 5u);

    r.indices(0, 7);
    r.slot(7, 0x40);
    EXPECT_EQ(rxRingLevel(r.ring()), 1u);
    ASSERT_NE(rxRingPeek(r.ring()), nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(rxRingPeek(r.ring()))[0], 0x40);
    ASSERT_EQ(rxRingPop(r.ring(), &e), 1);
    EXPECT_EQ(r.read(), 0u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&e);
    for (uint32_t k = 0; k < kRxRingSlotBytes; ++k)
        EXPECT_EQ(bytes[k], 0x40 + k);
    EXPECT_EQ(rxRingPop(r.ring(), &e), 0);
}

} // namespace
