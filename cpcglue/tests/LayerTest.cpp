// cpcglue32's port layer and ncd front on the simulated machine: the choice of
// path, the legacy requests field by field, the driver's own status per port,
// the legacy ring, and where the device I/O path differs from ncdglue's.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CpcTestSupport.h"
#include "canio/Canio.h"
#include "cpcglue/CpcNcdFront.h"
#include "cpcglue/CpcVcanLayer.h"
#include "zplat/sync.h"
#include "zsim/hardware.h"

namespace {

using namespace ncd;
using cpcglue::CpcNcdFront;
using cpcglue::CpcVcanLayer;
using cpctest::codeText;
using cpctest::CpcSimTest;
using cpctest::wordAt;

int gAnchor;

// A copy of a packed field, so that no reference binds to it.
template <class T> T u(T value) {
    return value;
}

class Layer : public CpcSimTest {
  protected:
    void SetUp() override {
        CpcSimTest::SetUp();
        layer_ = std::make_unique<CpcVcanLayer>();
        front_ = std::make_unique<CpcNcdFront>(*layer_, &gAnchor);
    }
    void TearDown() override {
        for (int p : ports_)
            front_->ncdClosePort(p);
        front_->ncdCloseDriver();
        CpcSimTest::TearDown();
    }
    // The legacy road: a machine with the legacy device and no driver list.
    void legacy() {
        useHardware(cpctest::hardware(true));
        cpctest::writeDriverList({});
        ASSERT_EQ(front_->ncdOpenDriver(), VSUCCESS);
        ASSERT_FALSE(layer_->deviceIoPath());
        ASSERT_NE(layer_->legacyHandle(), zplat::kInvalidDevice);
        markLog();
    }
    int open(uint32_t access, uint32_t init, const char* app = "cpctest",
             uint32_t* granted = nullptr, int queue = 64) {
        int port = -1;
        uint32_t g = 0;
        VcanStatus s = front_->ncdOpenPort(&port, app, access, init, &g, queue);
        EXPECT_TRUE(s == VSUCCESS || port >= 0) << s;
        if (port >= 0)
            ports_.push_back(port);
        if (granted)
            *granted = g;
        return port;
    }
    // Waits for the next event of a port.
    bool receive(int port, NcdEvent* out) {
        for (int i = 0; i < 5000; ++i) {
            NcdEvent* e = nullptr;
            VcanStatus s = front_->ncdReceive1(port, &e);
            if (s == VSUCCESS && e) {
                *out = *e;
                return true;
            }
            EXPECT_EQ(s, VERR_QUEUE_IS_EMPTY);
            machine().waitUntil([] { return false; }, 1);
        }
        return false;
    }
    static NcdEvent txMessage(uint32_t id, std::vector<uint8_t> data) {
        NcdEvent e{};
        e.tag = V_TRANSMIT_MSG;
        e.tagData.msg.id = id;
        e.tagData.msg.flags = MSGFLAG_TX;
        e.tagData.msg.dlc = static_cast<uint8_t>(data.size());
        if (!data.empty())
            std::memcpy(e.tagData.msg.data, data.data(), data.size());
        return e;
    }

    std::unique_ptr<CpcVcanLayer> layer_;
    std::unique_ptr<CpcNcdFront> front_;
    std::vector<int> ports_;
};

TEST_F(Layer, TheLegacyDeviceIsTheRoadOnlyWhereTheDriversHaveNoChannels) {
    // Neither channels nor the legacy device.
    cpctest::writeDriverList({});
    EXPECT_EQ(front_->ncdOpenDriver(), VERR_CANNOT_OPEN_DRIVER);

    // Channels of the current drivers win over a legacy device.
    useHardware(cpctest::hardware(true));
    cpctest::writeDriverList({{"zcany", 2}});
    canio::canio_reset_state();
    CpcVcanLayer other;
    EXPECT_EQ(other.vcanOpenDriver(), 1);
    EXPECT_TRUE(other.deviceIoPath());
    for (const zsim::RequestRecord& r : loggedSinceMark("open"))
        EXPECT_NE(r.target, cpcglue::kLegacyDevicePath);

    // Without them the legacy device; closing it lets the next open decide again.
    cpctest::writeDriverList({});
    canio::canio_reset_state();
    ASSERT_EQ(front_->ncdOpenDriver(), VSUCCESS);
    EXPECT_FALSE(layer_->deviceIoPath());
    EXPECT_EQ(layer_->vcanCloseDriver(), 1);
    EXPECT_EQ(layer_->legacyHandle(), zplat::kInvalidDevice);
    EXPECT_EQ(layer_->vcanCloseDriver(), 0);
    cpctest::writeDriverList({{"zcanf", 1}});
    canio::canio_reset_state();
    ASSERT_EQ(front_->ncdOpenDriver(), VSUCCESS);
    EXPECT_TRUE(layer_->deviceIoPath());
}

TEST_F(Layer, LegacyOpenPortSendsTheNameAndMasksAndKeepsWhatTheDriverAnswers) {
    legacy();
    const std::string name32(32, 'N');
    uint32_t granted = 0;
    int port = open(0x3, 0x3, (name32 + "cut off").c_str(), &granted, 100);
    std::string in = lastInput(cpcglue::kLegacyOpenPort);
    ASSERT_EQ(in.size(), 45u);
    EXPECT_EQ(in.substr(0, 32), name32);
    EXPECT_EQ(in[32], 0);
    EXPECT_EQ(wordAt(in, 33), 0x3u);
    EXPECT_EQ(wordAt(in, 37), 0x3u);
    EXPECT_EQ(wordAt(in, 41), 100u); // the queue size as the application gave it
    EXPECT_EQ(port, 0);
    EXPECT_EQ(granted, 0x3u);
    EXPECT_NE(front_->ringFor(port), nullptr);

    // A second port asking for the same init access is granted what is left.
    int second = open(0x6, 0x6, "", &granted);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(granted, 0x4u);
    EXPECT_EQ(lastInput(cpcglue::kLegacyOpenPort)[0], 0); // no name: an empty field

    // The legacy open needs the wanted init mask.
    markLog();
    int none = -1;
    EXPECT_EQ(layer_->vcanOpenPort(&none, "x", 1, nullptr, 16, nullptr), 0);
    EXPECT_TRUE(loggedSinceMark().empty());
}

TEST_F(Layer, LegacyChannelRequestsCarryTheArgumentsAsTheDriverTakesThem) {
    legacy();
    int port = open(0x3, 0x3);
    struct Case {
        const char* what;
        VcanStatus (*call)(CpcNcdFront&, int);
        uint32_t code;
        std::string tail; // the bytes after port and mask
    } cases[] = {
        {"mode, second word first",
         [](CpcNcdFront& f, int p) { return f.ncdSetChannelMode(p, 0x2, 1, 0); },
         cpcglue::kLegacySetChannelMode, std::string("\x00\x01", 2)},
        {"output unconverted",
         [](CpcNcdFront& f, int p) { return f.ncdSetChannelOutput(p, 0x2, 0); },
         cpcglue::kLegacySetOutput, std::string("\x00", 1)},
        {"transceiver with its type",
         [](CpcNcdFront& f, int p) { return f.ncdSetChannelTransceiver(p, 0x2, 7, 2, 1); },
         cpcglue::kLegacySetTransceiver, std::string("\x07\x02\x01", 3)},
        {"chip parameters",
         [](CpcNcdFront& f, int p) {
             NcdChipParams c{250000, 1, 13, 2, 1};
             return f.ncdSetChannelParams(p, 0x2, &c);
         },
         cpcglue::kLegacySetChipParams, std::string("\x90\xD0\x03\x00\x01\x0D\x02\x01", 8)},
        {"acceptance",
         [](CpcNcdFront& f, int p) {
             NcdAcceptance a{0x80000100, 0x80000F00};
             return f.ncdSetChannelAcceptance(p, 0x2, &a);
         },
         cpcglue::kLegacySetAcceptance, std::string("\x00\x01\x00\x80\x00\x0F\x00\x80", 8)},
        {"activate", [](CpcNcdFront& f, int p) { return f.ncdActivateChannel(p, 0x2); },
         cpcglue::kLegacyActivate, ""},
    };
    for (const Case& c : cases) {
        markLog();
        EXPECT_EQ(c.call(*front_, port), VSUCCESS) << c.what;
        std::string in = lastInput(c.code);
        EXPECT_EQ(wordAt(in, 0), static_cast<uint32_t>(port)) << c.what;
        EXPECT_EQ(wordAt(in, 4), 0x2u) << c.what;
        EXPECT_EQ(in.substr(8), c.tail) << c.what;
    }

    // Port requests with their values unchanged.
    markLog();
    EXPECT_EQ(front_->ncdSetTimerRate(port, 50), VSUCCESS);
    EXPECT_EQ(wordAt(lastInput(cpcglue::kLegacySetTimerRate), 4), 50u);
    zplat::Event event;
    ASSERT_TRUE(event.create(false, false));
    uintptr_t handle = event.handleValue();
    EXPECT_EQ(front_->ncdSetNotification(port, &handle, 3), VSUCCESS);
    std::string in = lastInput(cpcglue::kLegacySetNotification);
    ASSERT_EQ(in.size(), 13u);
    EXPECT_EQ(wordAt(in, 4), 3u);
    EXPECT_EQ(in[8], 0);
    EXPECT_EQ(wordAt(in, 9), event.handleValue());
    EXPECT_EQ(front_->ncdSetReceiveMode(port, 5, 6), VSUCCESS);
    in = lastInput(cpcglue::kLegacySetReceiveMode);
    ASSERT_EQ(in.size(), 1028u);
    EXPECT_EQ(wordAt(in, 0), 1u);
    EXPECT_EQ(wordAt(in, 4), static_cast<uint32_t>(port));
    EXPECT_EQ(in.substr(8, 2), "\x05\x06");

    // An empty mask or a negative port never reaches the driver.
    markLog();
    EXPECT_NE(front_->ncdActivateChannel(port, 0), VSUCCESS);
    EXPECT_NE(front_->ncdActivateChannel(-1, 1), VSUCCESS);
    NcdEvent tx = txMessage(1, {});
    EXPECT_NE(front_->ncdTransmit(port, 0, &tx), VSUCCESS);
    EXPECT_EQ(codesSinceMark(), (std::vector<std::string>{codeText(cpcglue::kLegacyState),
                                                          codeText(cpcglue::kLegacyState)}));
}

TEST_F(Layer, LegacyStatusIsTheDriversOwnForThePort) {
    legacy();
    int first = open(0x1, 0x1);
    int second = open(0x3, 0x3); // channel 0's init access is the first port's
    NcdChipParams ok{500000, 1, 13, 2, 1}, unreal{300000, 1, 13, 2, 1};
    EXPECT_EQ(front_->ncdSetChannelParams(first, 0x1, &ok), VSUCCESS);
    // The failure is the driver's status of the port the call was about.
    EXPECT_EQ(front_->ncdSetChannelParams(second, 0x1, &ok), VERR_INVALID_ACCESS);
    EXPECT_EQ(front_->ncdGetState(second), VERR_INVALID_ACCESS);
    EXPECT_EQ(front_->ncdGetState(first), VSUCCESS);
    EXPECT_EQ(front_->ncdSetChannelParams(first, 0x1, &unreal), VERR_WRONG_PARAMETER);
    NcdEvent tx = txMessage(0x100, {1});
    EXPECT_EQ(front_->ncdTransmit(first, 0x1, &tx), VERR_PORT_IS_OFFLINE);
    // A port the driver does not know: the state request fails.
    EXPECT_EQ(front_->ncdGetState(9), VERROR);
    EXPECT_EQ(front_->ncdClosePort(9), VERROR);
    EXPECT_EQ(front_->ncdGetState(-1), VSUCCESS); // never asked
}

TEST_F(Layer, LegacyDriverConfigurationAsksForOneEntryAtLeastAndHoldsWhatFits) {
    legacy();
    int count = 0;
    ASSERT_EQ(front_->ncdGetDriverConfig(&count, nullptr), VSUCCESS);
    EXPECT_EQ(lastInput(cpcglue::kLegacyDriverConfig).size(), 91u);
    // Every channel of the machine's devices.
    size_t channels = 0;
    const auto machineHardware = zsim::parseHardware(cpctest::hardware(true), nullptr);
    ASSERT_TRUE(machineHardware);
    for (const auto& device : machineHardware->devices)
        channels += device.channels.size();
    EXPECT_EQ(count, static_cast<int>(channels));

    std::vector<uint8_t> buffer(39 + 52 * 2 + 52, 0xEE);
    auto* config = reinterpret_cast<NcdDriverConfig*>(buffer.data());
    count = 2;
    ASSERT_EQ(front_->ncdGetDriverConfig(&count, config), VSUCCESS);
    EXPECT_EQ(lastInput(cpcglue::kLegacyDriverConfig).size(), 39u + 52 * 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(config->channelCount, 2);
    EXPECT_EQ(u(config->channel[1].channelMask), 0x2u);
    EXPECT_EQ(buffer[39 + 52 * 2], 0xEE); // nothing beyond the two entries
    // The ncd lookups work on it.
    EXPECT_EQ(front_->ncdGetChannelIndex(48, 0, 1), 3);
}

TEST_F(Layer, LegacyEventsComeFromTheRingOrTheReceiveRequest) {
    legacy();
    int port = open(0x3, 0x3);
    ASSERT_EQ(front_->ncdActivateChannel(port, 0x3), VSUCCESS);
    busFrame(1, 0x321, {9, 8, 7});
    NcdEvent e{};
    ASSERT_TRUE(receive(port, &e));
    EXPECT_EQ(e.tag, V_RECEIVE_MSG);
    EXPECT_EQ(e.chanIndex, 1);
    EXPECT_EQ(u(e.tagData.msg.id), 0x321u);
    EXPECT_EQ(e.tagData.msg.data[2], 7);

    // ncdReceive takes at most one event from a ring.
    busFrame(0, 0x10, {});
    busFrame(0, 0x11, {});
    NcdEvent batch[4] = {};
    int count = 4;
    for (int i = 0; i < 5000 && front_->ncdReceive(port, 1, 0, &count, batch) != VSUCCESS; ++i) {
        count = 4;
        machine().waitUntil([] { return false; }, 1);
    }
    EXPECT_EQ(count, 1);
    EXPECT_EQ(u(batch[0].tagData.msg.id), 0x10u);
    count = 0;
    EXPECT_EQ(front_->ncdReceive(port, 1, 0, &count, batch), VERROR);
    EXPECT_EQ(front_->ncdReceive(port, 1, 0, nullptr, batch), VERROR);

    // A port the front has no ring for reads with receive requests.
    int bare = -1;
    uint32_t init = 0x4;
    ASSERT_EQ(layer_->vcanOpenPort(&bare, "bare", 0x4, &init, 16, nullptr), 1);
    ASSERT_EQ(front_->ncdActivateChannel(bare, 0x4), VSUCCESS);
    count = 3;
    EXPECT_EQ(front_->ncdReceive(bare, 0, 0, &count, batch), VSUCCESS); // pending: nothing yet
    EXPECT_EQ(count, 0);
    busFrame(0, 0x20, {1});
    busFrame(0, 0x21, {2});
    int got = 0;
    for (int i = 0; i < 5000 && got < 2; ++i) {
        count = 3;
        ASSERT_EQ(front_->ncdReceive(bare, 1, 0, &count, batch + got), VSUCCESS);
        got += count;
        if (got < 2)
            machine().waitUntil([] { return false; }, 1);
    }
    EXPECT_EQ(got, 2);
    EXPECT_EQ(u(batch[1].tagData.msg.id), 0x21u);
    std::string in = lastInput(cpcglue::kLegacyReceive);
    EXPECT_EQ(in.size(), 22u);
    EXPECT_EQ(in[4], 1);
    EXPECT_EQ(wordAt(in, 5), 3u);
    NcdEvent* one = reinterpret_cast<NcdEvent*>(1);
    EXPECT_EQ(front_->ncdReceive1(bare, &one), VERR_QUEUE_IS_EMPTY);
    EXPECT_EQ(one, nullptr);
    front_->ncdClosePort(bare);
}

TEST_F(Layer, LegacyRecordsAreCutToTheirSize) {
    legacy();
    NcdChannelStatus status;
    std::memset(&status, 0xEE, sizeof status);
    status.size = 80;
    ASSERT_EQ(front_->ncdGetChannelStatus(1, &status), VSUCCESS);
    EXPECT_EQ(lastInput(cpcglue::kLegacyChannelStatus).size(), 80u);
    EXPECT_EQ(u(status.size), 80u);
    EXPECT_STREQ(status.name, "Zelmar Corvo Duo #10234 (channe"); // 31 characters
    EXPECT_EQ(u(status.serialNumber), 10234u);
    EXPECT_EQ(u(status.cardFlags), 0xEEEEEEEEu); // beyond the 80 bytes
    uint32_t firmware = 0, hardware = 0, serial = 0;
    EXPECT_EQ(front_->ncdGetChannelVersion(3, &firmware, &hardware, &serial), VSUCCESS);
    EXPECT_EQ(serial, 20417u);

    int port = open(0x1, 0x1, "info");
    uint8_t info[16];
    std::memset(info, 0xEE, sizeof info);
    uint32_t size = 12;
    std::memcpy(info, &size, 4);
    ASSERT_EQ(front_->ncdGetPortInfo(port, reinterpret_cast<NcdPortInfo*>(info)), VSUCCESS);
    EXPECT_EQ(lastInput(cpcglue::kLegacyPortInfo).size(), 12u);
    EXPECT_EQ(wordAt(std::string(reinterpret_cast<char*>(info), 16), 8), 0x1u); // access mask
    EXPECT_EQ(info[12], 0xEE);
}

TEST_F(Layer, LegacyDriverTextDebugLevelAndTransceiver) {
    legacy();
    const char* text = layer_->vcanGetDriverInfoString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "V_CAN legacy driver 3.00");
    EXPECT_EQ(front_->ncdSetDebugLevel(3), 1);
    EXPECT_EQ(lastInput(cpcglue::kLegacyDebug).substr(0, 2), std::string("\x03\x00", 2));

    int port = open(0x3, 0x3);
    markLog();
    uint32_t type = 99, state = 99;
    layer_->vcanGetTransceiverInfo(port, 0, 1, &type, &state);
    std::vector<zsim::RequestRecord> log = loggedSinceMark();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(static_cast<uint8_t>(log[0].in[6]), 0x83);
    EXPECT_EQ(static_cast<uint8_t>(log[1].in[6]), 0x84);
    EXPECT_EQ(log[1].in[9], 1);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(state, 0x20u);
}

// The device I/O path.

TEST_F(Layer, DeviceDriverConfigurationIsVersion0300) {
    ASSERT_EQ(front_->ncdOpenDriver(), VSUCCESS);
    std::vector<uint8_t> buffer(39 + 52 * 6);
    int count = 6;
    ASSERT_EQ(front_->ncdGetDriverConfig(&count, reinterpret_cast<NcdDriverConfig*>(buffer.data())),
              VSUCCESS);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(u(reinterpret_cast<NcdDriverConfig*>(buffer.data())->driverVersion), 0x0300);
}

TEST_F(Layer, DeviceChannelWhoseInitAccessIsTakenStaysClosed) {
    ASSERT_EQ(front_->ncdOpenDriver(), VSUCCESS);
    CpcVcanLayer holder; // another application with init access to channel 0
    ASSERT_EQ(holder.vcanOpenDriver(), 1);
    int held = -1;
    uint32_t init = 0x1;
    ASSERT_EQ(holder.vcanOpenPort(&held, "holder", 0x1, &init, 16, nullptr), 1);
    EXPECT_EQ(init, 0x1u);

    int port = -1;
    uint32_t granted = 0;
    EXPECT_EQ(front_->ncdOpenPort(&port, "cpctest", 0x3, 0x3, &granted, 64), VERROR);
    ASSERT_GE(port, 0);
    ports_.push_back(port);
    EXPECT_EQ(front_->ncdGetState(port), VERR_INVALID_ACCESS);
    const vcan::VcanPort* p = layer_->openPort(port);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->channels[0].open, 0u); // no second try without init access
    EXPECT_EQ(p->channels[1].open, 1u);
    EXPECT_EQ(p->ringOwner, p->channels[1].handle);
    holder.vcanClosePort(held);
}

TEST_F(Layer, DeviceClocksAreResetOncePerCard) {
    ASSERT_EQ(front_->ncdOpenDriver(), VSUCCESS);
    int port = open(0x3F, 0);
    markLog();
    ASSERT_EQ(front_->ncdResetClock(port), VSUCCESS);
    std::vector<std::string> steps;
    for (const zsim::RequestRecord& r : loggedSinceMark())
        steps.push_back(r.key.substr(6) + " " + r.target.substr(4, 7));
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "203C zcanf0a", "2040 zcanf0a", "2044 zcanf0b", // card zcanf0
                         "203C zcany0a", "2040 zcany0a", "2044 zcany0b", // card zcany0
                         "203C zcany1a", "2040 zcany1a", "2044 zcany1b"}));
}

TEST_F(Layer, DeviceChannelStatusRefusesOnlyIndicesFrom64BeforeFilling) {
    ASSERT_EQ(front_->ncdOpenDriver(), VSUCCESS);
    NcdChannelStatus status;
    std::memset(&status, 0xEE, sizeof status);
    EXPECT_EQ(front_->ncdGetChannelStatus(64, &status), VERROR);
    EXPECT_EQ(front_->ncdGetState(0), VERR_INVALID_CHAN_INDEX);
    EXPECT_EQ(status.channelIndex, 0xEE);
    EXPECT_EQ(front_->ncdGetChannelStatus(10, &status), VERROR); // no channel there
    EXPECT_EQ(status.channelIndex, 10);
    EXPECT_EQ(u(status.serialNumber), 0u);
    ASSERT_EQ(front_->ncdGetChannelStatus(2, &status), VSUCCESS);
    EXPECT_EQ(u(status.serialNumber), 10234u);
    EXPECT_EQ(status.hwType, 40);
}

TEST_F(Layer, DeviceDeactivationSuppressesNoBusOffEvent) {
    ASSERT_EQ(front_->ncdOpenDriver(), VSUCCESS);
    int port = open(0x1, 0x1);
    ASSERT_EQ(front_->ncdActivateChannel(port, 0x1), VSUCCESS);
    ASSERT_EQ(front_->ncdDeactivateChannel(port, 0x1), VSUCCESS);
    NcdEvent e{};
    ASSERT_TRUE(receive(port, &e));
    EXPECT_EQ(e.tag, V_CHIP_STATE);
    EXPECT_TRUE(e.tagData.chipState.busStatus & CHIPSTAT_BUSOFF);
}

} // namespace
